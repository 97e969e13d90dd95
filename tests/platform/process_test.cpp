#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/opener.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace vt::platform {
namespace {

using namespace std::chrono_literals;

template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return f();
}

TEST(Process, AliveWhileRunningGoneOnceEnded) {
  // Starts at -1, so a 0 can only have come from the callback.
  std::atomic<int> exit_code{-1};
  auto pid = spawn_process({"sleep", {"0.3"}, {}, [&](int code) { exit_code = code; }});
  ASSERT_TRUE(pid.ok()) << pid.error();
  EXPECT_TRUE(process_alive(pid.value()));
  EXPECT_TRUE(eventually([&] { return exit_code.load() == 0; }));
  EXPECT_FALSE(process_alive(pid.value()));
  EXPECT_TRUE(process_alive(current_process_id()));
  // Id 0 must count as no process, although a bare kill(0, 0) succeeds by addressing the caller's
  // own group.
  EXPECT_FALSE(process_alive(0));
}

TEST(Process, ZombieCountsAsGone) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Not reaped yet: the child is a zombie for a while.
  std::this_thread::sleep_for(200ms);
  // The id still exists until waitpid reaps it, so a mere existence check would answer true here.
  EXPECT_FALSE(process_alive(static_cast<std::uint32_t>(child)));
  waitpid(child, nullptr, 0);
}

TEST(Process, ArgumentsReachTheChildUnparsedInItsWorkingFolder) {
  test::TempDir dir;
  std::atomic<bool> done{false};
  // The "sh" after the script fills $0, which makes the awkward string $1. Parsed by a shell on
  // the way, it would break at the semicolon and $(echo x) would turn into x.
  auto pid = spawn_process({"/bin/sh",
                            {"-c", "pwd > out.txt; printf '%s\\n' \"$1\" >> out.txt", "sh", "a b;$(echo x) 'q'"},
                            dir.path(),
                            [&](int) { done = true; }});
  ASSERT_TRUE(pid.ok()) << pid.error();
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  std::ifstream in(dir / "out.txt");
  std::string cwd, arg;
  std::getline(in, cwd);
  std::getline(in, arg);
  EXPECT_EQ(std::filesystem::canonical(cwd), std::filesystem::canonical(dir.path()));
  EXPECT_EQ(arg, "a b;$(echo x) 'q'");
}

TEST(Process, MissingProgramIsAnError) {
  auto pid = spawn_process({"/nonexistent/program", {}, {}, nullptr});
  ASSERT_FALSE(pid.ok());
  EXPECT_NE(pid.error().find("/nonexistent/program"), std::string::npos);
}

TEST(Opener, PassesTheFolderAsOneArgument) {
  test::TempDir dir;
  auto bin = dir / "bin";
  std::filesystem::create_directories(bin);
  auto record = dir / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  test::ScopedEnv path("PATH", bin.string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));
  std::string target = (dir / "My Game %appdata% \"x\"").string();
  ASSERT_TRUE(open_folder(target).ok());
  // The shell creates the file before printf fills it, so existence alone could mean reading an
  // empty line.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record) && std::filesystem::file_size(record) > 0; }));
  std::ifstream in(record);
  std::string line;
  std::getline(in, line);
  // The script writes its argument count first: a path split at the name's three spaces would not
  // start with 1.
  EXPECT_EQ(line, "1|" + target);
}

}  // namespace
}  // namespace vt::platform
