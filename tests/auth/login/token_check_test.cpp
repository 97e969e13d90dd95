// The session check before an account is used, and refresh_account.
#include <gtest/gtest.h>

#include "auth/login/token_check.h"
#include "login_support.h"

namespace vt::login {
namespace {

using login_test::kUuid;
using login_test::LoginWorldTest;
using login_test::ms_account;
using login_test::requests_to;

// Tokens are told apart by whether the world accepts them: a test that needs an accepted Minecraft
// token registers it, and one left out is refused.
const char* kSeedRefresh = "VTSECRET-seed-refresh-0101";
const char* kStaleMc = "VTSECRET-stale-mc-0101";
const char* kLiveMc = "VTSECRET-live-mc-0101";

class SessionCheck : public LoginWorldTest {
 protected:
  // Lists the request paths in log order, so a test can compare a whole exchange and not just its
  // parts.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : world().log()) out.push_back(r.at("path"));
    return out;
  }
  // A full renewal in its fixed order: the Microsoft token, the two Xbox steps, the Minecraft
  // login and finally the profile.
  const std::vector<std::string> kRenewal{"/ms-login/oauth20_token.srf", "/xbox/user/authenticate",
                                          "/xbox/xsts/authorize", "/mc-services/authentication/login_with_xbox",
                                          "/mc-services/minecraft/profile"};
};

TEST_F(SessionCheck, LetsOfflineAccountsAndAcceptedTokensThroughUntouched) {
  MinecraftAccount offline;
  offline.uuid = "a1b2";
  offline.name = "Offline";
  offline.type = "offline";
  auto live = ms_account(kUuid, kSeedRefresh, std::string(kLiveMc));
  world().set_state({{"signin_mc_tokens", {kLiveMc}}});

  auto a = ensure_valid_session(offline, t.app);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, offline);
  // An offline account comes back without any request, not even a profile check.
  EXPECT_TRUE(world().log().empty());

  auto b = ensure_valid_session(live, t.app);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*b, live);
  // One profile request is the whole check; an accepted token starts no renewal.
  EXPECT_EQ(paths(), std::vector<std::string>{"/mc-services/minecraft/profile"});
  EXPECT_EQ(world().log()[0].at("headers").at("authorization"), std::string("Bearer ") + kLiveMc);
  EXPECT_EQ(t.accounts_file(), "") << "nothing is written";
}

TEST_F(SessionCheck, ARefusedTokenIsRenewedAndReplacedInPlace) {
  auto first = ms_account("first", std::nullopt, std::nullopt);
  auto self = ms_account(kUuid, kSeedRefresh, std::string(kStaleMc));
  auto last = ms_account("last", std::nullopt, std::nullopt);
  // Another account is the active one, so the renewed account has to be found by its own id and
  // not through the active id.
  t.seed({first, self, last}, "first");

  auto renewed = ensure_valid_session(self, t.app);
  ASSERT_TRUE(renewed) << renewed.error();
  auto seen = paths();
  // The lines below take the first element and a range that starts after it, which an empty list
  // does not have.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "/mc-services/minecraft/profile");
  // After the refused profile check comes one complete renewal, which ends with a second profile
  // request.
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()), kRenewal);
  EXPECT_EQ(renewed->name, "Tester");
  EXPECT_NE(renewed->mc_access_token, std::optional<std::string>(kStaleMc));
  EXPECT_NE(renewed->ms_refresh_token, std::optional<std::string>(kSeedRefresh)) << "the grant's new one";

  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].uuid, "first");
  // The renewed account keeps its index 1 between its neighbours; it is not moved to the end.
  EXPECT_EQ(stored[1], *renewed);
  EXPECT_EQ(stored[2].uuid, "last");
}

TEST_F(SessionCheck, WithoutAMinecraftTokenRenewsAtOnceAndKeepsTheOldRefreshToken) {
  // The token answer now comes without a new refresh token. The old one has to be kept, or the
  // account could not be renewed again.
  world().set_state({{"signin_no_refresh_token", true}});
  auto self = ms_account(kUuid, kSeedRefresh, std::nullopt);
  t.seed({self}, kUuid);
  auto renewed = ensure_valid_session(self, t.app);
  ASSERT_TRUE(renewed) << renewed.error();
  // Without a token there is nothing to check, so the only profile request is the one that ends
  // the renewal.
  EXPECT_EQ(paths(), kRenewal);
  EXPECT_EQ(renewed->ms_refresh_token, std::optional<std::string>(kSeedRefresh));
  EXPECT_EQ(t.stored().at(0).ms_refresh_token, std::optional<std::string>(kSeedRefresh));
}

// An account that cannot be given a valid session, with the text for the player and the detail
// that goes to standard error.
struct SessionFailure {
  const char* what;
  MinecraftAccount account;
  // A null state or script leaves the world as it is.
  json state;
  json script;
  std::string text;
  std::string stderr_line;  // empty: nothing on standard error
  // Failures name the case, not its bytes.
  friend void PrintTo(const SessionFailure& c, std::ostream* os) { *os << c.what; }
};

class SessionFailureTest : public SessionCheck, public ::testing::WithParamInterface<SessionFailure> {};

TEST_P(SessionFailureTest, SendsThePlayerBackToTheSettings) {
  const auto& c = GetParam();
  t.seed({c.account}, c.account.uuid);
  // Taken after seeding, so the later comparison shows that a failed renewal leaves the stored
  // file as it was, down to the byte.
  std::string before = t.accounts_file();
  if (!c.state.is_null()) world().set_state(c.state);
  if (!c.script.is_null()) world().script(c.script);
  auto r = ensure_valid_session(c.account, t.app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), c.text);
  EXPECT_EQ(t.accounts_file(), before);
  std::string line = c.stderr_line;
  // The lambda holds its own copy of the line, so it stays valid even if it is run after this body
  // has returned.
  expect_stderr([line](const std::string& errs) {
    if (line.empty())
      EXPECT_EQ(errs, "");
    else
      EXPECT_EQ(errs, line + "\n");
  });
}

// An account without tokens and with a type of the caller's choice, for types that only resemble
// "offline".
MinecraftAccount named_type(std::string type) {
  auto a = ms_account("t-1", std::nullopt, std::nullopt);
  a.type = std::move(type);
  return a;
}

// The type is compared exactly: "Offline" and "offline " do not pass as offline and fail for lack
// of tokens. When a renewal is tried and fails, the player gets a general text, while the
// service's answer appears only on standard error. Without a refresh token nothing is tried, so
// nothing is printed.
INSTANTIATE_TEST_SUITE_P(
    Texts, SessionFailureTest,
    ::testing::Values(
        SessionFailure{"no_refresh_token", ms_account(kUuid, std::nullopt, std::string(kStaleMc)), nullptr, nullptr,
                       std::string(kNoValidSession)},
        SessionFailure{"offline_in_capitals", named_type("Offline"), nullptr, nullptr, std::string(kNoValidSession)},
        SessionFailure{"offline_with_space", named_type("offline "), nullptr, nullptr, std::string(kNoValidSession)},
        SessionFailure{"grant_refused",
                       ms_account(kUuid, std::string(kSeedRefresh), std::nullopt),
                       {{"signin_refused_refresh", {kSeedRefresh}}},
                       nullptr,
                       std::string(kSessionExpired),
                       R"(Background MS refresh failed: Token refresh failed (400 Bad Request): )"
                       R"({"error": "invalid_grant", "error_description": "The refresh token has expired."})"},
        SessionFailure{"chain_failed",
                       ms_account(kUuid, std::string(kSeedRefresh), std::nullopt),
                       nullptr,
                       {{"path", "/xbox/xsts/authorize"}, {"status", 500}, {"body", "down"}},
                       std::string(kXboxRenewFailed),
                       "Background Xbox/MC auth failed: XSTS auth failed: down"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SessionCheck, AProfileCheckWithoutAnswerFailsWithoutRenewal) {
  auto self = ms_account(kUuid, kSeedRefresh, std::string(kStaleMc));
  // The delay outlasts the client's wait, so the check ends without an answer.
  world().script({{"path", "/mc-services/minecraft/profile"}, {"delay_ms", 4000}});
  auto r = ensure_valid_session(self, t.app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("error sending request: ", 0), 0u) << r.error();
  // No answer is not a refusal: the token may still be good, so the refresh token is not spent.
  EXPECT_TRUE(requests_to(world().log(), "/oauth20_token.srf").empty());
}

class RefreshAccount : public SessionCheck {};

TEST_F(RefreshAccount, RenewsTheStoredAccountAndAnswersItsInfo) {
  auto self = ms_account(kUuid, kSeedRefresh, std::string(kStaleMc));
  auto other = ms_account("other", std::string("VTSECRET-other-refresh-01"), std::nullopt);
  t.seed({other, self}, kUuid);
  world().set_state({{"signin_mc_tokens", {kStaleMc}}});  // an accepted token is renewed all the same

  auto info = refresh_account(t.app, kUuid);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(paths(), kRenewal);
  EXPECT_EQ(info->uuid, kUuid);
  EXPECT_EQ(info->name, "Tester");
  EXPECT_EQ(info->active_cape_id, std::optional<std::string>("cape-2"));
  // The stored active id is this account's, which is what the answer reports.
  EXPECT_TRUE(info->is_active);
  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].name, "Tester");

  {
    // The inner block releases the lock before refresh_account runs again and stores its result.
    auto guard = lock_accounts();
    ASSERT_TRUE(guard) << guard.error();
    ASSERT_TRUE(set_active_account_id(t.app, "other"));
  }
  auto not_active = refresh_account(t.app, kUuid);
  ASSERT_TRUE(not_active) << not_active.error();
  // The same account is renewed once more, but the flag follows the active id as it is now.
  EXPECT_FALSE(not_active->is_active);
}

TEST_F(RefreshAccount, RefusesUnknownAndOfflineAccountsWithoutARequest) {
  MinecraftAccount offline;
  offline.uuid = "0123456789abcdef0123456789abcdef";
  offline.name = "Off";
  offline.type = "offline";
  t.seed({offline}, offline.uuid);
  // The second id is the stored one in capitals, so ids are matched by exact case. The offline
  // account is found but has no refresh token to renew with.
  struct {
    std::string uuid;
    std::string text;
  } cases[] = {{"nobody", "Account not found."},
               {"0123456789ABCDEF0123456789ABCDEF", "Account not found."},
               {offline.uuid, "No refresh token available. Please login again."}};
  for (const auto& c : cases) {
    auto r = refresh_account(t.app, c.uuid);
    ASSERT_FALSE(r) << c.uuid;
    EXPECT_EQ(r.error(), c.text) << c.uuid;
  }
  EXPECT_TRUE(world().log().empty());
}

TEST_F(RefreshAccount, AnAccountRemovedMeanwhileIsNotStoredBackButStillAnswered) {
  auto self = ms_account(kUuid, kSeedRefresh, std::nullopt);
  auto other = ms_account("other", std::nullopt, std::nullopt);
  t.seed({other, self}, "other");
  // Holds the first token answer back for 600 ms. The removal starts after 200 ms and so falls
  // into the middle of the renewal.
  world().script({{"path", "/ms-login/oauth20_token.srf"}, {"delay_ms", 600}, {"times", 1}});
  std::thread remover([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto guard = lock_accounts();
    // A failed assertion here leaves only the lambda, not the test.
    ASSERT_TRUE(guard) << guard.error();
    auto list = load_accounts(t.app);
    remove_accounts_with_uuid(*list, kUuid);
    (void)save_accounts(t.app, *list);
  });
  auto info = refresh_account(t.app, kUuid);
  // Joined before any assertion that could leave the test early, because destroying a thread that
  // is still joinable ends the program.
  remover.join();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->name, "Tester");
  EXPECT_FALSE(info->is_active);
  auto stored = t.stored();
  // The renewal looks for the account again when it stores, and must not add it back once it is
  // gone.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].uuid, "other");
}

}  // namespace
}  // namespace vt::login
