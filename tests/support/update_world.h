#pragma once
// The stand-in world's update feed with a key pair made for this run, and
// the signed update as the world serves it.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/http_client.h"
#include "support/signer.h"
#include "support/world.h"
#include "update/updater.h"

namespace vt::test {

inline const char* kFeedPath = "/server/api/update";

inline std::string fetch(const std::string& url) {
  auto client = http::Client::create();
  auto r = client.value()->send({.url = url});
  if (!r || r->status != 200) throw std::runtime_error("could not fetch " + url);
  return r->body;
}

struct UpdateWorld {
  test::World& world = test::shared_world();
  Signer key;

  void reset(const std::string& feed) {
    world.reset();
    world.set_state({{"update_feed", feed}});
  }
  std::string setup_zip() { return fetch(world.url(std::string(kFeedPath) + "/files/setup.zip")); }
  // Signs the served update and lets the feed hand out that signature.
  void sign_update(const SignOptions& options = {}) {
    world.set_state({{"update_signature", key.sign(setup_zip(), options)}});
  }
  void hand_out(const std::string& signature) { world.set_state({{"update_signature", signature}}); }

  update::UpdaterSettings settings() const {
    update::UpdaterSettings s;
    s.endpoint = world.url(std::string(kFeedPath) + "?version={{current_version}}&target={{target}}&arch={{arch}}");
    s.public_key = key.public_key();
    s.current_version = "0.1.8";
    s.install.launcher_args = {"--from-test"};
    return s;
  }

  json installer_runs() { return world.set_state(json::object()).value("installer_runs", json::array()); }

  // The stand-in installer reports itself a moment after it was started.
  json wait_for_installer_runs(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    auto until = std::chrono::steady_clock::now() + limit;
    json runs = installer_runs();
    while (runs.size() < n && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      runs = installer_runs();
    }
    return runs;
  }
};

inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

}  // namespace vt::test
