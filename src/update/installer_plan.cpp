#include "update/installer_plan.h"

#include <algorithm>
#include <cctype>

namespace vt::update {

namespace {

bool ends_with_ci(const std::string& name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - ext.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

Result<Payload> recognise_payload(std::string_view b) {
  auto at = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : -1; };
  if (at(0) == 'P' && at(1) == 'K' &&
      ((at(2) == 3 && at(3) == 4) || (at(2) == 5 && at(3) == 6) || (at(2) == 7 && at(3) == 8)))
    return Payload::Zip;
  if (at(0) == 'M' && at(1) == 'Z') return Payload::Executable;
  static const unsigned char cfb[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (b.size() >= 8 && std::equal(std::begin(cfb), std::end(cfb), b.begin(),
                                  [](unsigned char x, char y) { return x == static_cast<unsigned char>(y); }))
    return Payload::Package;
  return err("invalid updater binary format");
}

std::optional<std::pair<std::size_t, InstallerKind>> pick_installer(const std::vector<std::string>& names) {
  for (auto [ext, kind] : {std::pair{".exe", InstallerKind::Nsis}, std::pair{".msi", InstallerKind::Msi}})
    for (std::size_t i = 0; i < names.size(); ++i)
      if (ends_with_ci(names[i], ext)) return std::pair{i, kind};
  return std::nullopt;
}

InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file, const InstallOptions& o) {
  InstallerCommand c;
  auto append = [&](const std::vector<std::string>& more) { c.args.insert(c.args.end(), more.begin(), more.end()); };
  if (kind == InstallerKind::Nsis) {
    c.program = file;
    if (o.mode == InstallMode::Passive) append({"/P", "/R"});
    if (o.mode == InstallMode::Quiet) append({"/S", "/R"});
    append({"/UPDATE", "/ARGS"});
    append(o.launcher_args);
    append(o.installer_args);
    c.command_line = joined_arguments(c.args);
    return c;
  }
  // A Windows path, written with its own separator.
  c.program = o.system_root ? *o.system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
  append({"/i", file.string()});
  if (o.mode == InstallMode::Passive) append({"/passive"});
  if (o.mode == InstallMode::BasicUi) append({"/qb+"});
  if (o.mode == InstallMode::Quiet) append({"/quiet"});
  append({"/promptrestart"});
  append(o.installer_args);
  // The value is itself a command line, which the installer hands back to
  // the launcher as it is: quoted for the launcher inside, for msiexec around.
  append({"AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=" + joined_arguments(o.launcher_args)});
  c.command_line = msiexec_arguments(c.args);
  return c;
}

namespace {

bool needs_quotes(std::string_view s) { return s.empty() || s.find_first_of(" \t\n\v\"") != std::string_view::npos; }

// The arguments, each quoted by `quote`, one blank apart.
std::string joined(const std::vector<std::string>& args, std::string (*quote)(std::string_view)) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? " " : "") + quote(args[i]);
  return out;
}

// The text between a pair of quotes: a quote is written \", and backslashes
// count as escapes only before a quote, so those there and at the closing
// quote are doubled.
void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
}

}  // namespace

std::string quote_windows_argument(std::string_view arg) {
  std::string out;
  // NAME="value", the form installers read properties in (an empty value
  // too), is the same argument by the splitting rules.
  auto eq = arg.find('=');
  if (eq != std::string_view::npos && eq > 0 && !needs_quotes(arg.substr(0, eq))) {
    if (!needs_quotes(arg.substr(eq + 1))) return std::string(arg);
    out.append(arg.substr(0, eq + 1));
    arg.remove_prefix(eq + 1);
  } else if (!needs_quotes(arg)) {
    return std::string(arg);
  }
  append_quoted(out, arg);
  return out;
}

std::string joined_arguments(const std::vector<std::string>& args) { return joined(args, quote_windows_argument); }

namespace {

// A public property's name: a letter or underscore, then letters, digits,
// underscores and dots.
bool is_property_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
}

void append_msiexec_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) out.append(c == '"' ? 2 : 1, c);
  out += '"';
}

}  // namespace

std::string quote_msiexec_argument(std::string_view arg) {
  std::string out;
  auto eq = arg.find('=');
  if (eq != std::string_view::npos && is_property_name(arg.substr(0, eq))) {
    out.append(arg.substr(0, eq + 1));
    arg.remove_prefix(eq + 1);
  }
  if (!needs_quotes(arg)) return out.append(arg);
  append_msiexec_quoted(out, arg);
  return out;
}

std::string msiexec_arguments(const std::vector<std::string>& args) { return joined(args, quote_msiexec_argument); }

}  // namespace vt::update
