#pragma once
// A launcher with one offline account and a fresh data folder, for tests that
// drive `launch_minecraft` against the stand-in world.
#include <gtest/gtest.h>

#include "app/account_commands.h"
#include "app/launch_command.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace vt::test {

struct LaunchCommandTest : ::testing::Test {
  TempDir home;
  ScopedEnv xdg{"XDG_DATA_HOME", (home / "data").string()};
  World world;
  RecordingEventSink sink;
  Runtime runtime{2};
  App app{sink, runtime};

  void SetUp() override { ASSERT_TRUE(add_offline_account(app, "Steve").ok()); }

  // The least settings a launch takes, into `game_dir`.
  json args(const std::filesystem::path& game_dir) {
    return {{"apiBase", world.url("/server")},
            {"enabledOptionalMods", json::array()},
            {"mcSettings",
             {{"resolutionWidth", 1}, {"resolutionHeight", 1}, {"fullscreen", false}, {"autoConnect", false}}},
            {"javaSettings", {{"ramMin", 1}, {"ramMax", 1}, {"jvmArgs", ""}}},
            {"launcherSettings", {{"gameDirectory", game_dir.string()}}}};
  }
};

}  // namespace vt::test
