// The login window: its authorize address, the navigation rules, and the
// login's life through start, redirect and close (no network reached).
#include <gtest/gtest.h>

#include <future>

#include "auth/login/login_window.h"
#include "auth/login/ms_oauth.h"
#include "login_support.h"

namespace vt::login {
namespace {

using login_test::TestApp;

// The login task has ended (it clears the flag before its event).
bool idle(const TestApp& t) {
  // Polls at most 500 times with 10 ms pauses, so a login that never ends costs about five seconds
  // and then gives false instead of hanging the run.
  for (int i = 0; i < 500 && t.auth->login_in_progress(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Waiting on the flag alone would be too early for callers that count events next, so the event
  // gets 20 ms more to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !t.auth->login_in_progress();
}

TEST(AuthorizeAddress, IsBuiltWithPercentEncodedValues) {
  // Held without a value, so an address set in the tester's own environment cannot change the
  // expected text.
  test::ScopedEnv public_host("VANTORINE_MS_LOGIN_URL", std::nullopt);
  // The redirect's colon and slashes must arrive as %3A and %2F, and the space between the two
  // scopes as %20, not as a plus sign.
  EXPECT_EQ(login::build_ms_auth_url(),
            "https://login.live.com/oauth20_authorize.srf?client_id=00000000402b5328"
            "&response_type=code&redirect_uri=https%3A%2F%2Flogin.live.com%2Foauth20_desktop.srf"
            "&scope=XboxLive.signin%20XboxLive.offline_access&prompt=select_account");
}

// One address given to the navigation hook, with each effect it may have: the answer, the code
// passed on, the error event and the window's close.
struct NavCase {
  const char* what;
  std::string suffix;               // appended to the redirect address (or a whole address)
  // Comes before a member without a default and the cases are filled by position, so each case
  // spells this out, even when it is false.
  bool whole = false;               // suffix is the whole address
  bool allowed;                     // the hook's answer
  // Absent when the receiver is woken by a dropped sender and not by a code.
  std::optional<std::string> code;  // what reaches the login task
  bool error_event = false;
  bool closes = false;
  // Failures name the case, not its bytes.
  friend void PrintTo(const NavCase& c, std::ostream* os) { *os << c.what; }
};

class LoginNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(LoginNavigation, FollowsTheRedirectRules) {
  const NavCase& c = GetParam();
  // Fixes the sign-in host, because the redirect address is written out as a literal further down.
  test::ScopedEnv public_host("VANTORINE_MS_LOGIN_URL", "https://login.live.com");
  TestApp t;
  auto id = t.auth->try_begin_login();
  ASSERT_TRUE(id);
  // The test keeps the receiver itself, in the place of a login task, so it can read what the hook
  // delivers. The sender has to be installed under this id before the navigation, or the code
  // would have nowhere to go.
  auto [sender, receiver] = login::make_code_channel();
  t.auth->install_sender(*id, std::move(sender));

  // The suffix is joined without a separator: "more/path?code=p" becomes
  // ".../oauth20_desktop.srfmore/path?code=p", which must still count as the redirect.
  std::string url = c.whole ? c.suffix : "https://login.live.com/oauth20_desktop.srf" + c.suffix;
  EXPECT_EQ(handle_login_navigation(t.app, *id, url), c.allowed) << url;

  auto errors = t.events("login-error");
  if (c.error_event) {
    // Stops here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Login was cancelled or failed.");
    // No login task runs in this test, so the hook's own handling of the error must have ended the
    // login.
    EXPECT_FALSE(t.auth->login_in_progress());
  } else {
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(t.auth->login_in_progress());
  }
  EXPECT_EQ(t.host.closed(), c.closes ? std::vector<std::string>{"ms-login"} : std::vector<std::string>{});

  // Whatever the hook left pending is dropped now, so the receiver wakes.
  (void)t.auth->drop_sender(*id);
  // Has to follow the drop, since a wait on a sender still pending would block. A code sent
  // earlier outlives the drop: "?code=first&code=second" still yields "first".
  EXPECT_EQ(receiver.wait(), c.code);
}

// The whole addresses are let through because they do not begin with the exact redirect address,
// even when they carry a code or an error. Behind the redirect a code beats an error, and "error"
// counts in the path as well as in the query. With neither, the navigation is refused but the
// window and the login stay. Decoding turns "a%2Bb+c%3D" into "a+b c=".
INSTANTIATE_TEST_SUITE_P(
    Rules, LoginNavigation,
    ::testing::Values(
        NavCase{"another host", "https://example.org/error?code=x", true, true},
        NavCase{"service path with error", "https://login.live.com/ppsecure/post.srf?error=1", true, true},
        NavCase{"shorter than the redirect", "https://login.live.com/oauth20_desktop", true, true},
        NavCase{"redirect in other case", "https://login.live.com/OAUTH20_desktop.srf?code=x", true, true},
        NavCase{"code", "?code=M.C1_abc&lc=1033", false, false, "M.C1_abc", false, true},
        NavCase{"code and error", "?error=access_denied&code=abc", false, false, "abc", false, true},
        NavCase{"first code wins", "?code=first&code=second", false, false, "first", false, true},
        NavCase{"code decoded", "?code=a%2Bb+c%3D", false, false, "a+b c=", false, true},
        NavCase{"longer path", "more/path?code=p", false, false, "p", false, true},
        NavCase{"error only", "?error=access_denied&error_description=x", false, false, std::nullopt, true, true},
        NavCase{"error in the path", "/error", false, false, std::nullopt, true, true},
        NavCase{"neither", "?lc=1033", false, false, std::nullopt, false, false},
        NavCase{"empty code name", "?codes=x&=y", false, false, std::nullopt, false, false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "code and error" becomes
      // "code_and_error". Two cases must not end up with the same name.
      std::string n = info.param.what;
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(LoginWindow, OpensTheSignInWindowAndRefusesASecondLogin) {
  TestApp t;
  ASSERT_TRUE(start_ms_login(t.app));
  ASSERT_EQ(t.host.requests().size(), 1u);
  WindowRequest r = t.host.last();
  EXPECT_EQ(r.label, "ms-login");
  EXPECT_EQ(r.title, "Sign in with Microsoft");
  EXPECT_EQ(r.url, login::build_ms_auth_url());
  EXPECT_EQ(r.width, 500);
  EXPECT_EQ(r.height, 650);
  EXPECT_FALSE(r.resizable);
  EXPECT_TRUE(r.centered);

  Status second = start_ms_login(t.app);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A login is already in progress.");
  // The refused call must not have asked the host for another window.
  EXPECT_EQ(t.host.requests().size(), 1u);

  // Closing wakes the waiting login, and its event is awaited so that the login has reported its
  // end before the app is destroyed.
  r.on_closed();
  ASSERT_TRUE(t.wait_for("login-error"));
}

TEST(LoginWindow, AWindowThatCannotOpenLeavesNoLoginBehind) {
  TestApp t;
  t.host.fail_next_with("no display");
  Status s = start_ms_login(t.app);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Failed to open login window: no display");
  // The login was begun before the window was asked for, so the failed opening has to give the
  // flag back.
  EXPECT_FALSE(t.auth->login_in_progress());

  t.host.fail_next_with("");
  // A second start succeeds only if the failed one left nothing in progress.
  EXPECT_TRUE(start_ms_login(t.app));
  t.host.last().on_closed();
  ASSERT_TRUE(t.wait_for("login-error"));
}

TEST(LoginWindow, WithoutAShellTheLoginFailsCleanly) {
  TestApp t;
  t.app.set_windows(nullptr);
  Status s = start_ms_login(t.app);
  ASSERT_FALSE(s);
  // Searching backwards from position 0 tests for a prefix, so the reason after the colon is left
  // open.
  EXPECT_EQ(s.error().rfind("Failed to open login window: ", 0), 0u);
  EXPECT_FALSE(t.auth->login_in_progress());
}

TEST(LoginWindow, ClosingTheWindowEndsTheLoginOnceAndAllowsANewOne) {
  TestApp t;
  ASSERT_TRUE(start_ms_login(t.app));
  t.host.last().on_closed();
  ASSERT_TRUE(t.wait_for("login-error"));
  ASSERT_TRUE(idle(t));
  // Comparing the whole list proves that the close was reported exactly once.
  EXPECT_EQ(t.events("login-error"), std::vector<json>{"Login window was closed."});
  EXPECT_TRUE(t.events("login-success").empty());
  EXPECT_FALSE(t.auth->login_in_progress());

  ASSERT_TRUE(start_ms_login(t.app));
  t.host.last().on_closed();
  // The count is a total over the app's life: the first login's event is still in the list, so the
  // second login's makes two.
  ASSERT_TRUE(t.wait_for("login-error", 2));
}

TEST(LoginWindow, AnErrorRedirectSendsBothEvents) {
  TestApp t;
  ASSERT_TRUE(start_ms_login(t.app));
  WindowRequest r = t.host.last();
  // The hook reports the failure itself and drops the pending sender. That wakes the login task,
  // which then reports a closed window, so one redirect gives two events.
  EXPECT_FALSE(r.on_navigation(login::ms_redirect_address() + "?error=access_denied"));
  ASSERT_TRUE(t.wait_for("login-error", 2));
  ASSERT_TRUE(idle(t));
  auto errors = t.events("login-error");
  // The two events come from different threads in no fixed order, so they are sorted before the
  // comparison.
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<json>{"Login was cancelled or failed.", "Login window was closed."}));
  EXPECT_FALSE(t.auth->login_in_progress());
  // The window's own close afterwards changes nothing.
  r.on_closed();
  ASSERT_TRUE(idle(t));
  EXPECT_EQ(t.events("login-error").size(), 2u);
}

TEST(LoginWindow, ALateCloseOfAnEarlierWindowDoesNotEndANewerLogin) {
  TestApp t;
  ASSERT_TRUE(start_ms_login(t.app));
  // A copy of the request keeps the first window's callbacks usable after the host has moved on to
  // a second window.
  WindowRequest first = t.host.last();
  EXPECT_FALSE(first.on_navigation(login::ms_redirect_address() + "?error=access_denied"));
  ASSERT_TRUE(t.wait_for("login-error", 2));
  // The first login must be over before the next start, which would otherwise be refused as
  // already in progress.
  ASSERT_TRUE(idle(t));

  ASSERT_TRUE(start_ms_login(t.app));
  WindowRequest second = t.host.last();
  first.on_closed();  // the first window's destroyed event arrives late
  // A navigation of the old window cannot touch the newer login either.
  EXPECT_FALSE(first.on_navigation(login::ms_redirect_address() + "?error=late"));
  // An event that should not come cannot be waited for, so a wrong one gets 100 ms to show up
  // before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(t.events("login-error").size(), 2u);
  EXPECT_TRUE(t.auth->login_in_progress());
  EXPECT_EQ(start_ms_login(t.app).error(), "A login is already in progress.");

  second.on_closed();
  // Two events from the first login's redirect plus one from this close make three.
  ASSERT_TRUE(t.wait_for("login-error", 3));
  EXPECT_EQ(t.events("login-error")[2], "Login window was closed.");
}

TEST(LoginWindow, ACodeWhileNoSenderIsPendingOnlyClosesTheWindow) {
  TestApp t;
  // Begins a login without installing a sender, the state between the start of a login and the
  // moment its channel is ready.
  auto id = t.auth->try_begin_login();
  ASSERT_TRUE(id);
  EXPECT_FALSE(handle_login_navigation(t.app, *id, login::ms_redirect_address() + "?code=abc"));
  EXPECT_EQ(t.host.closed(), std::vector<std::string>{"ms-login"});
  // The code is dropped silently: the window closes, but neither success nor error is announced.
  EXPECT_TRUE(t.sink.events().empty());
}

}  // namespace
}  // namespace vt::login
