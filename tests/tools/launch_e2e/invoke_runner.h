#pragma once
// Runs build/vantorine-invoke as a child and reads its JSON lines as they
// come, so a test can act while a launched game is still running.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"

extern char** environ;

namespace vt::test {

struct InvokeRun {
  std::vector<json> lines;  // every stdout line, parsed (a line that is not JSON is kept as a string)
  int exit_code = -1;
  bool timed_out = false;

  std::vector<std::string> payloads(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.is_object() && l.value("event", "") == event && l["payload"].is_string())
        out.push_back(l["payload"].get<std::string>());
    return out;
  }
  std::size_t count(const std::string& event) const {
    std::size_t n = 0;
    for (const auto& l : lines)
      if (l.is_object() && l.value("event", "") == event) ++n;
    return n;
  }
  // Index of the first line holding `key` at the top level ("ok", "error"), or -1.
  long index_of(const std::string& key) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].is_object() && lines[i].contains(key)) return static_cast<long>(i);
    return -1;
  }
  long first_event(const std::string& event) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].is_object() && lines[i].value("event", "") == event) return static_cast<long>(i);
    return -1;
  }
};

// Runs a program with the test's environment and waits for it; its output
// goes to the test's stderr. Answers the exit code (-1 when it did not run).
inline int run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// vantorine-invoke NAME ARGS [extra...]; on_line sees each parsed line as it
// arrives. The child is killed when it runs past `limit`.
inline InvokeRun run_invoke(const std::string& name, const json& args, const std::vector<std::string>& extra = {},
                            const std::function<void(const json&)>& on_line = {},
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::vector<std::string> argv_s = {std::string(VT_BINARY_DIR) + "/vantorine-invoke", name, args.dump()};
  argv_s.insert(argv_s.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("invoke: pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // Its standard error (and the game's) is left to the test's output.
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("invoke: cannot start " + argv_s[0]);
  }

  InvokeRun run;
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::string pending;
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      json parsed = json::parse(line, nullptr, false);
      if (parsed.is_discarded()) parsed = line;
      run.lines.push_back(parsed);
      if (on_line) on_line(parsed);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace vt::test
