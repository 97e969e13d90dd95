/*
 * Checks how a game directory setting becomes the data root, and how the mods folder under that
 * root is created and handed to the desktop's opener. The first tests call resolve_data_root
 * directly with a controlled environment. The fixture tests go through cmd_open_mods_folder, with
 * a shell script named xdg-open at the front of PATH in place of the real one. Each finished
 * script run leaves a file in the calls folder, and the tests read those files to learn what was
 * launched. The script is a process of its own, so a test waits for its files, or pauses before it
 * concludes that none came.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/session_commands.h"
#include "session/data_root.h"
#include "session/session_support.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ResolveDataRoot, FollowsTheGameDirectoryRule) {
  test::ScopedEnv roaming("XDG_DATA_HOME", "/r/oam");
  struct Case {
    std::string setting;
    std::string root;
  };
  // White space alone, U+3000 and U+00A0 included, counts as no setting. Otherwise the text is
  // kept as typed: outer spaces and backslashes stay, and the placeholder is matched in lower case
  // and replaced wherever it occurs. With /r/oam as the roaming folder, "%appdata%/a/%appdata%"
  // becomes "/r/oam/a//r/oam".
  const Case cases[] = {
      {"", "/r/oam/.vantorine"},
      {"   ", "/r/oam/.vantorine"},
      {"\t\u3000\u00a0", "/r/oam/.vantorine"},
      {"%appdata%/.vantorine", "/r/oam/.vantorine"},
      {" %appdata%/.vantorine", " /r/oam/.vantorine"},
      {"%APPDATA%/.vantorine", "%APPDATA%/.vantorine"},
      {"%appdata%\\.vantorine", "/r/oam\\.vantorine"},
      {"%appdata%/a/%appdata%", "/r/oam/a//r/oam"},
      {"D:\\Games\\Pack", "D:\\Games\\Pack"},
      {"  /games/pack ", "  /games/pack "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto root = resolve_data_root(c.setting);
    ASSERT_TRUE(root.ok()) << root.error();
    // Compares the text, since path equality goes element by element and would take
    // "/r/oam/a//r/oam" and "/r/oam/a/r/oam" for the same.
    EXPECT_EQ(root->native(), c.root);
  }
}

TEST(ResolveDataRoot, UnknownRoamingFolderFailsWhateverTheSetting) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  // "/games/pack" has no placeholder to fill, yet it fails too: the roaming folder must be known
  // before the setting counts.
  for (const std::string setting : {"", "/games/pack"}) {
    auto root = resolve_data_root(setting);
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), "Failed to get APPDATA directory");
  }
}

// A fake opener on PATH records each call's arguments, NUL-separated, in a
// file of its own.
class OpenModsFolder : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the paths need dir, the environment
  // needs the paths, and app goes before the runtime and sink it was given.
  test::TempDir dir;
  fs::path roaming = dir.path() / "roam";
  fs::path bin = dir.path() / "bin";
  fs::path calls = dir.path() / "calls";
  test::ScopedEnv data_env{"XDG_DATA_HOME", roaming.string()};
  // The old PATH stays behind bin, so the script can still find mv while its own folder is
  // searched first.
  test::ScopedEnv path_env{"PATH", bin.string() + ":" + std::getenv("PATH")};
  test::ScopedEnv calls_env{"OPENER_CALLS", calls.string()};
  RecordingEventSink sink;
  Runtime runtime{1};
  App app{sink, runtime};

  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(calls);
    // The shell's process id names the file, and the rename comes after the last write, so a
    // reader meets either a .tmp name or a complete record.
    test::put_file(bin / "xdg-open",
                   "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > \"$OPENER_CALLS/$$.tmp\"\n"
                   "mv \"$OPENER_CALLS/$$.tmp\" \"$OPENER_CALLS/$$\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  }

  Result<json> open(const json& args) { return cmd_open_mods_folder(app, args); }

  // Every finished opener call, as its argument lists.
  std::vector<std::vector<std::string>> opener_calls() {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : fs::directory_iterator(calls)) {
      if (entry.path().extension() == ".tmp") continue;
      std::vector<std::string> args;
      std::string raw = test::file_bytes(entry.path());
      // Each argument ends with a NUL, the last one too, and that final NUL is what carries start
      // to the end. For "ab\0c\0", 5 bytes long, end is 2 and then 4, start moves to 3 and then 5,
      // and the result is "ab" and "c".
      for (std::size_t start = 0; start < raw.size();) {
        std::size_t end = raw.find('\0', start);
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
      }
      out.push_back(args);
    }
    return out;
  }
  // At least n calls, so surplus ones pass here; comparing the full lists afterwards catches them.
  bool calls_reach(std::size_t n) {
    return test::wait_until([&] { return opener_calls().size() >= n; }, 5s);
  }
};

TEST_F(OpenModsFolder, CreatesTheFolderAndOpensItAsOneArgument) {
  // Spaces and both kinds of quote would split or break the path if it went through a shell
  // command line unquoted.
  const fs::path custom = dir.path() / "Mis \"Juegos\" de Ana's";
  struct Case {
    std::string setting;
    fs::path mods;
  };
  const Case cases[] = {
      {"", roaming / ".vantorine" / "instance" / "mods"},
      {"%appdata%/Pack \"uno\" 'dos'", roaming / "Pack \"uno\" 'dos'" / "instance" / "mods"},
      {custom.string(), custom / "instance" / "mods"},
      {"", roaming / ".vantorine" / "instance" / "mods"},  // again: a second window, no failure
  };
  std::vector<std::vector<std::string>> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto answer = open({{"gameDirectory", c.setting}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(answer->is_null());
    EXPECT_TRUE(fs::is_directory(c.mods));
    expected.push_back({c.mods.string()});
    ASSERT_TRUE(calls_reach(expected.size()));
  }
  auto seen = opener_calls();
  // Directory iteration has no set order, so both lists are sorted. Duplicates remain, which makes
  // the repeated default folder count as two calls.
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(OpenModsFolder, RefusesBadArgumentsBeforeDoingAnything) {
  struct Case {
    json args;
    std::string error;
  };
  const Case cases[] = {
      {{{"gameDirectory", 5}},
       "invalid args `gameDirectory` for command `open_mods_folder`: invalid type: integer `5`, expected a string"},
      {json::object(),
       "invalid args `gameDirectory` for command `open_mods_folder`: command open_mods_folder missing required key "
       "gameDirectory"},
  };
  for (const auto& c : cases) {
    auto answer = open(c.args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(roaming / ".vantorine"));
  // Gives an opener started by mistake time to leave its record before the list is read.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(opener_calls().empty());
}

TEST_F(OpenModsFolder, ReportsWhatTheSystemRefuses) {
  const fs::path file = dir.path() / "a-file";
  test::put_file(file, "x");
  // A regular file stands where a parent directory is needed, so creating the folders below it
  // fails with the system's own message.
  auto blocked = open({{"gameDirectory", file.string()}});
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), std::make_error_code(std::errc::not_a_directory).message());

  {
    // PATH names a folder that was not created, so no xdg-open can be found. The mods folder is
    // made before the launch is tried.
    test::ScopedEnv no_opener("PATH", (dir.path() / "empty").string());
    auto unopened = open({{"gameDirectory", ""}});
    ASSERT_FALSE(unopened.ok());
    EXPECT_NE(unopened.error().find("No such file or directory"), std::string::npos) << unopened.error();
    EXPECT_TRUE(fs::is_directory(roaming / ".vantorine" / "instance" / "mods"));  // the folder stays
  }
  {
    test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv no_home("HOME", std::nullopt);
    // The path is absolute, but the missing roaming folder stops the command before it creates
    // anything.
    auto unknown = open({{"gameDirectory", (dir.path() / "abs").string()}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Failed to get APPDATA directory");
    EXPECT_FALSE(fs::exists(dir.path() / "abs"));
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(opener_calls().empty());
}

}  // namespace
}  // namespace vt
