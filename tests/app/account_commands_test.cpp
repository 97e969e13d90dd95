/*
 * Checks the account commands against a store on disk: what they answer, what they write, and
 * which account is active after each change. Most tests call the command functions directly, while
 * the later ones use the cmd_ bodies that take JSON arguments. Helpers unwrap results and reduce a
 * listing to id and active flag, so a whole state can be compared at once. Several tests call
 * restart() and list again to see that the state survives it.
 */
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <set>

#include "app/account_commands.h"
#include "auth/account_fixture.h"

namespace vt::test {
namespace {

class AccountCommandsTest : public AccountStoreTest {
 protected:
  // A failed result is recorded and becomes a null value, so the test carries on instead of
  // reading a missing value.
  ordered_json ok(Result<ordered_json> r) {
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : ordered_json();
  }
  std::string add(const std::string& name) { return ok(add_offline_account(app(), name))["uuid"]; }
  // Keeps the order of the answer, so comparisons with this list also check the order of the
  // accounts.
  std::vector<std::pair<std::string, bool>> listed() {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& info : ok(get_accounts(app()))) out.emplace_back(info["uuid"], info["isActive"]);
    return out;
  }
};

TEST_F(AccountCommandsTest, AnEmptyStoreListsNothingAndFindsNothing) {
  EXPECT_EQ(ok(get_accounts(app())), ordered_json::array());
  EXPECT_EQ(set_active_account(app(), "u1").error(), "Account not found.");
  // Must come before the removal: listing and a failed activation create no file, but removing an
  // unknown account writes an empty store.
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(ok(remove_account(app(), "u1")), nullptr);
  EXPECT_EQ(read_raw(), "{\n  \"accounts\": []\n}");
}

TEST_F(AccountCommandsTest, TheFirstOfflineAccountIsStoredActiveWithoutTokens) {
  ordered_json info = ok(add_offline_account(app(), " Steve "));
  std::vector<std::string> keys;
  // ordered_json keeps insertion order, so this compares the order of the keys as well as their
  // names.
  for (const auto& [k, v] : info.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"uuid", "name", "type", "skinUrl", "skinModel", "capeUrl", "capes",
                                            "activeCapeId", "isActive"}));
  EXPECT_EQ(info["name"], " Steve ");
  EXPECT_EQ(info["type"], "offline");
  EXPECT_EQ(info["isActive"], true);
  EXPECT_EQ(info["capes"], ordered_json::array());
  for (const char* k : {"skinUrl", "skinModel", "capeUrl", "activeCapeId"}) EXPECT_TRUE(info[k].is_null()) << k;

  std::string raw = read_raw();
  // The expected opening is exactly 18 characters long, counting both line breaks, and pins the
  // two-space indentation.
  EXPECT_EQ(raw.substr(0, 18), "{\n  \"accounts\": [\n");
  // Searches the raw file, so even a token key with a null value would fail here.
  EXPECT_EQ(raw.find("token"), std::string::npos);
  restart();
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, bool>>{{info["uuid"], true}}));
}

TEST_F(AccountCommandsTest, OfflineUuidsAreRandomVersionFourWithoutDashes) {
  // The parts add up to 32 hex digits, 12 + 1 + 3 + 1 + 15. The fixed 4 is the version, and the
  // digit from 8 to b carries the variant bits.
  const std::regex shape("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    std::string u = new_offline_uuid();
    ASSERT_TRUE(std::regex_match(u, shape)) << u;
    seen.insert(u);
  }
  // The set drops duplicates, so a single repeated id would make it smaller than 500.
  EXPECT_EQ(seen.size(), 500u);
  // The same name twice must give two ids, so the id cannot be derived from the name.
  EXPECT_NE(add("Steve"), add("Steve"));
}

TEST_F(AccountCommandsTest, ActiveAccountFollowsAddsAndRemovals) {
  std::string a = add("A");
  std::string b = add("B");
  std::string c = add("C");
  using L = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(listed(), (L{{a, true}, {b, false}, {c, false}})) << "added later stays inactive";

  EXPECT_EQ(ok(remove_account(app(), b)), nullptr);
  EXPECT_EQ(listed(), (L{{a, true}, {c, false}})) << "removing another keeps the active one";
  // Removing an unknown id counts as success, whereas activating one is an error.
  EXPECT_EQ(ok(remove_account(app(), "no-such-uuid")), nullptr);
  EXPECT_EQ(ok(remove_account(app(), a)), nullptr);
  EXPECT_EQ(listed(), (L{{c, true}})) << "the first remaining becomes active";

  EXPECT_EQ(ok(remove_account(app(), c)), nullptr);
  EXPECT_EQ(listed(), L{});
  EXPECT_EQ(read_json()["active_account"], c) << "the last one's id stays";
  // The file still names the removed account as active, yet an account added to an empty list
  // takes over. The next test covers the same stale id with another account stored.
  std::string d = add("D");
  EXPECT_EQ(listed(), (L{{d, true}}));
}

// With an account already stored, adding another does not repair an active id that matches nobody,
// so both stay inactive.
TEST_F(AccountCommandsTest, AStaleActiveIdStaysWhenOthersAreStored) {
  ASSERT_TRUE(save_accounts(app(), {account("x", "X")}).ok());
  ASSERT_TRUE(set_active_account_id(app(), "gone").ok());
  std::string n = add("N");
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, bool>>{{"x", false}, {n, false}}));
  EXPECT_EQ(active_id(), "gone");
}

// Accounts are matched by id and not by position, so both "d" entries are marked and both go. The
// active id goes with them, and "e" takes over.
TEST_F(AccountCommandsTest, SameUuidTwiceIsMarkedAndRemovedTogether) {
  ASSERT_TRUE(save_accounts(app(), {account("d", "1"), account("e", "2"), account("d", "3")}).ok());
  ASSERT_TRUE(ok(set_active_account(app(), "d")).is_null());
  using L = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(listed(), (L{{"d", true}, {"e", false}, {"d", true}}));
  ok(remove_account(app(), "d"));
  EXPECT_EQ(listed(), (L{{"e", true}}));
}

TEST_F(AccountCommandsTest, SetActiveComparesExactly) {
  ASSERT_TRUE(save_accounts(app(), {account("0a1b2c3d4e5f4a1b8c2d3e4f5a6b7c8d", "A"), account("b", "B")}).ok());
  ASSERT_TRUE(set_active_account_id(app(), "b").ok());
  // Upper case, the dashed form and an empty text must all miss; the check after the loop shows
  // that a failed call leaves the active id alone.
  for (const char* wrong : {"0A1B2C3D4E5F4A1B8C2D3E4F5A6B7C8D", "0a1b2c3d-4e5f-4a1b-8c2d-3e4f5a6b7c8d", ""}) {
    EXPECT_EQ(set_active_account(app(), wrong).error(), "Account not found.") << wrong;
  }
  EXPECT_EQ(active_id(), "b");
  ok(set_active_account(app(), "0a1b2c3d4e5f4a1b8c2d3e4f5a6b7c8d"));
  EXPECT_EQ(active_id(), "0a1b2c3d4e5f4a1b8c2d3e4f5a6b7c8d");
}

TEST_F(AccountCommandsTest, AnswersNeverCarryTokens) {
  MinecraftAccount ms = account("m", "Ms", "microsoft");
  // Both token values contain "secret", so one search finds either of them.
  ms.ms_refresh_token = "refresh-secret-6";
  ms.mc_access_token = "access-secret-7";
  ASSERT_TRUE(store_signed_in_account(app(), ms).ok());
  std::string answer = ok(get_accounts(app())).dump();
  EXPECT_EQ(answer.find("secret"), std::string::npos) << answer;
  // Leaving out the first letter catches "token" and "Token" alike, whichever style a key uses.
  EXPECT_EQ(answer.find("oken"), std::string::npos) << answer;
}

TEST_F(AccountCommandsTest, EveryCommandFailsWithoutARoamingFolder) {
  // Both variables have to be unset, because HOME is the usual fallback when XDG_DATA_HOME is
  // missing.
  ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt), no_home("HOME", std::nullopt);
  restart();
  for (const auto& e : {get_accounts(app()).error(), set_active_account(app(), "u1").error(),
                        remove_account(app(), "u1").error(), add_offline_account(app(), "A").error()})
    EXPECT_EQ(e, "Failed to open store");
}

TEST_F(AccountCommandsTest, TableBodiesTakeTheirArgumentsByName) {
  struct Case {
    // The command bodies in the cases share one signature, so the type of any of them fits the
    // field.
    decltype(&cmd_remove_account) body;
    json args;
    std::string error;
  };
  // Covers a missing key, a null, a wrong type and a key in the wrong case. Keys are compared
  // exactly, so "Name" is reported as a missing "name".
  const std::vector<Case> cases = {
      {cmd_set_active_account, json::object(),
       "invalid args `uuid` for command `set_active_account`: command set_active_account missing required key uuid"},
      {cmd_remove_account,
       {{"uuid", nullptr}},
       "invalid args `uuid` for command `remove_account`: invalid type: null, expected a string"},
      {cmd_add_offline_account,
       {{"name", 5}},
       "invalid args `name` for command `add_offline_account`: invalid type: integer `5`, expected a string"},
      {cmd_add_offline_account,
       {{"Name", "x"}},
       "invalid args `name` for command `add_offline_account`: command add_offline_account missing required key name"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.body(app(), c.args).error(), c.error);
  EXPECT_FALSE(std::filesystem::exists(dir())) << "a refused call touches nothing";

  auto added = cmd_add_offline_account(app(), {{"name", "Alex"}});
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(added->at("name"), "Alex");
  EXPECT_EQ(cmd_get_accounts(app(), json::object())->size(), 1u);
}

TEST_F(AccountCommandsTest, ConcurrentAddsAndRemovalsEndConsistent) {
  constexpr int kN = 24;
  std::vector<std::string> old;
  for (int i = 0; i < kN; ++i) old.push_back(add("old" + std::to_string(i)));

  std::vector<std::future<Result<json>>> calls;
  for (int i = 0; i < kN; ++i) {
    for (json args : {json{{"name", "new" + std::to_string(i)}}, json{{"uuid", old[i]}}}) {
      auto p = std::make_shared<std::promise<Result<json>>>();
      calls.push_back(p->get_future());
      // The argument key tells the two kinds of call apart: "name" adds and "uuid" removes.
      bool adding = args.contains("name");
      // args is copied and the promise shared, because the task may run after this loop round has
      // ended.
      runtime().spawn([this, p, adding, args] {
        p->set_value(adding ? cmd_add_offline_account(app(), args) : cmd_remove_account(app(), args));
      });
      auto q = std::make_shared<std::promise<Result<json>>>();
      calls.push_back(q->get_future());
      runtime().spawn([this, q] { q->set_value(cmd_get_accounts(app(), json::object())); });
    }
  }
  // Waits for all 96 calls: 24 rounds, each with an add and a removal and a listing beside both.
  // No call activates an account here, so no error is acceptable.
  for (auto& f : calls) ASSERT_TRUE(f.get().ok());

  auto check = [&] {
    auto infos = ok(get_accounts(app()));
    std::set<std::string> names;
    int active = 0;
    for (const auto& i : infos) {
      names.insert(i["name"].get<std::string>());
      active += i["isActive"].get<bool>();
    }
    EXPECT_EQ(infos.size(), std::size_t(kN));
    EXPECT_EQ(names.size(), std::size_t(kN));
    for (const auto& n : names) EXPECT_TRUE(n.starts_with("new")) << n;
    EXPECT_EQ(active, 1);
  };
  check();
  // The same check on both sides of the restart shows that the stored state agrees with the one
  // seen before it.
  restart();
  check();
}

}  // namespace
}  // namespace vt::test
