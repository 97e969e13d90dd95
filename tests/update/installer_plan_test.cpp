#include <gtest/gtest.h>

#include "update/installer_plan.h"

namespace vt::update {
namespace {

using Args = std::vector<std::string>;

TEST(InstallerPlan, RecognisesTheDownloadByItsFirstBytes) {
  const struct {
    std::string bytes;
    std::optional<Payload> kind;
  } cases[] = {
      {std::string("PK\x03\x04rest", 8), Payload::Zip},
      {std::string("PK\x05\x06", 4), Payload::Zip},
      {std::string("PK\x07\x08", 4), Payload::Zip},
      {std::string("PK\x01\x02", 4), std::nullopt},
      {"MZ\x90", Payload::Executable},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1...", 11), Payload::Package},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
      {"#!/bin/sh\n", std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = recognise_payload(c.bytes);
    EXPECT_EQ(r.ok(), c.kind.has_value()) << testing::PrintToString(c.bytes);
    if (r.ok() && c.kind) {
      EXPECT_EQ(*r, *c.kind);
    }
  }
}

TEST(InstallerPlan, AnArchiveGivesItsFirstExeElseItsFirstMsi) {
  using Pick = std::optional<std::pair<std::size_t, InstallerKind>>;
  EXPECT_EQ(pick_installer({"a.msi", "notes.txt", "b.EXE", "c.exe"}), (Pick{{2, InstallerKind::Nsis}}));
  EXPECT_EQ(pick_installer({"notes.txt", "dir/a.msi", "b.Msi"}), (Pick{{1, InstallerKind::Msi}}));
  EXPECT_EQ(pick_installer({"notes.txt", "exe", "setup.exe.txt"}), Pick{});
}

TEST(InstallerPlan, WindowsArgumentFormsPerKindAndMode) {
  const Args own = {"--flag", "two words"};
  const struct {
    InstallerKind kind;
    InstallMode mode;
    std::optional<std::string> system_root;
    std::string program;
    Args args;
  } cases[] = {
      {InstallerKind::Nsis,
       InstallMode::Passive,
       std::nullopt,
       "C:/t/setup.exe",
       {"/P", "/R", "/UPDATE", "/ARGS", "--flag", "two words", "/extra"}},
      {InstallerKind::Nsis,
       InstallMode::BasicUi,
       std::nullopt,
       "C:/t/setup.exe",
       {"/UPDATE", "/ARGS", "--flag", "two words", "/extra"}},
      {InstallerKind::Nsis,
       InstallMode::Quiet,
       std::nullopt,
       "C:/t/setup.exe",
       {"/S", "/R", "/UPDATE", "/ARGS", "--flag", "two words", "/extra"}},
      {InstallerKind::Msi,
       InstallMode::Passive,
       std::string("C:\\Windows"),
       "C:\\Windows\\System32\\msiexec.exe",
       {"/i", "C:/t/setup.exe", "/passive", "/promptrestart", "/extra", "AUTOLAUNCHAPP=True",
        "LAUNCHAPPARGS=--flag \"two words\""}},
      {InstallerKind::Msi,
       InstallMode::BasicUi,
       std::nullopt,
       "msiexec.exe",
       {"/i", "C:/t/setup.exe", "/qb+", "/promptrestart", "/extra", "AUTOLAUNCHAPP=True",
        "LAUNCHAPPARGS=--flag \"two words\""}},
      {InstallerKind::Msi,
       InstallMode::Quiet,
       std::nullopt,
       "msiexec.exe",
       {"/i", "C:/t/setup.exe", "/quiet", "/promptrestart", "/extra", "AUTOLAUNCHAPP=True",
        "LAUNCHAPPARGS=--flag \"two words\""}},
  };
  for (const auto& c : cases) {
    InstallOptions o{.mode = c.mode,
                     .installer_args = {"/extra"},
                     .launcher_args = own,
                     .system_root = c.system_root};
    auto cmd = installer_command(c.kind, "C:/t/setup.exe", o);
    EXPECT_EQ(cmd.program.string(), c.program);
    EXPECT_EQ(cmd.args, c.args);
  }
}

TEST(InstallerPlan, TheDefaultStartOfAnNsisInstallerWithoutArguments) {
  auto cmd = installer_command(InstallerKind::Nsis, "setup.exe", InstallOptions{});
  EXPECT_EQ(joined_arguments(cmd.args), "/P /R /UPDATE /ARGS");
  auto msi = installer_command(InstallerKind::Msi, "u.msi", InstallOptions{});
  EXPECT_EQ(joined_arguments(msi.args), "/i u.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

// How Windows programs split a command line (CommandLineToArgvW and the C
// runtime): 2n backslashes before a quote give n and the quote toggles
// quoting, 2n+1 give n and a literal quote, other backslashes stay.
Args split_windows_command_line(std::string_view line) {
  Args out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes: a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        arg.append(backslashes, '\\');
        if (i == line.size()) break;
        if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
        arg += line[i];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

// Each argument comes back unchanged from the split, whatever blanks,
// quotes or backslashes it holds; one without them goes as it is.
TEST(InstallerPlan, ArgumentsAreQuotedByTheWindowsSplittingRules) {
  const struct {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"/UPDATE", "/UPDATE"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"--name=two words", "--name=\"two words\""},
      {"KEY=", "KEY=\"\""},
      {"=x y", "\"=x y\""},
      {"a\" INSTALLDIR=\"C:\\evil", "\"a\\\" INSTALLDIR=\\\"C:\\evil\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(split_windows_command_line("x " + quote_windows_argument(c.arg)), (Args{"x", c.arg})) << c.arg;
  }
}

// An argument of the launcher's own can neither end the installer's value
// nor add an argument of its own.
TEST(InstallerPlan, TheLaunchersOwnArgumentsStayInsideTheirValue) {
  const Args own = {"a\" INSTALLDIR=\"C:\\evil", "C:\\dir\\", "", "two words"};
  InstallOptions o{.launcher_args = own};
  auto msi = split_windows_command_line(joined_arguments(installer_command(InstallerKind::Msi, "u.msi", o).args));
  ASSERT_EQ(msi.size(), 6u);
  ASSERT_EQ(msi.back().rfind("LAUNCHAPPARGS=", 0), 0u) << msi.back();
  EXPECT_EQ(split_windows_command_line(msi.back().substr(14)), own);

  auto nsis = split_windows_command_line(joined_arguments(installer_command(InstallerKind::Nsis, "s.exe", o).args));
  EXPECT_EQ(nsis, (Args{"/P", "/R", "/UPDATE", "/ARGS", own[0], own[1], own[2], own[3]}));
}

}  // namespace
}  // namespace vt::update
