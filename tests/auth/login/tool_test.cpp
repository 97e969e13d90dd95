// The launcher's own tool runs the whole sign-in chain from the command
// line, and nothing it prints or stores carries a token.
#include <gtest/gtest.h>

#include "auth/login/tool_run.h"

namespace vt::login_test {
namespace {

TEST_F(ToolTest, RefreshAccountRunsTheWholeChainFromTheCommandLine) {
  t.seed({ms_account("0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718", std::string("VTSECRET-tool-refresh-01"),
                     std::string("VTSECRET-tool-mc-01"))},
         "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718");
  ToolRun ok =
      run_tool("refresh_account '{\"uuid\":\"0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718\"}'", t.home / "err1.txt", false);
  ASSERT_FALSE(ok.lines.empty()) << ok.err;
  EXPECT_EQ(ok.lines.back()["ok"]["name"], "Tester") << ok.out;
  EXPECT_EQ(ok.lines.back()["ok"]["isActive"], true);
  expect_no_token(ok);

  signin_world().script(
      {{"path", "/ms-login/oauth20_token.srf"}, {"status", 400}, {"body", "{\"error\":\"invalid_grant\"}"}});
  ToolRun refused =
      run_tool("refresh_account '{\"uuid\":\"0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718\"}'", t.home / "err2.txt", false);
  ASSERT_FALSE(refused.lines.empty()) << refused.err;
  EXPECT_EQ(refused.lines.back()["error"], "Token refresh failed (400 Bad Request): {\"error\":\"invalid_grant\"}");
  expect_no_token(refused);
}

}  // namespace
}  // namespace vt::login_test
