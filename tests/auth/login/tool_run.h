#pragma once
// Runs the launcher's own tool (vantorine-invoke) against the stand-in
// sign-in services and reads what it printed: a line of JSON per event and
// one for the answer. The fixture skips when the tool is not built.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "auth/login/login_support.h"

namespace vt::login_test {

struct ToolRun {
  int status = -1;
  std::vector<json> lines;
  std::string out, err;
};

inline const std::filesystem::path kTool = std::filesystem::path(VT_BINARY_DIR) / "vantorine-invoke";

// Runs the tool with fixed arguments (no outside text reaches the shell).
inline ToolRun run_tool(const std::string& args, const std::filesystem::path& err_file, bool display) {
  std::string cmd = "timeout 60 " + std::string(display ? "xvfb-run -a " : "") + kTool.string() + " " + args + " 2>" +
                    err_file.string();
  ToolRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  run.status = pclose(p);
  std::ifstream e(err_file);
  std::stringstream ss;
  ss << e.rdbuf();
  run.err = ss.str();
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    auto v = json::parse(line, nullptr, false);
    if (!v.is_discarded()) run.lines.push_back(v);
  }
  return run;
}

inline std::vector<json> events_of(const ToolRun& run, const std::string& name) {
  std::vector<json> out;
  for (const auto& l : run.lines)
    if (l.is_object() && l.value("event", "") == name) out.push_back(l.at("payload"));
  return out;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTool)) GTEST_SKIP() << "vantorine-invoke is not built";
    signin_world().reset();
  }
  void expect_no_token(const ToolRun& run) {
    EXPECT_EQ(run.out.find(kMarker), std::string::npos) << "token on the tool's standard output";
    EXPECT_EQ(run.err.find(kMarker), std::string::npos) << "token on the tool's standard error";
    EXPECT_EQ(t.accounts_file().find(kMarker), std::string::npos) << "token in accounts.json";
  }
  TestApp t;  // its XDG_DATA_HOME is the tool's too
};

}  // namespace vt::login_test
