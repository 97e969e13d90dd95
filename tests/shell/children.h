#pragma once
// Programs a test starts (the launcher, Xvfb) end with the test, however
// it ends: the system signals them when the test process dies (a crash, an
// abort, ctest's time-out), and `Child` ends them when a test returns early
// on a failed assertion. A child left behind would hold ctest's output pipe.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vt::test {

// Forks a child that gets `death_signal` when this process (the forking
// thread) ends; the child runs `in_child`, which should exec. Answers the
// child's id, or -1.
inline pid_t spawn_tied(const std::function<void()>& in_child, int death_signal = SIGKILL) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (prctl(PR_SET_PDEATHSIG, death_signal) != 0 || getppid() != parent) _exit(126);
  in_child();
  _exit(127);
}

// Owns a running child: killed and reaped when the owner goes away.
class Child {
 public:
  explicit Child(pid_t pid = -1) : pid_(pid) {}
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // The exit status (128 + signal when killed) once it ended within
  // `limit`; -1 while it still runs.
  int wait_exit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace vt::test
