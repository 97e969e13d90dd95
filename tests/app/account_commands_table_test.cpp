/*
 * Sends overlapping add, remove, list and activate calls through the command table and checks the
 * accounts that remain. The old accounts are added one after another first, so their ids are known
 * before the concurrent part starts. All futures are awaited before the final listing, which makes
 * its result independent of the order in which the calls ran.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "app/command_table.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

// The account commands reached by name, many at once, as the page does.
TEST(AccountCommandsThroughTheTable, ConcurrentAddsAndRemovalsEndConsistent) {
  // The data folder is redirected before the App is built and, being declared earlier, is restored
  // and removed only after the App is gone.
  test::TempDir roaming;
  test::ScopedEnv xdg("XDG_DATA_HOME", roaming.path().string());
  RecordingEventSink sink;
  Runtime runtime{8};
  App app{sink, runtime};
  auto call = [&](const std::string& name, json args) {
    auto promise = std::make_shared<std::promise<Result<json>>>();
    auto future = promise->get_future();
    EXPECT_TRUE(
        handle_command(app, Call{name, std::move(args), [promise](Result<json> r) { promise->set_value(r); }}))
        << name;
    return future;
  };

  constexpr int kN = 16;
  std::vector<std::string> old;
  for (int i = 0; i < kN; ++i) {
    auto added = call("add_offline_account", {{"name", "old" + std::to_string(i)}}).get();
    ASSERT_TRUE(added.ok()) << added.error();
    old.push_back(added->at("uuid"));
  }
  std::vector<std::future<Result<json>>> pending;
  for (int i = 0; i < kN; ++i) {
    pending.push_back(call("add_offline_account", {{"name", "new" + std::to_string(i)}}));
    pending.push_back(call("remove_account", {{"uuid", old[i]}}));
    pending.push_back(call("get_accounts", json::object()));
    // Activates the account that the next round removes, wrapping from 15 to 0. It may already be
    // gone, which is why "Account not found." is accepted below.
    pending.push_back(call("set_active_account", {{"uuid", old[(i + 1) % kN]}}));
  }
  for (auto& f : pending) {
    auto r = f.get();
    EXPECT_TRUE(r.ok() || r.error() == "Account not found.") << r.error();
  }

  auto listed = call("get_accounts", json::object()).get();
  ASSERT_TRUE(listed.ok());
  std::set<std::string> names;
  int active = 0;
  for (const auto& info : *listed) {
    names.insert(info.at("name").get<std::string>());
    active += info.at("isActive").get<bool>();
  }
  // Sixteen removed and sixteen added leave sixteen; a lost update would change the count or leave
  // an "old" name.
  EXPECT_EQ(listed->size(), std::size_t(kN));
  EXPECT_EQ(names.size(), std::size_t(kN));
  for (const auto& n : names) EXPECT_TRUE(n.starts_with("new")) << n;
  EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace vt
