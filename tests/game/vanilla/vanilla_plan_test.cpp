/*
 * Checks how a version file and an asset index are turned into lists of downloads, using JSON
 * literals instead of a served world. library_allowed decides from a library's rules whether it is
 * wanted on a system. library_files turns a version file into addresses and destinations, and
 * asset_objects does the same for an index. The root "/r" serves only to spell out the expected
 * paths. Much of the input is malformed on purpose, since a bad entry has to be passed over
 * without losing the good ones around it.
 */
#include "game/vanilla/vanilla_plan.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
// Throws on malformed text, so a slip in a literal fails the test and is not mistaken for an entry
// that was skipped.
json parsed(std::string_view text) { return json::parse(text); }

// A rules list starts from "not allowed", and each rule that applies overwrites the answer, so the
// last one wins. In the final case disallow gives no, allow for windows gives yes, and the linux
// rule does not apply, so yes stands. Only a string os name can keep a rule from applying; arch is
// not looked at.
TEST(LibraryRules, DecideForWindows) {
  struct Case {
    const char* name;
    const char* library;
    bool allowed;
  } cases[] = {
      {"no rules", R"({})", true},
      {"rules not a list", R"({"rules":{"action":"disallow"}})", true},
      {"empty rules", R"({"rules":[]})", false},
      {"allow for windows", R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", true},
      {"allow only for osx", R"({"rules":[{"action":"allow","os":{"name":"osx"}}]})", false},
      {"allow then disallow windows",
       R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"windows"}}]})", false},
      {"allow then disallow osx", R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})",
       true},
      {"arch-only rule applies", R"({"rules":[{"action":"allow","os":{"arch":"x86"}}]})", true},
      {"arch-only disallow applies", R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"arch":"x86"}}]})",
       false},
      {"name not a string applies", R"({"rules":[{"action":"allow","os":{"name":5}}]})", true},
      {"no action is disallow", R"({"rules":[{"action":"allow"},{"os":{"name":"windows"}}]})", false},
      {"action case matters", R"({"rules":[{"action":"Allow"}]})", false},
      {"os name case matters", R"({"rules":[{"action":"allow","os":{"name":"Windows"}}]})", false},
      {"last applying rule decides",
       R"({"rules":[{"action":"disallow"},{"action":"allow","os":{"name":"windows"}},{"action":"disallow","os":{"name":"linux"}}]})",
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(library_allowed(parsed(c.library), "windows"), c.allowed) << c.name;
}

TEST(LibraryFiles, ListsArtifactsThenNativesOfAllowedLibrariesAndSkipsUnusableEntries) {
  GameDirs dirs("/r");
  // Covers one kind of unusable entry after another: wrong system, no path, a url that is no
  // string, an artifact that is no object, and paths that climb, are absolute or name a drive. The
  // backslash in "b\\two-natives.jar" becomes a folder separator. The drive-letter library still
  // yields its natives, as the two downloads are judged apart.
  auto version = parsed(R"({"libraries":[
    {"downloads":{"artifact":{"url":"u1","path":"a/one.jar"},
                  "classifiers":{"natives-windows":{"url":"n1","path":"a/one-natives-windows.jar"},
                                 "natives-osx":{"url":"x","path":"a/one-natives-osx.jar"}}}},
    {"rules":[{"action":"allow","os":{"name":"osx"}}],"downloads":{"artifact":{"url":"osx","path":"osx.jar"}}},
    {"downloads":{"classifiers":{"natives-windows":{"url":"n2","path":"b\\two-natives.jar"}}}},
    {"downloads":{"artifact":{"url":"u3"}}},
    {"downloads":{"artifact":{"url":5,"path":"c.jar"}}},
    {"downloads":{"artifact":"not an object"}},
    {"downloads":{"artifact":{"url":"evil","path":"../../escape.jar"}}},
    {"downloads":{"artifact":{"url":"abs","path":"/etc/x.jar"}}},
    {"downloads":{"artifact":{"url":"drive","path":"C:\\x.jar"},
                  "classifiers":{"natives-windows":{"url":"n4","path":"d/four.jar"}}}},
    "not a library"
  ]})");
  auto files = library_files(version, dirs, kWindowsTarget);
  std::vector<std::tuple<std::string, std::string, bool>> got;
  for (const auto& f : files) got.emplace_back(f.url, f.dest.generic_string(), f.natives);
  std::vector<std::tuple<std::string, std::string, bool>> want = {
      {"u1", "/r/libraries/a/one.jar", false},
      {"n1", "/r/libraries/a/one-natives-windows.jar", true},
      {"n2", "/r/libraries/b/two-natives.jar", true},
      {"n4", "/r/libraries/d/four.jar", true},
  };
  // Compares order as well as content: libraries as listed, and within one library the artifact
  // before its natives.
  EXPECT_EQ(got, want);
  EXPECT_TRUE(library_files(parsed(R"({"libraries":{}})"), dirs, kWindowsTarget).empty());
}

TEST(AssetObjects, SortedByNameWithUnsafeOrShortHashesSkipped) {
  GameDirs dirs("/r");
  // The hashes that must be refused include "..abc": its first two characters would be the folder,
  // so the file would land outside objects.
  auto index = parsed(R"({"objects":{
    "z/last.ogg":{"hash":"ffee"},
    "a/first.png":{"hash":"ab12"},
    "m/one-char":{"hash":"a"},
    "m/number":{"hash":12},
    "m/none":{},
    "t/dotdot":{"hash":".."},
    "t/up":{"hash":"../../../../tmp/x"},
    "t/dot-start":{"hash":"..abc"},
    "t/drive":{"hash":"C:x"}
  }})");
  auto objects = asset_objects(index, dirs, "http://assets");
  ASSERT_TRUE(objects);
  std::vector<std::string> names, dests;
  for (const auto& o : *objects) {
    names.push_back(o.name);
    // A skipped entry stays in the list without a destination and shows here as "-". A usable one
    // goes under the first two characters of its hash: "ab12" becomes objects/ab/ab12 and the
    // address ends in /ab/ab12.
    dests.push_back(o.dest ? o.dest->generic_string() + " " + o.url : "-");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a/first.png", "m/none", "m/number", "m/one-char", "t/dot-start",
                                             "t/dotdot", "t/drive", "t/up", "z/last.ogg"}));
  EXPECT_EQ(dests, (std::vector<std::string>{"/r/assets/objects/ab/ab12 http://assets/ab/ab12", "-", "-", "-", "-",
                                             "-", "-", "-", "/r/assets/objects/ff/ffee http://assets/ff/ffee"}));
  // An index without an "objects" object gives no list at all, which callers can tell from a list
  // that is empty.
  EXPECT_FALSE(asset_objects(parsed(R"({"map":{}})"), dirs, "x"));
  EXPECT_FALSE(asset_objects(parsed(R"({"objects":[]})"), dirs, "x"));
}

}  // namespace
}  // namespace vt
