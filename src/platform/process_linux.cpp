/*
 * Looks processes up in /proc and starts new ones with posix_spawn. The start mark read from /proc
 * in clock ticks is also the basis of the wall-clock start time. Each successful spawn gets a
 * detached thread that waits for the child, so the child does not stay a zombie, and then runs the
 * caller's callback on that thread.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace vt::platform {

bool process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  // /proc/<pid>/stat: "pid (comm) S ..."; the state after the last ')'.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string line;
  std::getline(stat, line);
  // The command name may itself contain spaces and parentheses, so the last one is sought: in "7
  // (a) b) S 1" the state is S, two characters after it.
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  char state = line[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return std::nullopt;
  auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After "(comm)": state is field 3, starttime field 22.
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Twenty reads, each overwriting the last, leave field 22 in `field`.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  std::uint64_t ticks = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  // The whole field must be a number; a partly parsed one is refused.
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return ticks;
}

// The boot clock includes time spent suspended, as the start mark does. Setting the wall clock
// shifts the answer, so it is no fixed identity for a process.
std::optional<std::uint64_t> process_started_at(std::uint32_t pid) {
  auto ticks = process_start_time(pid);
  const long hz = ::sysconf(_SC_CLK_TCK);
  timespec real{}, boot{};
  if (!ticks || hz <= 0 || ::clock_gettime(CLOCK_REALTIME, &real) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
    return std::nullopt;
  // The mark counts clock ticks since boot: the start lies as far before the
  // wall clock's now as the boot clock's now lies after the mark.
  constexpr std::int64_t kNs = 1'000'000'000;
  const auto t = static_cast<std::int64_t>(*ticks);
  // Whole seconds and the remainder are converted apart, since multiplying all the ticks by a
  // billion could overflow. With 100 ticks a second, 12345 ticks give 123 s plus 45 ticks, or
  // 123.45 s. If the boot clock reads 200 s and the wall clock 1000 s, the start is 923.45,
  // returned as 923.
  const std::int64_t mark_ns = t / hz * kNs + t % hz * kNs / hz;
  const std::int64_t now_ns = std::int64_t{real.tv_sec} * kNs + real.tv_nsec;
  const std::int64_t boot_ns = std::int64_t{boot.tv_sec} * kNs + boot.tv_nsec;
  const std::int64_t started_ns = now_ns - boot_ns + mark_ns;
  return started_ns < 0 ? 0 : static_cast<std::uint64_t>(started_ns / kNs);
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

Result<std::uint32_t> spawn_process(const SpawnRequest& request) {
  std::vector<std::string> argv_store;
  argv_store.push_back(request.program.string());
  for (const auto& a : request.args) argv_store.push_back(a);
  std::vector<char*> argv;
  // Pointers are taken only once argv_store is complete, because its growth could move the strings
  // they point into.
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.working_dir.empty()) {
    // glibc 2.29+: change directory in the child before exec.
    posix_spawn_file_actions_addchdir_np(&actions, request.working_dir.c_str());
  }
  pid_t pid = 0;
  bool search_path = request.program.string().find('/') == std::string::npos;
  int rc = search_path ? posix_spawnp(&pid, argv_store[0].c_str(), &actions, nullptr, argv.data(), environ)
                       : posix_spawn(&pid, argv_store[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return err("Failed to start " + request.program.string() + ": " + std::strerror(rc));

  // Reap the child so a finished process is seen as finished.
  std::thread([pid, on_exit = request.on_exit] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (on_exit) on_exit(code);
  }).detach();
  return static_cast<std::uint32_t>(pid);
}

}  // namespace vt::platform
