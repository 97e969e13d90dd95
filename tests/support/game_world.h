#pragma once
// The rig of the game tests: a temporary data root with the game's folders,
// an event sink, a runtime, the application handle, the launch's client and
// the shared stand-in world, reset and pointed at the core services.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/events.h"
#include "base/http_client.h"
#include "base/runtime.h"
#include "game/game_dirs.h"
#include "game/records/modpack_info.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace vt::test {

namespace fs = std::filesystem;

class GameWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world().reset();
    world().point_core_services();
    for (const auto& d : dirs.launch_folders()) fs::create_directories(d);
    auto c = http::Client::create({.user_agent = "Vantorine-Launcher/1.0"});
    ASSERT_TRUE(c.ok()) << c.error();
    client = std::move(c.value());
  }

  static test::World& world() { return test::shared_world(); }
  std::string api_base() const { return world().url("/server"); }

  ModpackInfoResponse description() {
    auto answer = client->send({.url = api_base() + "/api/modpack/info"});
    EXPECT_TRUE(answer.ok());
    auto parsed = parse_modpack_info_response(answer->body);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? parsed.value() : ModpackInfoResponse{};
  }

  // Paths the world was asked for since the last reset.
  std::vector<std::string> requested_paths() {
    std::vector<std::string> out;
    for (const auto& r : world().log()) out.push_back(r["path"].get<std::string>());
    return out;
  }
  // The same, the modpack description aside.
  std::vector<std::string> requested() {
    std::vector<std::string> out;
    for (auto& path : requested_paths())
      if (path != "/server/api/modpack/info") out.push_back(std::move(path));
    return out;
  }

  // "launch-status" texts since the last forget_statuses().
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    auto all = events.payloads_of("launch-status");
    for (std::size_t i = seen_; i < all.size(); ++i) out.push_back(all[i].get<std::string>());
    return out;
  }
  void forget_statuses() { seen_ = events.payloads_of("launch-status").size(); }

  // The temporary folder; the data root lies inside it, so a file that
  // escapes the root still lands where a test can look for it.
  TempDir tmp;
  fs::path root = tmp / "root";
  GameDirs dirs{root};
  RecordingEventSink events;
  Runtime runtime{1};
  App app{events, runtime};
  std::unique_ptr<http::Client> client;

 private:
  std::size_t seen_ = 0;
};

}  // namespace vt::test
