// Asset-stage benchmark: the launcher's asset stage beside one curl fetching
// the same objects in turn over one connection, both against the stand-in
// world with a fixed pause per request.
//
//   build/bench_assets [--objects 1000] [--delay-ms 20] [--runs 3]
//
// Prints every run, the medians, their ratio and how many connections each
// side opened. A measurement for a quiet machine, not a test.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/events.h"
#include "base/http_client.h"
#include "base/runtime.h"
#include "base/sha1.h"
#include "game/game_dirs.h"
#include "game/vanilla/vanilla_install.h"
#include "support/temp_dir.h"
#include "support/world.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int objects = 1000;
  int delay_ms = 20;
  int runs = 3;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (name == "--objects") o.objects = value;
    if (name == "--delay-ms") o.delay_ms = value;
    if (name == "--runs") o.runs = value;
  }
  return o;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Distinct client ports in the world's log: the connections opened.
std::size_t connections(vt::test::World& world) {
  std::set<int> ports;
  for (const auto& entry : world.log()) ports.insert(entry.value("peer_port", 0));
  return ports.size();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int run_curl(const fs::path& config) {
  std::vector<std::string> args = {"curl", "--silent", "--show-error", "--fail", "--config", config.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = parse(argc, argv);
  vt::test::TempDir tmp;
  const fs::path served = tmp / "served";

  // Objects of a few KiB, as most of the game's sounds and textures are.
  std::mt19937 gen(7);
  vt::json index = {{"objects", vt::json::object()}};
  std::vector<std::string> paths;
  for (int i = 0; i < opt.objects; ++i) {
    std::string data(512 + gen() % 8192, '\0');
    for (auto& c : data) c = static_cast<char>(gen());
    const std::string hash = vt::sha1_hex(data);
    const std::string rel = hash.substr(0, 2) + "/" + hash;
    fs::create_directories(served / hash.substr(0, 2));
    std::ofstream(served / rel, std::ios::binary) << data;
    index["objects"]["minecraft/bench/o" + std::to_string(i)] = {{"hash", hash}, {"size", data.size()}};
    paths.push_back(rel);
  }

  vt::test::World world(served);
  const std::string base = world.url("/static");
  const vt::json pause = {{"path_prefix", "/static/"}, {"delay_ms", opt.delay_ms}};

  // As the launch builds its one client.
  auto client =
      vt::http::Client::create({.user_agent = "Vantorine-Launcher/1.0", .stall_timeout = std::chrono::seconds(60)});
  if (!client) {
    std::fprintf(stderr, "bench: %s\n", client.error().c_str());
    return 1;
  }
  vt::RecordingEventSink events;
  vt::Runtime runtime{1};
  vt::App app{events, runtime};

  std::vector<double> curl_times, stage_times;
  std::size_t curl_conns = 0, stage_conns = 0;
  for (int run = 0; run < opt.runs; ++run) {
    // One curl, every object in turn: its connection is kept between them.
    const fs::path out = tmp / ("curl-" + std::to_string(run));
    const fs::path config = tmp / "curl.conf";
    {
      std::ofstream cfg(config);
      for (const auto& rel : paths)
        cfg << "url = \"" << base << "/" << rel << "\"\noutput = \"" << (out / rel).string() << "\"\ncreate-dirs\n";
    }
    world.reset();
    world.script(pause);
    auto start = Clock::now();
    const int rc = run_curl(config);
    curl_times.push_back(seconds_since(start));
    curl_conns = connections(world);
    if (rc != 0) {
      std::fprintf(stderr, "bench: curl failed (%d)\n", rc);
      return 1;
    }

    const vt::GameDirs dirs(tmp / ("root-" + std::to_string(run)));
    world.reset();
    world.script(pause);
    start = Clock::now();
    auto stage = vt::fetch_asset_objects(app, *client.value(), index, dirs, base);
    stage_times.push_back(seconds_since(start));
    stage_conns = connections(world);
    if (!stage) {
      std::fprintf(stderr, "bench: asset stage failed: %s\n", stage.error().c_str());
      return 1;
    }
    std::printf("run %d: curl %.2f s, asset stage %.2f s\n", run + 1, curl_times.back(), stage_times.back());
    std::fflush(stdout);
  }
  const double c = median(curl_times), s = median(stage_times);
  std::printf("%d objects, %d ms a request: curl %.2f s (%zu connection%s), asset stage %.2f s (%zu connection%s)\n",
              opt.objects, opt.delay_ms, c, curl_conns, curl_conns == 1 ? "" : "s", s, stage_conns,
              stage_conns == 1 ? "" : "s");
  std::printf("ratio %.3f\n", s / c);
  return 0;
}
