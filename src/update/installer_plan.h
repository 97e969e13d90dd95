#pragma once
// What to start for a verified update, as the Windows launcher does it: the
// kind of the downloaded bytes, and the program and arguments per installer
// kind and install mode. Pure values; the platform layer starts them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::update {

enum class Payload { Zip, Executable, Package };
enum class InstallerKind { Nsis, Msi };
enum class InstallMode { Passive, BasicUi, Quiet };

// By the first bytes: "PK" 3 4 / 5 6 / 7 8, "MZ", or the compound-file
// signature D0 CF 11 E0 A1 B1 1A E1; anything else is no installer.
Result<Payload> recognise_payload(std::string_view bytes);

// The installer file inside an unpacked archive: the first ".exe", else
// the first ".msi" (extensions in any letter case), in the archive's order.
std::optional<std::pair<std::size_t, InstallerKind>> pick_installer(const std::vector<std::string>& names);

struct InstallerCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
  // The arguments as one text for the Windows shell's open, each quoted by
  // the rule of the program that reads them: the splitting rules below for
  // an NSIS installer, msiexec's own for a package.
  std::string command_line;
};

struct InstallOptions {
  InstallMode mode = InstallMode::Passive;
  std::vector<std::string> installer_args;  // configured extra arguments
  std::vector<std::string> launcher_args;   // the launcher's own command line, without the program
  std::optional<std::string> system_root;   // SYSTEMROOT, when set
};

InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file,
                                   const InstallOptions& options);

// One argument written so that Windows programs, splitting their command
// line (CommandLineToArgvW, the C runtime), read it back unchanged: as it is
// when it holds no blank, tab or quote and is not empty, else quoted.
std::string quote_windows_argument(std::string_view arg);

// The arguments as one text, each quoted as above and joined by single
// blanks (the Windows shell's form).
std::string joined_arguments(const std::vector<std::string>& args);

// One argument as msiexec reads it: a property NAME=value as NAME="value"
// with each quote doubled (as it is when the value holds no blank, tab or
// quote and is not empty); any other argument quoted the same way when it
// needs quotes. msiexec takes a backslash as it stands, even before a quote.
std::string quote_msiexec_argument(std::string_view arg);

// The arguments quoted by msiexec's rule, joined by single blanks.
std::string msiexec_arguments(const std::vector<std::string>& args);

}  // namespace vt::update
