/*
 * Follows the selected resource packs into the game's `options.txt`, and one switch into a mod's
 * config file. The packs first become quoted entries, then a list value, then a `resourcePacks:`
 * line, which `set_resource_packs_option` puts into the file. The text steps are tried on strings
 * alone. The functions that write run in temporary folders and are compared byte for byte, because
 * leaving a file exactly as it was is one of the right results.
 */
#include "game/game_config/game_config.h"

#include <gtest/gtest.h>

#include "game/modpack/modpack_plan.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The id is copied before `filename` is moved from; in the other order it would be left
// unspecified. As both are alike, a test can switch an optional pack on by its file name.
ModInfo pack(std::string filename, std::string type = "resourcepack", bool enabled = true, bool optional = false) {
  ModInfo m;
  m.id = filename;
  m.filename = std::move(filename);
  m.type = std::move(type);
  m.source = "server";
  m.enabled = enabled;
  m.optional = optional;
  return m;
}

using ::vt::test::file_bytes;
using ::vt::test::put_file;

TEST(ResourcePackValue, ListsVanillaFabricThenSelectedZipPacks) {
  const std::vector<ModInfo> mods = {
      pack("Pack.ZIP"),
      pack("pack.rar"),
      pack("x.zip", "mod"),
      pack("off.zip", "resourcepack", false),
      pack("opt-off.zip", "resourcepack", true, true),
      pack("opt-on.zip", "resourcepack", true, true),
      pack("b.zip", "ResourcePack"),
  };
  auto selected = select_modpack_mods(mods, {"opt-on.zip"});
  // Two of seven remain, in the modpack's order. The `.zip` ending is matched in any case, so
  // `Pack.ZIP` counts, but the type is matched exactly, so `ResourcePack` does not. A disabled
  // pack and an optional one that is not switched on never get past the selection.
  EXPECT_EQ(resource_pack_entries(selected), (std::vector<std::string>{"\"file/Pack.ZIP\"", "\"file/opt-on.zip\""}));
  EXPECT_EQ(resource_packs_value(selected), "[\"vanilla\",\"fabric\",\"file/Pack.ZIP\",\"file/opt-on.zip\"]");
  EXPECT_EQ(resource_packs_value({}), "[\"vanilla\",\"fabric\"]");
}

TEST(ResourcePacksLine, RewritesOnlyTheResourcePackLines) {
  const std::string v = "[\"vanilla\"]";
  // Every line that begins with the key is rewritten, duplicates included, and the other lines
  // keep their order and blank lines. Where the key is found, `\r\n` becomes `\n` and the last
  // line gains a line end. The search for the key covers the whole text, while the rewrite looks
  // at line starts.
  const std::pair<std::string, std::string> cases[] = {
      {"", "resourcePacks:[\"vanilla\"]\n"},
      {"lang:es_es\n", "lang:es_es\nresourcePacks:[\"vanilla\"]\n"},
      // No line end at the end and no key: the new line is glued on.
      {"lang:es_es", "lang:es_esresourcePacks:[\"vanilla\"]\n"},
      {"a:1\r\nresourcePacks:[]\r\nb:2\r\n", "a:1\nresourcePacks:[\"vanilla\"]\nb:2\n"},
      {"resourcePacks:[\"x\"]\nresourcePacks:\nc:3",
       "resourcePacks:[\"vanilla\"]\nresourcePacks:[\"vanilla\"]\nc:3\n"},
      // The key inside another line: nothing replaced, nothing appended.
      {"x:resourcePacks:[]\r\nd:4", "x:resourcePacks:[]\nd:4\n"},
      // The game's own line differs in case: it stays, and the line is added.
      {"incompatibleResourcePacks:[]\n", "incompatibleResourcePacks:[]\nresourcePacks:[\"vanilla\"]\n"},
      {"a:1\n\nb:2\n",
       "a:1\n\nb:2\n"
       "resourcePacks:[\"vanilla\"]\n"},
      {"a:1\n\nresourcePacks:[]\n", "a:1\n\nresourcePacks:[\"vanilla\"]\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(with_resource_packs_line(in, v), out) << in;
}

TEST(SetResourcePacksOption, CreatesRewritesOrLeavesOptionsTxt) {
  const std::vector<ModInfo> mods = {pack("P.zip")};
  auto selected = select_modpack_mods(mods, {});
  const std::string line = "resourcePacks:[\"vanilla\",\"fabric\",\"file/P.zip\"]\n";

  test::TempDir dir;
  const fs::path options = dir.path() / "options.txt";
  // There is no file yet: it is created with this line alone.
  set_resource_packs_option(dir.path(), selected);
  EXPECT_EQ(file_bytes(options), line);

  put_file(options, "fov:0.5\r\nresourcePacks:[]\r\n");
  set_resource_packs_option(dir.path(), selected);
  EXPECT_EQ(file_bytes(options), "fov:0.5\n" + line);

  // A lone `\xF1` is not valid UTF-8. The file is then left untouched, even though it has a line
  // that would otherwise be rewritten.
  const std::string latin1 = "lang:espa\xF1ol\nresourcePacks:[]\n";
  put_file(options, latin1);
  set_resource_packs_option(dir.path(), selected);
  EXPECT_EQ(file_bytes(options), latin1);
}

TEST(PatchSupplementariesConfig, SwitchesOnlyAFalseMember) {
  // The keys are out of order on purpose: writing the parsed value again sorts and indents it, so
  // a rewrite can't pass for an untouched file.
  const std::string unsorted_false = R"({"z":1,"general":{"I am very boring":false,"b":[1.5,2]},"a":null})";
  const std::string sorted_true =
      "{\n  \"a\": null,\n  \"general\": {\n    \"I am very boring\": true,\n    \"b\": [\n      1.5,\n"
      "      2\n    ]\n  },\n  \"z\": 1\n}";
  struct Case {
    std::string name, before, after;
  };
  // Only the boolean `false` in an object named `general` leads to a write. The text `"false"`, a
  // missing member, another shape, broken JSON and invalid UTF-8 leave the bytes as they were.
  const Case cases[] = {
      {"false member", unsorted_false, sorted_true},
      {"already true", R"({"z":1,"general":{"I am very boring":true}})",
       R"({"z":1,"general":{"I am very boring":true}})"},
      {"a string", R"({"z":1,"general":{"I am very boring":"false"}})",
       R"({"z":1,"general":{"I am very boring":"false"}})"},
      {"member missing", R"({"z":1,"general":{}})", R"({"z":1,"general":{}})"},
      {"general not an object", R"({"z":1,"general":[false]})", R"({"z":1,"general":[false]})"},
      {"not an object", R"([{"general":{"I am very boring":false}}])", R"([{"general":{"I am very boring":false}}])"},
      {"malformed", R"({"general":{"I am very boring":false})", R"({"general":{"I am very boring":false})"},
      {"not UTF-8", "{\"n\":\"\xFF\",\"general\":{\"I am very boring\":false}}",
       "{\"n\":\"\xFF\",\"general\":{\"I am very boring\":false}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path file = dir.path() / "config" / "supplementaries-client.json";
    put_file(file, c.before);
    patch_supplementaries_config(dir.path());
    EXPECT_EQ(file_bytes(file), c.after);
  }

  // Without the config file nothing is made, not even its folder.
  test::TempDir empty;
  patch_supplementaries_config(empty.path());
  EXPECT_FALSE(fs::exists(empty.path() / "config"));
}

}  // namespace
}  // namespace vt
