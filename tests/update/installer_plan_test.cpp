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
  EXPECT_EQ(cmd.command_line, "/P /R /UPDATE /ARGS");
  auto msi = installer_command(InstallerKind::Msi, "u.msi", InstallOptions{});
  EXPECT_EQ(msi.command_line, "/i u.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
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

// How msiexec reads its command line: blanks outside quotes part the
// arguments, a quote opens or closes a quoted run (NAME="value"), two quotes
// inside one are a literal quote, and a backslash is a character like any
// other, before a quote too.
Args split_msiexec_command_line(std::string_view line) {
  Args out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      if (line[i] != '"') {
        arg += line[i];
      } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        arg += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

// The reader above, on what msiexec is known to make of a backslash: it
// neither escapes the quote after it nor is it doubled before a closing one.
TEST(InstallerPlan, MsiexecTakesABackslashAsItStands) {
  const struct {
    std::string line;
    Args read;
  } cases[] = {
      {R"(INSTALLDIR="C:\dir\" /passive)", {R"(INSTALLDIR=C:\dir\)", "/passive"}},
      {R"(P="a\""b" Q=1)", {R"(P=a\"b)", "Q=1"}},
      {R"(P="say ""hi""")", {R"(P=say "hi")"}},
      {R"(P="" Q="x y")", {"P=", "Q=x y"}},
      {R"(/i "C:\my dir\u.msi")", {"/i", R"(C:\my dir\u.msi)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_msiexec_command_line(c.line), c.read) << c.line;
}

// Quoted for msiexec, a value comes back unchanged whatever blanks, quotes
// or backslashes it holds: quotes doubled, backslashes left alone.
TEST(InstallerPlan, ArgumentsAreQuotedByMsiexecsRule) {
  const struct {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"/passive", "/passive"},
      {"AUTOLAUNCHAPP=True", "AUTOLAUNCHAPP=True"},
      {"LAUNCHAPPARGS=", R"(LAUNCHAPPARGS="")"},
      {"P=two words", R"(P="two words")"},
      {R"(P=say "hi")", R"(P="say ""hi""")"},
      {R"(INSTALLDIR=C:\dir\)", R"(INSTALLDIR=C:\dir\)"},
      {R"(INSTALLDIR=C:\my dir\)", R"(INSTALLDIR="C:\my dir\")"},
      {R"(P=a\"b)", R"(P="a\""b")"},
      {R"(P=a" INSTALLDIR="C:\evil)", R"(P="a"" INSTALLDIR=""C:\evil")"},
      {R"(C:\Users\Jo Doe\u.msi)", R"("C:\Users\Jo Doe\u.msi")"},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_msiexec_argument(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(split_msiexec_command_line("x " + quote_msiexec_argument(c.arg)), (Args{"x", c.arg})) << c.arg;
  }
}

// Each installer's command line, read back by the rule of the program that
// reads it (msiexec's own for a package, the splitting rules for an NSIS
// installer), gives the arguments planned; the launcher's own arguments
// neither end their value nor add an argument or a property.
TEST(InstallerPlan, EachInstallerReadsItsCommandLineBackAsPlanned) {
  const Args owns[] = {
      {},
      {"--flag", "two words"},
      {R"(a" INSTALLDIR="C:\evil)"},
      {R"(C:\dir\)", R"(C:\my dir\)", "", R"(a\"b)"},
      {R"(x\" /qn REBOOT=Force)", "say \"hi\""},
  };
  for (const auto& own : owns) {
    const std::string name = testing::PrintToString(own);
    InstallOptions o{.launcher_args = own};
    auto msi = installer_command(InstallerKind::Msi, R"(C:\Users\Jo Doe\Temp\u.msi)", o);
    auto read = split_msiexec_command_line(msi.command_line);
    EXPECT_EQ(read, msi.args) << name << "\n" << msi.command_line;
    ASSERT_EQ(read.size(), 6u) << name << "\n" << msi.command_line;
    EXPECT_EQ(read[1], R"(C:\Users\Jo Doe\Temp\u.msi)");
    ASSERT_EQ(read.back().rfind("LAUNCHAPPARGS=", 0), 0u) << read.back();
    // What the installer hands back to the launcher, split as the launcher splits it.
    EXPECT_EQ(split_windows_command_line(read.back().substr(14)), own) << name;

    auto nsis = installer_command(InstallerKind::Nsis, R"(C:\Users\Jo Doe\Temp\s.exe)", o);
    Args expected = {"/P", "/R", "/UPDATE", "/ARGS"};
    expected.insert(expected.end(), own.begin(), own.end());
    EXPECT_EQ(nsis.args, expected) << name;
    EXPECT_EQ(split_windows_command_line(nsis.command_line), expected) << name << "\n" << nsis.command_line;
  }
}

}  // namespace
}  // namespace vt::update
