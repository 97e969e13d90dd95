#include "game/records/modpack_info.h"
#include "game/records/settings_records.h"
#include "game/records/version_manifest.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

json J(std::string_view text) { return json::parse(text); }

const char* kModpack = R"({"id":"p1","name":"Pack","updatedAt":"2024-01-01","mcVersion":"1.20.1","loader":"fabric"})";

TEST(ModpackInfoResponse, ReadsDefaultsAndSkipsUnknownKeys) {
  std::string body = std::string(R"({"modpack":)") + kModpack +
                     R"(,"thumbnail":"x","mods":[{"id":"m","filename":"a.jar","targetPath":"mods/a.jar",)"
                     R"("source":"server","enabled":true,"optional":false,"sha1":"ff","size":3}]})";
  auto r = parse_modpack_info_response(body);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r->modpack);
  EXPECT_EQ(r->modpack->java_version, "21");
  EXPECT_FALSE(r->modpack->title);
  ASSERT_EQ(r->mods.size(), 1u);
  EXPECT_EQ(r->mods[0].type, "mod");
  EXPECT_FALSE(r->mods[0].download_url);
}

TEST(ModpackInfoResponse, ArrayFormsTakeTheirFieldsInOrder) {
  auto r = parse_modpack_info_response(
      R"([["p","n",null,"u","1.21","vanilla"],[["m","f",null,"srv/f","mods/f","modrinth",true,true]]])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->modpack->mc_version, "1.21");
  EXPECT_EQ(r->modpack->java_version, "21");
  EXPECT_EQ(r->mods[0].file_path, std::optional<std::string>("srv/f"));
  EXPECT_EQ(r->mods[0].type, "mod");
}

TEST(ModpackInfoResponse, NoModpackWithEmptyMods) {
  for (const char* body : {R"({"mods":[]})", R"({"modpack":null,"mods":[]})"}) {
    auto r = parse_modpack_info_response(body);
    ASSERT_TRUE(r.ok()) << body;
    EXPECT_FALSE(r->modpack);
    EXPECT_TRUE(r->mods.empty());
  }
}

// Every body here must be refused with the client's decoding text.
TEST(ModpackInfoResponse, RefusedBodies) {
  const std::string mp = kModpack;
  const std::string mod = R"({"id":"m","filename":"f","targetPath":"t","source":"s","enabled":true,"optional":true)";
  const std::vector<std::string> bodies = {
      R"({"modpack":)" + mp + "}",  // no mods
      R"({"mods":[],"mods":[]})",   // key given twice
      R"({"modpack":{"id":"a","id":"b","name":"n","updatedAt":"u","mcVersion":"v","loader":"l"},"mods":[]})",
      R"({"mods":[)" + mod + R"(,"enabled":false}]})",  // twice inside a mod
      R"({"modpack":{"ID":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l"},"mods":[]})",
      R"({"modpack":{"id":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l","javaVersion":21},"mods":[]})",
      R"({"modpack":{"id":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l","javaVersion":null},"mods":[]})",
      R"({"mods":[)" + mod + R"(,"type":null}]})",
      R"({"mods":[{"id":"m","filename":"f","targetPath":"t","source":"s","enabled":1,"optional":true}]})",
      R"({"mods":[["m","f",null,null,"t","s",true]]})",  // 7 values
      R"({"mods":[]} x)",                                // trailing text
      "\xEF\xBB\xBF{\"mods\":[]}",                       // byte-order mark
      R"({"mods":{}})",
      "<html>404</html>",
      "",
      // Nested past the reader's limit, even under a key no record reads.
      R"({"mods":[],"extra":)" + std::string(600, '[') + std::string(600, ']') + "}",
  };
  for (const auto& body : bodies) {
    auto r = parse_modpack_info_response(body);
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error(), "error decoding response body") << body;
  }
}

TEST(ModpackInfoResponse, RepeatedKeysOutsideTheRecordsAndTrailingWhitespaceAreAccepted) {
  for (const char* body :
       {"{\"mods\":[]} \t\r\n", R"({"extra":1,"extra":2,"mods":[]})", R"({"mods":[],"meta":{"a":1,"a":2}})"}) {
    EXPECT_TRUE(parse_modpack_info_response(body).ok()) << body;
  }
}

TEST(VersionManifest, ReadsEntriesAndIgnoresOtherKeys) {
  auto m = parse_version_manifest(
      R"({"latest":{"release":"1.21"},"versions":[{"id":"1.21","type":"release","url":"http://x/1.21.json","time":"t"}]})");
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->versions.size(), 1u);
  EXPECT_EQ(m->versions[0].url, "http://x/1.21.json");
  EXPECT_TRUE(parse_version_manifest(R"({"versions":[]})").ok());
  EXPECT_FALSE(parse_version_manifest(R"({"versions":[{"id":"1.21"}]})").ok());
  EXPECT_FALSE(parse_version_manifest(R"({"versions":[{"id":"a","url":"u","url":"v"}]})").ok());
}

struct SettingsCase {
  const char* name;
  const char* input;
  const char* error;  // nullptr: accepted
};

template <class Reader>
void run_cases(Reader reader, const std::vector<SettingsCase>& cases) {
  for (const auto& c : cases) {
    auto r = reader(J(c.input));
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    } else {
      EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error());
    }
  }
}

TEST(McSettings, RefusalMessages) {
  run_cases(
      read_mc_settings,
      {
          {"empty object", "{}", "missing field `resolutionWidth`"},
          {"null", "null", "invalid type: null, expected struct McSettings"},
          {"string", R"("x")", R"(invalid type: string "x", expected struct McSettings)"},
          {"three values", "[1280,720,false]", "invalid length 3, expected struct McSettings with 5 elements"},
          {"six values", "[1280,720,false,true,true,1]", "invalid length 6, expected fewer elements in array"},
          {"null boolean",
           R"({"resolutionWidth":1,"resolutionHeight":1,"fullscreen":false,"autoConnect":false,"allowUserMods":null})",
           "invalid type: null, expected a boolean"},
          {"extra key",
           R"({"resolutionWidth":1,"resolutionHeight":1,"fullscreen":false,"autoConnect":false,"theme":"dark"})",
           nullptr},
      });
}

TEST(McSettings, AllowUserModsDefaultsToFalseInBothForms) {
  auto obj =
      read_mc_settings(J(R"({"resolutionWidth":1280,"resolutionHeight":720,"fullscreen":false,"autoConnect":true})"));
  auto four = read_mc_settings(J("[1280,720,false,true]"));
  auto five = read_mc_settings(J("[1280,720,false,true,true]"));
  ASSERT_TRUE(obj.ok() && four.ok() && five.ok());
  EXPECT_FALSE(obj->allow_user_mods);
  EXPECT_FALSE(four->allow_user_mods);
  EXPECT_EQ(four->resolution_height, 720u);
  EXPECT_TRUE(four->auto_connect);
  EXPECT_TRUE(five->allow_user_mods);
}

TEST(JavaSettings, RefusalMessages) {
  run_cases(read_java_settings,
            {
                {"empty object", "{}", "missing field `ramMin`"},
                {"negative", R"({"ramMin":-1,"ramMax":1,"jvmArgs":""})", "invalid value: integer `-1`, expected u32"},
                {"too large", R"({"ramMin":1,"ramMax":4294967296,"jvmArgs":""})",
                 "invalid value: integer `4294967296`, expected u32"},
                {"fraction", R"({"ramMin":512.5,"ramMax":1,"jvmArgs":""})",
                 "invalid type: floating point `512.5`, expected u32"},
                {"string number", R"({"ramMin":"512","ramMax":1,"jvmArgs":""})",
                 R"(invalid type: string "512", expected u32)"},
                {"missing jvmArgs", R"({"ramMin":1,"ramMax":2})", "missing field `jvmArgs`"},
                {"two values", "[1,2]", "invalid length 2, expected struct JavaSettings with 3 elements"},
                {"zero and min above max", R"({"ramMin":4096,"ramMax":0,"jvmArgs":""})", nullptr},
                {"array", R"([512,4294967295,"-Xss1M"])", nullptr},
            });
}

TEST(LauncherSettings, RefusalMessages) {
  run_cases(read_launcher_settings,
            {
                {"empty object", "{}", "missing field `gameDirectory`"},
                {"null directory", R"({"gameDirectory":null})", "invalid type: null, expected a string"},
                {"empty array", "[]", "invalid length 0, expected struct LauncherSettings with 1 element"},
                {"two values", R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
                {"number", "5", "invalid type: integer `5`, expected struct LauncherSettings"},
                {"empty text", R"({"gameDirectory":""})", nullptr},
            });
  EXPECT_EQ(read_launcher_settings(J(R"([" D:\\Games "])"))->game_directory, " D:\\Games ");
}

}  // namespace
}  // namespace vt
