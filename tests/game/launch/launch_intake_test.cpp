/*
 * Feeds the JSON arguments of `launch_minecraft` to take_launch_args() and looks at the typed
 * request or the refusal that comes back, then checks two small pipeline helpers, with no server
 * or game folder involved. The intake tests start from one complete argument set and change a copy
 * of it, so a refusal can be traced to that change. Refusals are compared as whole strings, which
 * makes their wording part of what callers can rely on.
 */
#include <gtest/gtest.h>

#include "app/launch_command.h"
#include "game/launch/launch_pipeline.h"

namespace vt {
namespace {

// The unknown key "extra" is there on purpose: the set must still be accepted with it.
json valid_args() {
  return {{"apiBase", "https://api.example"},
          {"enabledOptionalMods", json::array({"voice"})},
          {"selectedModpackId", "main"},
          {"mcSettings",
           {{"resolutionWidth", 1280},
            {"resolutionHeight", 720},
            {"fullscreen", false},
            {"autoConnect", true},
            {"allowUserMods", true}}},
          {"javaSettings", {{"ramMin", 1024}, {"ramMax", 4096}, {"jvmArgs", ""}, {"javaPath", "x"}}},
          {"launcherSettings", {{"gameDirectory", ""}}},
          {"extra", 1}};
}

TEST(LaunchIntake, TakesEveryArgumentInOrder) {
  auto r = take_launch_args(valid_args());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->api_base, "https://api.example");
  EXPECT_EQ(r->enabled_optional_mods, std::vector<std::string>{"voice"});
  EXPECT_EQ(r->selected_modpack_id, "main");
  EXPECT_TRUE(r->mc_settings.auto_connect);
  EXPECT_TRUE(r->mc_settings.allow_user_mods);
  EXPECT_EQ(r->java_settings.ram_max, 4096u);
}

TEST(LaunchIntake, FirstFailingArgumentIsNamed) {
  const std::string prefix = "invalid args `";
  struct Case {
    std::function<void(json&)> change;
    std::string expected;
  } cases[] = {
      {[](json& a) {
         // Two keys are gone and the error names `apiBase`: arguments are checked in a fixed order
         // and the first failure ends the intake.
         a.erase("apiBase");
         a.erase("mcSettings");
       },
       "invalid args `apiBase` for command `launch_minecraft`: command launch_minecraft missing required key apiBase"},
      {[](json& a) {
         a.erase("enabledOptionalMods");
         a.erase("javaSettings");
       },
       "invalid args `enabledOptionalMods` for command `launch_minecraft`: command launch_minecraft missing required "
       "key enabledOptionalMods"},
      {[](json& a) { a["enabledOptionalMods"] = "voice"; },
       "invalid args `enabledOptionalMods` for command `launch_minecraft`: invalid type: string \"voice\", expected a "
       "sequence"},
      {[](json& a) { a["selectedModpackId"] = 3; },
       "invalid args `selectedModpackId` for command `launch_minecraft`: invalid type: integer `3`, expected a string"},
      {[](json& a) { a["mcSettings"] = nullptr; },
       "invalid args `mcSettings` for command `launch_minecraft`: invalid type: null, expected struct McSettings"},
      {[](json& a) { a["javaSettings"].erase("ramMin"); },
       "invalid args `javaSettings` for command `launch_minecraft`: missing field `ramMin`"},
      {[](json& a) { a["launcherSettings"] = json::object(); },
       "invalid args `launcherSettings` for command `launch_minecraft`: missing field `gameDirectory`"},
  };
  // The set is built anew for each case, so an erased key does not carry over into the next one.
  for (const auto& c : cases) {
    json args = valid_args();
    c.change(args);
    auto r = take_launch_args(args);
    ASSERT_FALSE(r.ok()) << c.expected;
    EXPECT_EQ(r.error(), c.expected);
  }
}

// Absent and null both mean that no modpack was chosen, while an empty string is kept as a chosen
// id. The difference reaches the server: modpack_info_url() adds no query for the first and "?id="
// for the second.
TEST(LaunchIntake, ModpackIdAbsentNullOrEmpty) {
  for (json id : {json(), json(nullptr)}) {
    json args = valid_args();
    if (id.is_null() && args.contains("selectedModpackId")) args.erase("selectedModpackId");
    args["selectedModpackId"] = id;
    auto r = take_launch_args(args);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->selected_modpack_id.has_value());
  }
  json args = valid_args();
  args.erase("selectedModpackId");
  EXPECT_FALSE(take_launch_args(args)->selected_modpack_id.has_value());
  args["selectedModpackId"] = "";
  EXPECT_EQ(take_launch_args(args)->selected_modpack_id, "");
}

// The base address is joined as given, so a trailing slash yields "//api". The id is
// percent-encoded, or the "&" in "x y&z" would start a second query parameter.
TEST(LaunchPipeline, ModpackAddressAndChangeCheck) {
  EXPECT_EQ(modpack_info_url("https://a", std::nullopt), "https://a/api/modpack/info");
  EXPECT_EQ(modpack_info_url("https://a/", std::string("")), "https://a//api/modpack/info?id=");
  EXPECT_EQ(modpack_info_url("https://a", std::string("x y&z")), "https://a/api/modpack/info?id=x%20y%26z");
  // White space around the first value does not count as a change, be it a line end or the wide
  // space U+3000.
  EXPECT_FALSE(modpack_changed("2026-12-01\n", "2026-12-01"));
  EXPECT_FALSE(modpack_changed(" \u3000", ""));
  EXPECT_TRUE(modpack_changed("", "2026-12-01"));
  EXPECT_TRUE(modpack_changed("2026-12-01", "2026-12-02"));
}

}  // namespace
}  // namespace vt
