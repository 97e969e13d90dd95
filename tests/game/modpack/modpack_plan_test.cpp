/*
 * Checks the decisions made about a modpack before a file is touched: which entries are wanted,
 * where each one goes, where it is fetched from and which files belong to the player. The
 * functions work on values and path text alone, so "/data/instance" need not exist. The tables
 * record exact results, including the inputs for which there is no path or address.
 */
#include "game/modpack/modpack_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;

ModInfo mod(std::string target, std::string filename, std::string type = "mod") {
  ModInfo m;
  // The id is copied before the next line moves `filename` away; the other way round it would be
  // empty.
  m.id = filename;
  m.filename = std::move(filename);
  m.target_path = std::move(target);
  m.type = std::move(type);
  m.source = "server";
  m.enabled = true;
  return m;
}

// An entry is taken if it is enabled and either required or chosen by id. Being chosen does not
// bring back a disabled entry.
TEST(SelectModpackMods, KeepsEnabledRequiredAndChosenOptionalInServerOrder) {
  std::vector<ModInfo> mods;
  auto add = [&](std::string id, bool enabled, bool optional) {
    ModInfo m = mod("mods", id + ".jar");
    m.id = std::move(id);
    m.enabled = enabled;
    m.optional = optional;
    mods.push_back(m);
  };
  add("req", true, false);
  add("opt-on", true, true);
  add("off", false, false);
  add("opt-off", true, true);
  add("opt-on-but-disabled", false, true);
  add("Opt-On", true, true);  // ids compare exactly
  add("last", true, false);

  // The result holds pointers rather than entries, so `mods` has to outlive it and must not grow
  // in the meantime.
  auto selected = select_modpack_mods(mods, {"opt-on", "opt-on-but-disabled"});
  std::vector<std::string> ids;
  for (const ModInfo* m : selected) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"req", "opt-on", "last"}));
}

// A blank target, "." or a lone slash leaves the folder to the type, which is compared exactly:
// "ResourcePack" falls back to mods. "./" means the instance folder itself. A target such as
// "config/a.json" is already the file, so "b.json" goes unused, whereas the leading dot in
// "config/.hidden" does not make it a file.
TEST(ModTargetPath, PlacesEachEntryInsideTheInstance) {
  struct Case {
    std::string target, filename, type;
    std::optional<std::string> expected;  // relative to the instance, "/" between parts
  };
  const Case cases[] = {
      {"mods", "a.jar", "mod", "mods/a.jar"},
      {"  ", "a.jar", "mod", "mods/a.jar"},
      {".", "p.zip", "resourcepack", "resourcepacks/p.zip"},
      {"/", "s.zip", "shaderpack", "shaderpacks/s.zip"},
      {"\\", "a.jar", "mod", "mods/a.jar"},
      {"", "p.zip", "resourcepack", "resourcepacks/p.zip"},
      {"", "p.zip", "ResourcePack", "mods/p.zip"},
      {"./", "a.jar", "mod", "a.jar"},
      {"config", "a.json", "mod", "config/a.json"},
      {"config/a.json", "b.json", "mod", "config/a.json"},
      {"config\\xaero", "m.txt", "mod", "config/xaero/m.txt"},
      {" mods/sub\t", "x.jar", "mod", "mods/sub/x.jar"},
      {"mods/", "x.jar", "mod", "mods/x.jar"},
      {"options.txt", "options.txt", "mod", "options.txt"},
      {"config/.hidden", "x.json", "mod", "config/.hidden/x.json"},
      // Anything that could leave the instance folder is skipped.
      {"../outside.jar", "x.jar", "mod", std::nullopt},
      {"C:\\temp", "x.jar", "mod", std::nullopt},
      {"C:mods", "x.jar", "mod", std::nullopt},
      {"/mods", "x.jar", "mod", std::nullopt},
      {"\\\\server\\share", "x.jar", "mod", std::nullopt},
      {"mods/../../x", "x.jar", "mod", std::nullopt},
      {"mods", "../evil.jar", "mod", std::nullopt},
      {"mods", "..\\evil.jar", "mod", std::nullopt},
  };
  const fs::path instance = "/data/instance";
  for (const Case& c : cases) {
    SCOPED_TRACE("targetPath '" + c.target + "' filename '" + c.filename + "'");
    auto got = mod_target_path(mod(c.target, c.filename, c.type), instance);
    // No path is the whole answer here, and reading `*got` further down would be undefined.
    if (!c.expected) {
      EXPECT_FALSE(got.has_value()) << got->string();
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, instance / fs::path(*c.expected));
  }
}

// A "modrinth" entry gets its own address unchanged, even with a space in it, and without one
// there is no address at all. Other sources, "Modrinth" with a capital among them, use the server
// route with filePath, or with the filename if that is absent. Backslashes in filePath become
// slashes; one in a filename is encoded as %5C.
TEST(ModDownloadUrl, ModrinthUsesItsAddressOthersTheServerFileRoute) {
  struct Case {
    std::string source;
    std::optional<std::string> download_url, file_path;
    std::string filename, api_base;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"modrinth", "https://cdn.example/x y.jar", std::nullopt, "x.jar", "http://s", "https://cdn.example/x y.jar"},
      {"modrinth", std::nullopt, "mods/x.jar", "x.jar", "http://s", std::nullopt},
      {"server", std::nullopt, "mods\\sub\\x y.jar", "x.jar", "http://s",
       "http://s/api/modpack/files/mods/sub/x%20y.jar"},
      {"server", std::nullopt, std::nullopt, "a\\b.jar", "http://s", "http://s/api/modpack/files/a%5Cb.jar"},
      {"Modrinth", "https://cdn.example/x.jar", std::nullopt, "x.jar", "http://s",
       "http://s/api/modpack/files/x.jar"},
      {"local", std::nullopt, "mods/x.jar", "x.jar", "http://s/", "http://s//api/modpack/files/mods/x.jar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + c.filename);
    ModInfo m = mod("mods", c.filename);
    m.source = c.source;
    m.download_url = c.download_url;
    m.file_path = c.file_path;
    EXPECT_EQ(mod_download_url(m, c.api_base), c.expected);
  }
}

// Encoding works on bytes, so the two UTF-8 bytes of "é" become %C3%A9. Empty pieces stay, which
// keeps the doubled and outer slashes of "/a//b/".
TEST(EncodeFilePath, EncodesEachPieceAndKeepsEverySlash) {
  const std::pair<std::string, std::string> cases[] = {
      {"mods/My Mod+1.jar", "mods/My%20Mod%2B1.jar"},
      {"/a//b/", "/a//b/"},
      {"a~b-c_d.e", "a~b-c_d.e"},
      {"caf\xC3\xA9/%?#", "caf%C3%A9/%25%3F%23"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(encode_file_path(in), out) << in;
}

TEST(IsKeptFile, MatchesThePlayersFilesExactly) {
  const std::pair<std::string, bool> cases[] = {
      {"options.txt", true},
      {"mods/options.txt", true},  // by its last part, wherever it is
      {"servers.dat", true},
      {"saves/world/level.dat", true},
      {"Distant_Horizons_server_data/x.sqlite", true},
      {"config/voicechat/voicechat-client.properties", true},
      {"xaero/minimap/a.txt", true},
      {"config/emotecraft.json", true},
      {"config/xaerominimap.txt", true},
      {"config/DistantHorizons.toml", true},
      {"config/xaerominimap-common.txt", true},
      {"config/emotecraft_emote_map.json", true},
      {"config/Emotecraft.json", false},
      {"Saves/world/level.dat", false},
      {"config/voicechat", false},
      {"mods/saves/x.jar", false},
      {"config/other.json", false},
      {"options.txt.bak", false},
  };
  const fs::path instance = "/data/instance";
  for (const auto& [rel, kept] : cases) EXPECT_EQ(is_kept_file(instance / fs::path(rel), instance), kept) << rel;
}

TEST(PathKey, TreatsEqualPartsAsOnePath) {
  EXPECT_EQ(path_key("/i/mods/a.jar"), path_key(fs::path("/i") / "mods" / "a.jar"));
  EXPECT_EQ(path_key("/i/./mods//a.jar"), path_key("/i/mods/a.jar"));
  EXPECT_NE(path_key("/i/mods/A.jar"), path_key("/i/mods/a.jar"));
}

}  // namespace
}  // namespace vt
