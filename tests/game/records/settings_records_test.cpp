/*
 * Checks the three settings readers, which turn an already parsed JSON value into a settings
 * record or an error. Each reader takes an object with named keys or an array in field order, and
 * the tables pin the exact error wording for both. run_cases drives the tables, and separate
 * checks look at the values that were read.
 */
#include "game/records/settings_records.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

json J(std::string_view text) { return json::parse(text); }

// One table row: the JSON text to read and the exact error it must give.
struct SettingsCase {
  const char* name;
  const char* input;
  const char* error;  // nullptr: accepted
};

// A template because each reader returns a result around its own record type.
template <class Reader>
void run_cases(Reader reader, const std::vector<SettingsCase>& cases) {
  for (const auto& c : cases) {
    auto r = reader(J(c.input));
    if (c.error) {
      // A fatal check leaves run_cases at once, so error() is not read from a success and the
      // table's remaining rows are not run.
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    } else {
      EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error());
    }
  }
}

// Too few and too many array values give different wordings. The short form names 5 elements even
// though 4 are enough, because allowUserMods may be left off the end.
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

// The four-value array omits allowUserMods just as the object does, and the fifth value of the
// longer array sets it.
TEST(McSettings, AllowUserModsDefaultsToFalseInBothForms) {
  auto obj =
      read_mc_settings(J(R"({"resolutionWidth":1280,"resolutionHeight":720,"fullscreen":false,"autoConnect":true})"));
  auto four = read_mc_settings(J("[1280,720,false,true]"));
  auto five = read_mc_settings(J("[1280,720,false,true,true]"));
  // The three results are checked together before any is dereferenced below.
  ASSERT_TRUE(obj.ok() && four.ok() && five.ok());
  EXPECT_FALSE(obj->allow_user_mods);
  EXPECT_FALSE(four->allow_user_mods);
  EXPECT_EQ(four->resolution_height, 720u);
  EXPECT_TRUE(four->auto_connect);
  EXPECT_TRUE(five->allow_user_mods);
}

// Memory sizes must fit in 32 unsigned bits: 4294967295 is accepted in the array row and
// 4294967296, one more, is refused. The reader checks type and range but doesn't compare the two
// fields, so ramMin 4096 with ramMax 0 passes.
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

// The record has one field, so an array must hold exactly one value. An empty directory text is
// accepted, but null is not.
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
  // The doubled backslash is a JSON escape in the raw string and a C++ escape in the expected one,
  // so both mean a single backslash. The outer spaces must survive, as the reader doesn't trim.
  EXPECT_EQ(read_launcher_settings(J(R"([" D:\\Games "])"))->game_directory, " D:\\Games ");
}

}  // namespace
}  // namespace vt
