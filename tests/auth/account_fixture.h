#pragma once
// A launcher folder of its own per test (XDG_DATA_HOME), and a way to start
// "the next process": a new App opens the store file afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "auth/account_store.h"
#include "base/app.h"
#include "base/events.h"
#include "base/runtime.h"
#include "support/temp_dir.h"

namespace vt::test {

class AccountStoreTest : public ::testing::Test {
 protected:
  AccountStoreTest() : xdg_("XDG_DATA_HOME", roaming_.path().string()) { restart(); }

  // A fresh application: the store file is read again at its first use.
  App& restart() {
    app_.reset();
    runtime_ = std::make_unique<Runtime>(8);
    app_ = std::make_unique<App>(sink_, *runtime_);
    return *app_;
  }
  App& app() { return *app_; }
  Runtime& runtime() { return *runtime_; }
  // No application and no worker threads: a fork() from here copies no lock
  // another thread holds (the child would hang on it, as it does under ASan).
  void shut_down() {
    app_.reset();
    runtime_.reset();
  }

  std::filesystem::path dir() const { return roaming_.path() / "net.hollowfen.vantorine" / ".vantorine"; }
  std::filesystem::path file() const { return dir() / "accounts.json"; }

  void write_raw(const std::string& text) {
    std::filesystem::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string read_raw() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  json read_json() const { return json::parse(read_raw()); }

  std::vector<std::filesystem::path> kept_aside() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir(), ec))
      if (e.path().filename().string().starts_with("accounts.json.bad-")) out.push_back(e.path());
    return out;
  }

  std::vector<MinecraftAccount> load() {
    auto r = load_accounts(app());
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : std::vector<MinecraftAccount>{};
  }
  std::optional<std::string> active_id() {
    auto r = get_active_account_id(app());
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : std::nullopt;
  }

  static MinecraftAccount account(std::string uuid, std::string name, std::string type = "offline") {
    MinecraftAccount a;
    a.uuid = std::move(uuid);
    a.name = std::move(name);
    a.type = std::move(type);
    return a;
  }

 private:
  TempDir roaming_;
  ScopedEnv xdg_;
  RecordingEventSink sink_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<App> app_;
};

}  // namespace vt::test
