/*
 * Runs the built invoke tool through a shell, captures what it prints and checks the last line and
 * the exit code against a small table of cases.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Run {
  std::string out;
  int code;
};

// Runs the built tool with an empty data folder; stdout only.
Run invoke(const std::string& args, const std::string& data_home) {
  // `args` reaches the shell unquoted, so each case brings its own quotes around JSON.
  std::string cmd = "XDG_DATA_HOME='" + data_home + "' XDG_RUNTIME_DIR='" + data_home + "' '" +
                    std::string(VT_BINARY_DIR) + "/vantorine-invoke' " + args + " 2>/dev/null";
  // -1 stays when the shell cannot be started, and also marks a run that did not exit normally; no
  // case expects it.
  Run r{"", -1};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(InvokeTool, PrintsOneAnswerLineAndExitsByOutcome) {
  vt::test::TempDir data;
  struct Case {
    std::string args;
    std::string line;
    int code;
  } cases[] = {
      {"greet '{\"name\":\"Ana\"}'", "{\"ok\":\"Hello, Ana! You've been greeted from C++!\"}\n", 0},
      {"Greet", "{\"error\":\"Command Greet not found\"}\n", 1},
      {"greet '{}'",
       "{\"error\":\"invalid args `name` for command `greet`: command greet missing required key name\"}\n", 1},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.args, data.path().string());
    // Events may come first; the answer is the last line.
    ASSERT_GE(r.out.size(), c.line.size()) << c.args;
    // The length check above keeps this subtraction from wrapping round when the output is short.
    EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line) << c.args;
    EXPECT_EQ(r.code, c.code) << c.args;
  }
}

}  // namespace
