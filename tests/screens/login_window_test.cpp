// A sign-in through the real login window under a virtual display, driven
// by the launcher's own tool against the stand-in authorize page. Skipped
// when the tool or xvfb-run is not there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/login/tool_run.h"

namespace vt::login_test {
namespace {

class RealWindow : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (IsSkipped()) return;
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  }
};

TEST_F(RealWindow, SignsInThroughTheStandInAuthorizePage) {
  ToolRun run = run_tool("start_ms_login --wait-event login-success", t.home / "err.txt", true);
  auto success = events_of(run, "login-success");
  ASSERT_EQ(success.size(), 1u) << run.out << run.err;
  EXPECT_EQ(success[0]["uuid"], "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718");
  EXPECT_EQ(success[0]["isActive"], true);
  EXPECT_TRUE(events_of(run, "login-error").empty());
  EXPECT_NE(t.accounts_file().find("0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718"), std::string::npos);
  expect_no_token(run);
}

TEST_F(RealWindow, ARefusedSignInEndsWithLoginErrors) {
  signin_world().set_state({{"signin_authorize_error", "access_denied"}});
  ToolRun run = run_tool("start_ms_login --wait-event login-error", t.home / "err.txt", true);
  auto errors = events_of(run, "login-error");
  ASSERT_FALSE(errors.empty()) << run.out << run.err;
  EXPECT_TRUE(errors[0] == "Login was cancelled or failed." || errors[0] == "Login window was closed.");
  EXPECT_TRUE(events_of(run, "login-success").empty());
  expect_no_token(run);
}

}  // namespace
}  // namespace vt::login_test
