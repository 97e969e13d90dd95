// The launcher's own tool against the stand-in services: a sign-in through
// the real login window under a virtual display, and a refresh from the
// command line. Skipped when the tool or Xvfb is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "signin_support.h"

namespace vt {
namespace {

using signin_test::kMarker;
using signin_test::ms_account;

// status stays -1 when popen fails; otherwise it is what pclose returned, a wait status and not a
// plain exit code. out keeps the whole standard output, lines only the parts of it that parse as
// JSON.
struct ToolRun {
  int status = -1;
  std::vector<json> lines;
  std::string out, err;
};

const std::filesystem::path kTool = std::filesystem::path(VT_BINARY_DIR) / "vantorine-invoke";

// Runs the tool with fixed arguments (no outside text reaches the shell).
ToolRun run_tool(const std::string& args, const std::filesystem::path& err_file, bool display) {
  // The string goes through the shell, so callers put their JSON argument in single quotes.
  // timeout ends a hanging tool after 60 seconds, and xvfb-run -a picks a free display number.
  // Standard error goes to a file, which keeps it out of the stream parsed below.
  std::string cmd = "timeout 60 " + std::string(display ? "xvfb-run -a " : "") + kTool.string() + " " + args +
                    " 2>" + err_file.string();
  ToolRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  // The loop above reads to the end of the pipe, so the tool cannot block on a full one; pclose
  // then waits for it to end, and only after that is the error file read.
  run.status = pclose(p);
  std::ifstream e(err_file);
  std::stringstream ss;
  ss << e.rdbuf();
  run.err = ss.str();
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Exceptions are off here: a line that is not JSON comes back discarded and is left out of
    // lines, but stays in out.
    auto v = json::parse(line, nullptr, false);
    if (!v.is_discarded()) run.lines.push_back(v);
  }
  return run;
}

// Payloads come back in printed order. A line without an event key counts as having an empty name,
// so the answer line is passed over; a matching event without a payload makes at() throw.
std::vector<json> events_of(const ToolRun& run, const std::string& name) {
  std::vector<json> out;
  for (const auto& l : run.lines)
    if (l.is_object() && l.value("event", "") == name) out.push_back(l.at("payload"));
  return out;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTool)) GTEST_SKIP() << "vantorine-invoke is not built";
    signin_test::signin_world().reset();
  }
  // Searches the raw output and not the parsed lines, so a token in a line that is not JSON is
  // found as well.
  void expect_no_token(const ToolRun& run) {
    EXPECT_EQ(run.out.find(kMarker), std::string::npos) << "token on the tool's standard output";
    EXPECT_EQ(run.err.find(kMarker), std::string::npos) << "token on the tool's standard error";
    EXPECT_EQ(t.accounts_file().find(kMarker), std::string::npos) << "token in accounts.json";
  }
  signin_test::TestApp t;  // its XDG_DATA_HOME is the tool's too
};

TEST_F(ToolTest, RefreshAccountRunsTheWholeChainFromTheCommandLine) {
  t.seed({ms_account("0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718", std::string("VTSECRET-tool-refresh-01"),
                     std::string("VTSECRET-tool-mc-01"))},
         "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718");
  ToolRun ok = run_tool("refresh_account '{\"uuid\":\"0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718\"}'",
                        t.home / "err1.txt", false);
  ASSERT_FALSE(ok.lines.empty()) << ok.err;
  EXPECT_EQ(ok.lines.back()["ok"]["name"], "Tester") << ok.out;
  EXPECT_EQ(ok.lines.back()["ok"]["isActive"], true);
  expect_no_token(ok);

  // Same account and command as before, but the token endpoint now answers 400; status and body
  // must both reappear in the error text.
  signin_test::signin_world().script(
      {{"path", "/ms-login/oauth20_token.srf"}, {"status", 400}, {"body", "{\"error\":\"invalid_grant\"}"}});
  ToolRun refused = run_tool("refresh_account '{\"uuid\":\"0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718\"}'",
                             t.home / "err2.txt", false);
  ASSERT_FALSE(refused.lines.empty()) << refused.err;
  EXPECT_EQ(refused.lines.back()["error"], "Token refresh failed (400 Bad Request): {\"error\":\"invalid_grant\"}");
  expect_no_token(refused);
}

class RealWindow : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // GTEST_SKIP returns only from the base SetUp, so without this check the derived one would run
    // on.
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
  signin_test::signin_world().set_state({{"signin_authorize_error", "access_denied"}});
  ToolRun run = run_tool("start_ms_login --wait-event login-error", t.home / "err.txt", true);
  auto errors = events_of(run, "login-error");
  ASSERT_FALSE(errors.empty()) << run.out << run.err;
  // The first error may carry either text: a refusal can show up as a failed login or as a closed
  // window.
  EXPECT_TRUE(errors[0] == "Login was cancelled or failed." || errors[0] == "Login window was closed.");
  EXPECT_TRUE(events_of(run, "login-success").empty());
  expect_no_token(run);
}

}  // namespace
}  // namespace vt
