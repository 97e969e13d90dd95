#pragma once
// Test helper: runs the stand-in world (tests/world/world.py) on a free
// loopback port for the lifetime of one object.
//
//   vt::test::World world;                     // or vt::test::shared_world()
//   world.set_env("MOJANG_META", "/mojang/meta");  // VANTORINE_MOJANG_META_URL
//   world.point_core_services();               // every VANTORINE_*_URL at once
//   world.script({{"path", "/mojang/meta/x.json"}, {"status", 500}, {"times", 1}});
//   ... run the code under test ...
//   vt::json log = world.log();                // requests seen, header names lower-case
//
// The world is stopped (and the environment restored) on destruction.
#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"

extern char** environ;

namespace vt::test {

class World {
 public:
  // fixtures: a folder served at /static/ (may be set later with set_fixtures);
  // port 0 picks a free one.
  explicit World(const std::filesystem::path& fixtures = {}, int port = 0) {
    // A proxy set for the machine must not take loopback requests away.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
      const char* old = std::getenv(name);
      std::string value = old && *old ? std::string(old) + ",127.0.0.1,localhost" : "127.0.0.1,localhost";
      setenv(name, value.c_str(), 1);
    }
    std::string script = std::string(VT_SOURCE_DIR) + "/tests/world/world.py";
    std::vector<std::string> args = {python(), script, "--port", std::to_string(port), "--exit-with-parent"};
    if (!fixtures.empty()) {
      args.push_back("--fixtures");
      args.push_back(fixtures.string());
    }
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("world: pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      throw std::runtime_error("world: cannot start " + args[0]);
    }
    // The first line is WORLD_URL=...; nothing else is written to stdout.
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    const std::string key = "WORLD_URL=";
    if (line.rfind(key, 0) != 0) {
      stop();
      throw std::runtime_error("world: did not start (got '" + line + "')");
    }
    url_ = line.substr(key.size());
  }

  ~World() {
    for (auto& [name, old] : saved_env_) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    stop();
  }

  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // "http://127.0.0.1:PORT", or that followed by a prefix such as "/mojang/meta".
  std::string url(const std::string& prefix = "") const { return url_ + prefix; }

  // Forgets scripts, state and the request log.
  void reset() { control("POST", "/_control/reset", "{}"); }

  // Adds one scripted fault (an object) or several (an array); see README.md.
  void script(const json& fault) { control("POST", "/_control/script", fault.dump()); }

  // Every request seen since the last reset, oldest first.
  json log() { return parse(control("GET", "/_control/log", "")); }

  // Merges values into the state the service modules share; answers the whole state.
  json set_state(const json& values) { return parse(control("POST", "/_control/state", values.dump())); }

  void set_fixtures(const std::filesystem::path& dir) {
    control("POST", "/_control/fixtures", json{{"dir", dir.string()}}.dump());
  }

  // Points VANTORINE_<service>_URL at this world (restored on destruction).
  void set_env(const std::string& service, const std::string& prefix) {
    std::string name = "VANTORINE_" + service + "_URL";
    if (!saved_env_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), url(prefix).c_str(), 1);
  }

  // Points every core service at this world, as the world's own map says.
  void point_core_services() {
    std::string script = std::string(VT_SOURCE_DIR) + "/tests/world/world.py";
    std::string command = python() + " '" + script + "' --service-map";
    FILE* out = popen(command.c_str(), "r");
    if (!out) throw std::runtime_error("world: cannot read the service map");
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
      std::string entry(line);
      while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
      auto eq = entry.find('=');
      if (eq != std::string::npos) set_env(entry.substr(0, eq), entry.substr(eq + 1));
    }
    if (pclose(out) != 0) throw std::runtime_error("world: the service map failed");
  }

 private:
  static std::string python() {
    if (const char* p = std::getenv("VT_PYTHON"); p && *p) return p;
    if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    return "python3";
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  static json parse(const std::string& text) {
    auto v = json::parse(text, nullptr, false);
    if (v.is_discarded()) throw std::runtime_error("world: control answer is not JSON");
    return v;
  }

  static size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
  }

  std::string control(const char* method, const std::string& path, const std::string& body) {
    CURL* h = curl_easy_init();
    if (!h) throw std::runtime_error("world: curl_easy_init failed");
    std::string out;
    std::string address = url_ + path;
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    if (std::string(method) == "POST") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &World::collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK || status != 200)
      throw std::runtime_error("world: control " + path + " failed: " + curl_easy_strerror(rc) + " " + out);
    return out;
  }

  pid_t pid_ = -1;
  std::string url_;
  std::map<std::string, std::optional<std::string>> saved_env_;
};

// One world for the whole test binary, started on first use; call reset()
// in each test's set-up.
inline World& shared_world() {
  static World world;
  return world;
}

}  // namespace vt::test
