#pragma once
// Shared pieces of the sign-in tests: a window host that records what the
// login asks of it, an App wired to the stand-in world with short time
// limits, and the leak check for the marker every stand-in token carries.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "auth/account_store.h"
#include "auth/login/auth_state.h"
#include "base/app.h"
#include "base/events.h"
#include "base/runtime.h"
#include "base/window_host.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace vt::login_test {

inline constexpr const char* kMarker = "VTSECRET";
// The profile id the stand-in services sign every test account in as.
inline constexpr const char* kUuid = "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718";

class FakeWindowHost : public WindowHost {
 public:
  Status create_window(WindowRequest request) override {
    std::lock_guard lock(mu_);
    if (!fail_with_.empty()) return err(fail_with_);
    requests_.push_back(std::move(request));
    return {};
  }
  void close_window(const std::string& label) override {
    std::lock_guard lock(mu_);
    closed_.push_back(label);
  }
  void run_on_main(std::function<void()> fn) override { fn(); }

  void fail_next_with(std::string text) {
    std::lock_guard lock(mu_);
    fail_with_ = std::move(text);
  }
  std::vector<WindowRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  WindowRequest last() const {
    std::lock_guard lock(mu_);
    return requests_.back();
  }
  std::vector<std::string> closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }

 private:
  mutable std::mutex mu_;
  std::string fail_with_;
  std::vector<WindowRequest> requests_;
  std::vector<std::string> closed_;
};

// An App of its own per test: its own accounts.json (under a fresh
// XDG_DATA_HOME), recorded events, a fake window host, short time limits.
struct TestApp {
  test::TempDir home;
  test::ScopedEnv data_home{"XDG_DATA_HOME", home.path().string()};
  RecordingEventSink sink;
  Runtime runtime{4};
  FakeWindowHost host;
  App app{sink, runtime, &host};
  std::shared_ptr<login::AuthState> auth = std::make_shared<login::AuthState>();

  TestApp() {
    auth->set_timeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)});
    app.manage(auth);
  }
  ~TestApp() { runtime.join(); }

  std::vector<json> events(const std::string& name) const { return sink.payloads_of(name); }

  // Waits until `count` events of that name arrived (or the limit passed).
  bool wait_for(const std::string& name, std::size_t count = 1,
                std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (sink.payloads_of(name).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string accounts_file() const {
    auto path = accounts_store_path();
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void seed(const std::vector<MinecraftAccount>& accounts, const std::string& active = "") {
    auto guard = lock_accounts();
    ASSERT_TRUE(guard) << guard.error();
    ASSERT_TRUE(save_accounts(app, accounts));
    if (!active.empty()) {
      ASSERT_TRUE(set_active_account_id(app, active));
    }
  }

  std::vector<MinecraftAccount> stored() {
    auto guard = lock_accounts();
    if (!guard) {
      ADD_FAILURE() << guard.error();
      return {};
    }
    auto list = load_accounts(app);
    return list ? *list : std::vector<MinecraftAccount>{};
  }
};

// One command as the page calls it, through the command table: the answer
// the page would see.
inline Result<ordered_json> call_command(App& app, const std::string& name, json args) {
  auto answer = std::make_shared<std::promise<Result<ordered_json>>>();
  auto future = answer->get_future();
  if (!handle_command(app, Call{name, std::move(args), [answer](Result<ordered_json> r) { answer->set_value(r); }}))
    return err(not_found_text(name));
  return future.get();
}

// The stand-in world with the services pointed at it.
inline test::World& signin_world() {
  static test::World& world = [](test::World& w) -> test::World& {
    w.point_core_services();
    return w;
  }(test::shared_world());
  return world;
}

inline MinecraftAccount ms_account(std::string uuid, std::optional<std::string> refresh,
                                   std::optional<std::string> mc_token) {
  MinecraftAccount a;
  a.uuid = std::move(uuid);
  a.name = "Stored";
  a.type = "microsoft";
  a.ms_refresh_token = std::move(refresh);
  a.mc_access_token = std::move(mc_token);
  return a;
}

// Requests in the world's log whose path ends with `suffix`.
inline std::vector<json> requests_to(const json& log, const std::string& suffix) {
  std::vector<json> out;
  for (const auto& r : log) {
    std::string path = r.at("path");
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(r);
  }
  return out;
}

// Fixture of every test that talks to the world: captures standard output
// and error, and after the test checks that no stand-in token reached the
// events, the captured output or the raw accounts.json.
class LoginWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world().reset();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string errs = ::testing::internal::GetCapturedStderr();
    stderr_text_ = errs;
    EXPECT_EQ(out.find(kMarker), std::string::npos) << "token on standard output";
    EXPECT_EQ(errs.find(kMarker), std::string::npos) << "token on standard error";
    for (const auto& e : t.sink.events())
      EXPECT_EQ(e.payload.dump().find(kMarker), std::string::npos) << "token in event " << e.name;
    EXPECT_EQ(t.accounts_file().find(kMarker), std::string::npos) << "token in accounts.json";
    if (check_stderr_) check_stderr_(errs);
    // Hand the captured text (gtest's own messages among it) back, tokens masked.
    std::cout << masked(out) << std::flush;
    std::cerr << masked(errs) << std::flush;
  }
  static std::string masked(std::string text) {
    for (auto pos = text.find(kMarker); pos != std::string::npos; pos = text.find(kMarker, pos))
      text.replace(pos, std::string(kMarker).size(), "<marker>");
    return text;
  }
  test::World& world() { return signin_world(); }
  // A check of the captured standard error, run at tear-down.
  void expect_stderr(std::function<void(const std::string&)> check) { check_stderr_ = std::move(check); }
  // Fails the test when an error text holds a token.
  static void expect_clean(const std::string& text) {
    EXPECT_EQ(text.find(kMarker), std::string::npos) << "token in error text";
  }

  TestApp t;
  std::string stderr_text_;
  std::function<void(const std::string&)> check_stderr_;
};

}  // namespace vt::login_test
