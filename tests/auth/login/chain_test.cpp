// The whole sign-in against the stand-in services: the login through the
// window's redirect, the requests it sends, and every failure text of the
// grants and the Xbox Live, XSTS and Minecraft chain.
#include <gtest/gtest.h>

#include <regex>

#include "auth/login/login_window.h"
#include "auth/login/ms_oauth.h"
#include "auth/login/skin_cape.h"
#include "auth/login/token_check.h"
#include "base/http_client.h"
#include "base/url_encoding.h"
#include "login_support.h"

namespace vt::login {
namespace {

using login_test::call_command;
using login_test::kUuid;
using login_test::LoginWorldTest;
using login_test::ms_account;
using login_test::requests_to;

// The redirect address the stand-in authorize page sends the window on to.
std::string follow_authorize_page(const std::string& authorize_url) {
  // Fetches the page as the window would and answers its first href, or an empty string when the
  // request fails, the status is not 200 or no link is found. run_login checks for the empty
  // string.
  auto client = http::Client::create();
  auto page = (*client)->send(http::Request{"GET", authorize_url, {}, "", {}});
  if (!page || page->status != 200) return {};
  std::smatch m;
  if (!std::regex_search(page->body, m, std::regex("href=\"([^\"]+)\""))) return {};
  // The link is taken from HTML, where the & between query parameters is written &amp;. Without
  // this step, a=1&amp;b=2 would be sent on as it stands and the second parameter would be named
  // amp;b.
  return std::regex_replace(m[1].str(), std::regex("&amp;"), "&");
}

// Adds one complete login to the shared fixture, so that the success tests and the grant failures
// go through the same window steps.
class Login : public LoginWorldTest {
 protected:
  // Runs one login through the fake window; answers its one outcome event.
  RecordedEvent run_login() {
    // The window must have been requested by the time start_ms_login returns: last() reads the
    // newest recorded request and does not wait for one.
    EXPECT_TRUE(start_ms_login(t.app));
    WindowRequest window = t.host.last();
    std::string target = follow_authorize_page(window.url);
    EXPECT_FALSE(target.empty());
    // The callback must answer false for the redirect target. The result of the login does not
    // come back from this call but as an event, which is why the loop below polls the sink.
    EXPECT_FALSE(window.on_navigation(target));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      // The scan starts at the oldest event, so a second run_login in the same test would answer
      // with the first login's outcome. Each test therefore calls it once.
      for (const auto& e : t.sink.events())
        if (e.name == "login-success" || e.name == "login-error") return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // ASSERT macros cannot be used in a function that returns a value. The empty event returned
    // after this failure has neither outcome name, so the caller's own ASSERT on the name stops
    // the test.
    ADD_FAILURE() << "no outcome event";
    return {};
  }
};

TEST_F(Login, StoresTheAccountAndReportsItsInfo) {
  RecordedEvent outcome = run_login();
  ASSERT_EQ(outcome.name, "login-success") << outcome.payload;
  // Compared as parsed JSON, where the order of the keys does not count. The text comparison
  // further down is the one that pins the order.
  EXPECT_EQ(outcome.payload, json::parse(std::string(R"({"uuid":")") + kUuid + R"(","name":"Tester",
      "type":"microsoft","skinUrl":"http://textures.minecraft.net/texture/skin-tester","skinModel":"classic",
      "capeUrl":"http://textures.minecraft.net/texture/cape-vanilla","activeCapeId":"cape-2","isActive":true,
      "capes":[{"id":"cape-1","alias":"Migrator","url":"http://textures.minecraft.net/texture/cape-migrator"},
               {"id":"cape-2","alias":"Vanilla","url":"http://textures.minecraft.net/texture/cape-vanilla"}]})"));
  // The page gets every account with its keys in one order, as get_accounts sends them.
  EXPECT_EQ(outcome.text,
            std::string(R"({"uuid":")") + kUuid +
                R"(","name":"Tester","type":"microsoft",)"
                R"("skinUrl":"http://textures.minecraft.net/texture/skin-tester","skinModel":"classic",)"
                R"("capeUrl":"http://textures.minecraft.net/texture/cape-vanilla","capes":[)"
                R"({"id":"cape-1","alias":"Migrator","url":"http://textures.minecraft.net/texture/cape-migrator"},)"
                R"({"id":"cape-2","alias":"Vanilla","url":"http://textures.minecraft.net/texture/cape-vanilla"}],)"
                R"("activeCapeId":"cape-2","isActive":true})");
  // Both names are counted together, so a second success or an error sent after the success fails
  // here, although run_login has already returned the first event.
  EXPECT_EQ(t.events("login-success").size() + t.events("login-error").size(), 1u);
  EXPECT_FALSE(t.auth->login_in_progress());
  EXPECT_EQ(t.host.closed(), std::vector<std::string>{"ms-login"});

  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].uuid, kUuid);
  // rfind with position 0 is a starts-with check, and value_or turns a missing token into a plain
  // mismatch. The tokens come back readable from load_accounts, while the tear-down check finds no
  // marker in the raw accounts.json: they must survive a save and a load without standing there in
  // plain text.
  EXPECT_EQ(stored[0].ms_refresh_token.value_or("").rfind("VTSECRET-msrt-", 0), 0u);
  EXPECT_EQ(stored[0].mc_access_token.value_or("").rfind("VTSECRET-mcat-", 0), 0u);
}

// After the order of the paths, each request is checked against what the step before it issued:
// the code goes into the token request, msat to Xbox Live, xbl to XSTS, xsts to the Minecraft
// login and mcat to the profile. A step that passes on the wrong token fails at its own
// comparison.
TEST_F(Login, SendsTheRequestsOfTheChainInOrder) {
  ASSERT_EQ(run_login().name, "login-success");
  json log = world().log();
  std::vector<std::string> paths;
  for (const auto& r : log) paths.push_back(r.at("path"));
  EXPECT_EQ(paths, (std::vector<std::string>{"/ms-login/oauth20_authorize.srf", "/ms-login/oauth20_token.srf",
                                             "/xbox/user/authenticate", "/xbox/xsts/authorize",
                                             "/mc-services/authentication/login_with_xbox",
                                             "/mc-services/minecraft/profile"}));
  for (const auto& r : log) EXPECT_FALSE(r.at("headers").contains("user-agent")) << r.at("path");

  // Entry 0 is the authorize page, which follow_authorize_page fetched in place of the window. The
  // requests made by the login itself start at index 1.
  const json& grant = log[1];
  // set_state is called with an empty object only to read the state it answers with, which lists
  // the issued values by kind. Index 0 is the right one because this test runs a single login.
  std::string code = world().set_state(json::object())["signin_issued"]["code"][0];
  EXPECT_EQ(grant.at("headers").at("content-type"), "application/x-www-form-urlencoded");
  // The body is compared as text, so the order of the fields and their encoding are fixed too. The
  // space between the two scopes appears as + in form encoding.
  EXPECT_EQ(grant.at("body"),
            "client_id=00000000402b5328&code=" + http::form_encode(code) +
                "&grant_type=authorization_code&redirect_uri=" + http::form_encode(login::ms_redirect_address()) +
                "&scope=XboxLive.signin+XboxLive.offline_access");

  json issued = world().set_state(json::object())["signin_issued"];
  const json& xbl = log[2];
  EXPECT_EQ(xbl.at("headers").at("content-type"), "application/json");
  EXPECT_EQ(xbl.at("headers").at("accept"), "application/json");
  // The ticket is the Microsoft access token with d= in front of it. This body and the two after
  // it are compared as text, so key order and spacing count.
  EXPECT_EQ(xbl.at("body"), std::string(R"({"Properties":{"AuthMethod":"RPS","SiteName":"user.auth.xboxlive.com",)") +
                                R"("RpsTicket":"d=)" + issued["msat"][0].get<std::string>() +
                                R"("},"RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"})");
  const json& xsts = log[3];
  EXPECT_EQ(xsts.at("headers").at("accept"), "application/json");
  EXPECT_EQ(xsts.at("body"), std::string(R"({"Properties":{"SandboxId":"RETAIL","UserTokens":[")") +
                                 issued["xbl"][0].get<std::string>() +
                                 R"("]},"RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
  const json& mc = log[4];
  EXPECT_EQ(mc.at("headers").at("content-type"), "application/json");
  // The identity token joins the user hash and the XSTS token with a semicolon: x=<hash>;<token>.
  EXPECT_EQ(mc.at("body"),
            R"({"identityToken":"XBL3.0 x=4817211922934712;)" + issued["xsts"][0].get<std::string>() + R"("})");
  EXPECT_EQ(log[5].at("method"), "GET");
  EXPECT_EQ(log[5].at("headers").at("authorization"), "Bearer " + issued["mcat"][0].get<std::string>());
}

// The store starts as this account, then the other one, with the other one active. Afterwards the
// other one comes first and the signed-in account last, under its new name Tester instead of
// Stored. There are still two entries, and isActive is false because signing in does not take the
// active place from another account.
TEST_F(Login, ReplacesAnEarlierEntryOfTheSameAccountAndKeepsTheActiveOne) {
  auto other = ms_account("other-uuid", std::nullopt, std::nullopt);
  auto old_self = ms_account(kUuid, std::nullopt, std::nullopt);
  t.seed({old_self, other}, "other-uuid");
  RecordedEvent outcome = run_login();
  ASSERT_EQ(outcome.name, "login-success");
  EXPECT_EQ(outcome.payload.at("isActive"), false);
  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].uuid, "other-uuid");
  EXPECT_EQ(stored[1].uuid, kUuid);
  EXPECT_EQ(stored[1].name, "Tester");
}

TEST_F(Login, AGrantAnswerWithoutRefreshTokenStillSignsIn) {
  world().set_state({{"signin_no_refresh_token", true}});
  ASSERT_EQ(run_login().name, "login-success");
  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 1u);
  // This checks the optional itself: a stored empty string would count as a value and fail here.
  EXPECT_FALSE(stored[0].ms_refresh_token);
}

// One scripted answer of the token address and the error text the login must end with. Where
// prefix is set, only the beginning is fixed, and the cause that follows may be worded freely but
// must be there.
struct GrantFailure {
  // Also becomes the last part of the test's name, so it must be unique within the suite and hold
  // only letters, digits and underscores.
  const char* what;
  json script;
  std::string text;  // the whole text, or its beginning when prefix
  bool prefix = false;
  std::string absent;  // a piece of the answer that must not show
  // Failures name the case, not its bytes.
  friend void PrintTo(const GrantFailure& c, std::ostream* os) { *os << c.what; }
};

// The fixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LoginGrantFailure : public Login, public ::testing::WithParamInterface<GrantFailure> {};

TEST_P(LoginGrantFailure, EndsTheLoginWithItsTextAndStoresNothing) {
  const auto& c = GetParam();
  json script = c.script;
  // All cases disturb the same request, so the path is added here and left out of the scripts.
  script["path"] = "/ms-login/oauth20_token.srf";
  world().script(script);
  auto started = std::chrono::steady_clock::now();
  RecordedEvent outcome = run_login();
  ASSERT_EQ(outcome.name, "login-error");
  std::string text = outcome.payload.get<std::string>();
  if (c.prefix) {
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_GT(text.size(), c.text.size()) << "the cause is missing";
  } else {
    EXPECT_EQ(text, c.text);
  }
  if (!c.absent.empty()) {
    // For not_json this shows that the message does not quote the broken body it could not parse.
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
  // Tighter than the ten seconds run_login would wait, so a login that ends late fails even when
  // its text is right.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(t.stored().empty());
  // A failed grant must end the chain before anything is sent to Xbox Live.
  EXPECT_TRUE(requests_to(world().log(), "/user/authenticate").empty());
  EXPECT_FALSE(t.auth->login_in_progress());
  // The next login starts at once.
  EXPECT_TRUE(start_ms_login(t.app));
  // Closing the window ends this second login with an error of its own. The count is 2 because the
  // first login-error is still in the sink.
  t.host.last().on_closed();
  EXPECT_TRUE(t.wait_for("login-error", 2));
}

// The 599 case has no standard reason phrase, hence the placeholder in its text. In body_cut_short
// the JSON itself is valid, so the failure has to come from reading and not from parsing. The 4000
// ms delay is longer than both limits TestApp sets, 1000 and 1500 ms, so the request is given up
// before the answer comes.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoginGrantFailure,
    ::testing::Values(
        GrantFailure{"refused",
                     {{"status", 400}, {"body", R"({"error":"invalid_grant"})"}},
                     R"(Token exchange failed (400 Bad Request): {"error":"invalid_grant"})"},
        GrantFailure{"unknown_status",
                     {{"status", 599}, {"body", "odd"}},
                     "Token exchange failed (599 <unknown status code>): odd"},
        GrantFailure{"not_json",
                     {{"status", 200}, {"body", "VTSECRET-cut {\"access_token"}},
                     "Failed to parse token: ",
                     true,
                     "access_token"},
        GrantFailure{"bare_text",
                     {{"status", 200}, {"body", R"("VTSECRET-bare-access-token")"}},
                     "Failed to parse token: invalid type: string, expected struct MsTokenResponse"},
        GrantFailure{"no_access_token",
                     {{"status", 200}, {"body", R"({"refresh_token":"VTSECRET-rt-abcdefgh"})"}},
                     "Failed to parse token: missing field `access_token`"},
        GrantFailure{"access_token_twice",
                     {{"status", 200}, {"body", R"({"access_token":"VTSECRET-a1","access_token":"VTSECRET-a2"})"}},
                     "Failed to parse token: duplicate field `access_token`"},
        GrantFailure{"body_cut_short",
                     {{"status", 200}, {"body", R"({"access_token":"VTSECRET-abcdefgh"})"}, {"drop_after", 5}},
                     "Failed to read response: ",
                     true},
        GrantFailure{"never_answers", {{"delay_ms", 4000}}, "Token exchange failed: ", true}),
    [](const auto& info) { return std::string(info.param.what); });

// The chain's failures, driven through the refresh_account command of a
// stored account: the texts the page sees.
struct ChainFailure {
  const char* what;
  // Null when the case needs no scripted answer; the test then skips the script call. The same
  // holds for state.
  json scripts;  // faults (paths relative to the world)
  json state;    // stand-in switches
  std::string text;
  bool prefix = false;
  // Left empty when the case makes no claim about later requests.
  std::string not_sent;  // a request that must not have been made
  // Failures name the case, not its bytes.
  friend void PrintTo(const ChainFailure& c, std::ostream* os) { *os << c.what; }
};

// Builds on LoginWorldTest and not on Login, because a renewal starts from a stored refresh token
// and needs no window.
class ChainFailureTest : public LoginWorldTest, public ::testing::WithParamInterface<ChainFailure> {};

// The later a step fails, the more new tokens have already been issued: with profile_missing the
// grant, Xbox Live, XSTS and the Minecraft login have all succeeded. The file must still match its
// earlier bytes, so nothing may be written before the whole chain is through.
TEST_P(ChainFailureTest, EndsWithItsTextAndLeavesTheStoreAsItWas) {
  const auto& c = GetParam();
  auto account = ms_account(kUuid, "VTSECRET-seed-refresh-0001", "VTSECRET-seed-mc-0001");
  t.seed({account}, kUuid);
  std::string before = t.accounts_file();
  if (!c.state.is_null()) world().set_state(c.state);
  if (!c.scripts.is_null()) world().script(c.scripts);

  auto result = call_command(t.app, "refresh_account", {{"uuid", kUuid}});
  ASSERT_FALSE(result);
  if (c.prefix) {
    EXPECT_EQ(result.error().rfind(c.text, 0), 0u) << result.error();
    EXPECT_GT(result.error().size(), c.text.size()) << "the cause is missing";
  } else {
    EXPECT_EQ(result.error(), c.text);
  }
  // The error comes back as the command's answer and not as an event, so the tear-down checks
  // would not see a token in it.
  expect_clean(result.error());
  EXPECT_EQ(t.accounts_file(), before);
  if (!c.not_sent.empty()) {
    EXPECT_TRUE(requests_to(world().log(), c.not_sent).empty());
  }
}

json fault(const std::string& path, int status, const std::string& body) {
  return {{"path", path}, {"status", status}, {"body", body}};
}

// Fields are given in order, so a case that sets not_sent has to spell out prefix as false first.
// With xbl_refused_empty the comparison is exact: nothing may follow the colon when the body is
// empty. xsts_code_in_text gives the error code as a string and must lead to the same text as the
// signin_no_xbox switch. Unlike the token answers, a malformed record in the later steps is
// reported without naming the field.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChainFailureTest,
    ::testing::Values(
        ChainFailure{"refresh_refused",
                     nullptr,
                     {{"signin_refused_refresh", {"VTSECRET-seed-refresh-0001"}}},
                     R"(Token refresh failed (400 Bad Request): {"error": "invalid_grant", )"
                     R"("error_description": "The refresh token has expired."})"},
        ChainFailure{"refresh_not_json", fault("/ms-login/oauth20_token.srf", 200, "<html>"), nullptr,
                     "Failed to parse refresh token: ", true},
        ChainFailure{"refresh_never_answers",
                     {{"path", "/ms-login/oauth20_token.srf"}, {"delay_ms", 4000}},
                     nullptr,
                     "Token refresh failed: ",
                     true},
        ChainFailure{"xbl_refused", fault("/xbox/user/authenticate", 401, "nope"), nullptr, "XBL auth failed: nope",
                     false, "/xsts/authorize"},
        ChainFailure{"xbl_refused_empty", fault("/xbox/user/authenticate", 400, ""), nullptr, "XBL auth failed: "},
        ChainFailure{"xbl_not_a_record", fault("/xbox/user/authenticate", 200, R"({"Token":"VTSECRET-t-12345678"})"),
                     nullptr, "Failed to parse XBL response: error decoding response body"},
        ChainFailure{
            "xbl_no_user_hash", nullptr, {{"signin_xbl_no_xui", true}}, "No user hash", false, "/xsts/authorize"},
        ChainFailure{"xbl_never_answers",
                     {{"path", "/xbox/user/authenticate"}, {"delay_ms", 4000}},
                     nullptr,
                     "XBL auth failed: ",
                     true},
        ChainFailure{"xsts_no_xbox", nullptr, {{"signin_no_xbox", true}}, "Xbox account required."},
        ChainFailure{"xsts_code_in_text", fault("/xbox/xsts/authorize", 403, R"({"XErr":"2148916233"})"), nullptr,
                     "Xbox account required."},
        ChainFailure{"xsts_refused", fault("/xbox/xsts/authorize", 500, "boom"), nullptr, "XSTS auth failed: boom"},
        ChainFailure{"xsts_not_a_record", fault("/xbox/xsts/authorize", 200, "[]"), nullptr,
                     "Failed to parse XSTS response: error decoding response body"},
        ChainFailure{"xsts_empty_xui",
                     fault("/xbox/xsts/authorize", 200,
                           R"({"Token":"VTSECRET-xs-12345678","DisplayClaims":{"xui":[]}})"),
                     nullptr, "No user hash"},
        ChainFailure{"mc_login_refused", fault("/mc-services/authentication/login_with_xbox", 429, "slow down"),
                     nullptr, "Minecraft auth failed: slow down"},
        ChainFailure{"mc_login_not_a_record",
                     fault("/mc-services/authentication/login_with_xbox", 200, R"({"access_token":5})"), nullptr,
                     "Failed to parse MC auth response: error decoding response body"},
        ChainFailure{"profile_missing", fault("/mc-services/minecraft/profile", 404, "no profile"), nullptr,
                     "Profile fetch failed"},
        ChainFailure{"profile_not_a_record",
                     fault("/mc-services/minecraft/profile", 200, R"({"id":"x","name":"y","skins":[]})"), nullptr,
                     "Failed to parse profile: error decoding response body"},
        ChainFailure{"profile_cut_short",
                     {{"path", "/mc-services/minecraft/profile"},
                      {"status", 200},
                      {"body", "{\"id\":\"abcdefgh\"}"},
                      {"drop_after", 3}},
                     nullptr,
                     "Failed to parse profile: ",
                     true},
        ChainFailure{"profile_never_answers",
                     {{"path", "/mc-services/minecraft/profile"}, {"delay_ms", 4000}},
                     nullptr,
                     "Profile fetch failed: ",
                     true}),
    [](const auto& info) { return std::string(info.param.what); });

// Every request that carries a token refuses a redirect to another origin
// (here another port of this machine) before anything reaches it: a 307
// would send the same body there. Nor do two Location lines (the other
// host's first, the step's own path last) or a 304 with one lead there.
// The renewal goes through the whole chain up to the redirected step; the
// cape change runs after a good session check.
TEST_F(LoginWorldTest, ARequestCarryingASecretFollowsNoRedirectToAnotherOrigin) {
  static test::World elsewhere;
  // The refusal is compared in full and ends with this origin, so neither the path nor the ?a=1 of
  // the redirect target may appear in it.
  const std::string origin = elsewhere.url();
  // Combined with the six paths below, these three shapes give 18 runs. The expected error is the
  // step's text followed by the refusal, for example "XBL auth failed: Redirect with more than one
  // Location refused".
  const struct {
    long status;
    bool own_path_last;
    std::string refusal;  // after the step's text; empty: the 304 fails as an answer
  } shapes[] = {
      {307, false, "Redirect to another host refused: " + origin},
      {307, true, "Redirect with more than one Location refused"},
      {304, false, ""},
  };
  const struct {
    const char* path;
    std::string text;
    // Selects change_cape instead of the refresh_account command. Its refusal is expected without
    // any text in front, hence the empty string in that row.
    bool cape = false;
  } cases[] = {
      {"/ms-login/oauth20_token.srf", "Token refresh failed: "},
      {"/xbox/user/authenticate", "XBL auth failed: "},
      {"/xbox/xsts/authorize", "XSTS auth failed: "},
      {"/mc-services/authentication/login_with_xbox", "Minecraft auth failed: "},
      {"/mc-services/minecraft/profile", "Profile fetch failed: "},
      {"/mc-services/minecraft/profile/capes/active", "", true},
  };
  for (const auto& shape : shapes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path) + " " + std::to_string(shape.status) + (shape.own_path_last ? " twice" : ""));
      // Both worlds are cleared for every combination, so the request counts at the end belong to
      // this one alone.
      world().reset();
      elsewhere.reset();
      t.seed({ms_account(kUuid, "VTSECRET-seed-refresh-0003", "VTSECRET-live-mc-0003")}, kUuid);
      if (c.cape) world().set_state({{"signin_mc_tokens", {"VTSECRET-live-mc-0003"}}});
      json answer = {{"path", c.path},
                     {"redirect", elsewhere.url(std::string(c.path) + "?a=1")},
                     {"status", shape.status}};
      // Adds the second Location line. A client that looked only at the last one would take this
      // for a harmless redirect within the same host.
      if (shape.own_path_last) answer["headers"] = {{"Location", c.path}};
      world().script(answer);
      // The two commands answer with different types, so only the error is moved into this Status
      // and the checks below serve both. If the renewal succeeds, done stays ok and the next
      // ASSERT fails.
      Status done;
      if (c.cape) {
        done = change_cape(t.app, "cape-1");
      } else if (auto renewed = call_command(t.app, "refresh_account", {{"uuid", kUuid}}); !renewed) {
        done = renewed.take_error();
      }
      ASSERT_FALSE(done);
      if (!shape.refusal.empty()) {
        EXPECT_EQ(done.error(), c.text + shape.refusal);
      }
      // Exactly one request shows that the step was reached and that it was not sent again, which
      // is how a redirect followed to the step's own path would show.
      EXPECT_EQ(requests_to(world().log(), c.path).size(), 1u);
      EXPECT_EQ(elsewhere.log().size(), 0u);
    }
  }
}

// The text of a refused grant includes the answer's body, so a service that repeats the token it
// was sent would put it before the player. The exact comparison shows that the whole token is
// replaced and the words around it stay.
TEST_F(LoginWorldTest, AnErrorBodyThatEchoesATokenIsRedacted) {
  auto account = ms_account(kUuid, "VTSECRET-seed-refresh-0002", std::nullopt);
  t.seed({account}, kUuid);
  world().script(fault("/ms-login/oauth20_token.srf", 400, "bad token VTSECRET-seed-refresh-0002"));
  auto result = call_command(t.app, "refresh_account", {{"uuid", kUuid}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Token refresh failed (400 Bad Request): bad token [redacted]");
}

}  // namespace
}  // namespace vt::login
