/*
 * Checks how names become paths below the game's root, and which names are refused. One table
 * covers the different folder functions: each row wraps one of them in a common signature, and the
 * loop expects either the full path or an error that quotes the name.
 */
#include "game/game_dirs.h"

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

// Names of versions, asset indexes and Java folders must be a single part, so a separator or dots
// alone refuse them. Libraries and native entries may hold folders, but may not climb, name a
// drive or start at a root. An asset object goes into a folder named by its first two characters:
// `abcd` gives `ab/abcd`, a single character is too short, and `..x` would make that folder `..`.
TEST(GameDirs, JoinsOnlySafeNames) {
  GameDirs d("/root");
  using Join = std::function<Result<std::filesystem::path>(std::string_view)>;
  struct Case {
    const char* name;
    Join join;
    const char* value;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"version file", [&](auto v) { return d.version_json(v); }, "1.20.1", "/root/versions/1.20.1.json"},
      {"version jar", [&](auto v) { return d.version_jar(v); }, "1.20.1", "/root/versions/1.20.1.jar"},
      {"version with separator", [&](auto v) { return d.version_json(v); }, "a/b", nullptr},
      {"version dot-dot", [&](auto v) { return d.version_jar(v); }, "..", nullptr},
      {"version dot", [&](auto v) { return d.version_jar(v); }, ".", nullptr},
      {"library with back slashes", [&](auto v) { return d.library(v); }, "a\\b/c.jar", "/root/libraries/a/b/c.jar"},
      {"library leaving", [&](auto v) { return d.library(v); }, "a/../../c.jar", nullptr},
      {"library drive", [&](auto v) { return d.library(v); }, "D:x.jar", nullptr},
      {"asset index", [&](auto v) { return d.asset_index(v); }, "17", "/root/assets/indexes/17.json"},
      {"asset index leaving", [&](auto v) { return d.asset_index(v); }, "../17", nullptr},
      {"asset object", [&](auto v) { return d.asset_object(v); }, "abcd", "/root/assets/objects/ab/abcd"},
      {"asset object one char", [&](auto v) { return d.asset_object(v); }, "a", nullptr},
      {"asset object dot-dot folder", [&](auto v) { return d.asset_object(v); }, "..x", nullptr},
      {"native entry", [&](auto v) { return d.native_file(v); }, "windows/x64/a.dll",
       "/root/natives/windows/x64/a.dll"},
      {"native entry rooted", [&](auto v) { return d.native_file(v); }, "\\\\server\\share", nullptr},
      {"instance target", [&](auto v) { return d.in_instance(v); }, "mods/a.jar", "/root/instance/mods/a.jar"},
      {"java folder", [&](auto v) { return d.java_dir(v); }, "21", "/root/java-21"},
      {"java folder leaving", [&](auto v) { return d.java_dir(v); }, "../21", nullptr},
      {"timestamp", [&](auto v) { return d.modpack_timestamp(v); }, "p1", "/root/modpack_timestamp_p1.txt"},
      {"timestamp empty id", [&](auto v) { return d.modpack_timestamp(v); }, "", nullptr},
  };
  for (const auto& c : cases) {
    auto r = c.join(c.value);
    if (c.path) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      // Compared with forward slashes, so the table does not depend on the platform's separator.
      EXPECT_EQ(r->generic_string(), c.path) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      // The name appears in the error as it was passed in, before back slashes are turned.
      EXPECT_EQ(r.error(), "Unsafe path: " + std::string(c.value)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vt
