// One launch at a time, within one launcher process and across processes on
// the same launcher data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <thread>

#include "base/os_error.h"
#include "game/launch/launch_command_fixture.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "session/data_root.h"
#include "session/play_state.h"
#include "support/files.h"
#include "support/other_user.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kBusy = "A launch is already in progress.";
const char* kNoModpack = "No modpack configured on server.";

std::string error_of(const Result<json>& r) { return r.ok() ? "ok: " + r.value().dump() : r.error(); }

struct LaunchGuardTest : test::LaunchCommandTest {
  // The server answers after `delay_ms` that there is no modpack.
  void answer_no_modpack(int delay_ms) {
    world.script(
        {{"path", "/server/api/modpack/info"}, {"delay_ms", delay_ms}, {"body", R"({"modpack":null,"mods":[]})"}});
  }
  std::size_t statuses() const { return sink.payloads_of("launch-status").size(); }

  // A refused call answers at once, sends nothing, asks nothing and creates nothing.
  void expect_refused_untouched(const fs::path& game_dir, const std::string& text = kBusy) {
    const std::size_t events = sink.events().size(), requests = world.log().size();
    auto start = Clock::now();
    auto refused = cmd_launch_minecraft(app, args(game_dir));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(error_of(refused), text);
    EXPECT_EQ(sink.events().size(), events);
    EXPECT_EQ(world.log().size(), requests);
    EXPECT_FALSE(fs::exists(game_dir));
  }
};

TEST_F(LaunchGuardTest, ASecondLaunchInTheSameProcessIsRefusedUntilTheFirstAnswers) {
  answer_no_modpack(1500);
  std::optional<Result<json>> first;
  std::thread running([&] { first.emplace(cmd_launch_minecraft(app, args(home / "game"))); });
  // Until the first launch's request is with the server, so the refused
  // call's count of requests cannot take it in.
  for (auto until = Clock::now() + std::chrono::seconds(10);
       (statuses() == 0 || world.log().empty()) && Clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(statuses(), 1u) << "the first launch is waiting for the server";
  ASSERT_EQ(world.log().size(), 1u);

  expect_refused_untouched(home / "other");
  running.join();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(error_of(*first), kNoModpack);

  // The guard ended with the first answer.
  answer_no_modpack(0);
  auto after = cmd_launch_minecraft(app, args(home / "other"));
  EXPECT_EQ(error_of(after), kNoModpack);
}

TEST_F(LaunchGuardTest, ALaunchIsRefusedWhileAnotherProcessHoldsTheLockAndRunsOnceThatProcessDies) {
  auto lock_file = launch_lock_file();
  ASSERT_TRUE(lock_file);
  fs::create_directories(lock_file->parent_path());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another launcher process in the middle of its launch.
    auto lock = platform::FileLock::try_lock(*lock_file);
    char held = lock.ok() && lock.value() ? 1 : 0;
    (void)!::write(ready[1], &held, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 1);

  answer_no_modpack(0);
  expect_refused_untouched(home / "game");

  // The system drops the lock with the process that held it.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  auto after = cmd_launch_minecraft(app, args(home / "game"));
  EXPECT_EQ(error_of(after), kNoModpack);
}

// A lock file that cannot be opened keeps nothing apart: the launch refuses
// instead of going on guarded in this process only.
TEST_F(LaunchGuardTest, ALockFileThatCannotBeOpenedRefusesTheLaunch) {
  auto lock_file = launch_lock_file();
  ASSERT_TRUE(lock_file);
  fs::create_directories(*lock_file);
  answer_no_modpack(0);
  expect_refused_untouched(home / "game", "Cannot lock the launch: " + lock_file->string() + ": Is a directory");

  fs::remove(*lock_file);
  EXPECT_EQ(error_of(cmd_launch_minecraft(app, args(home / "game"))), kNoModpack);
}

// The launch may be the first to use the launcher's folder: it is made
// private as the lock goes into it.
TEST_F(LaunchGuardTest, TakingTheLaunchLockMakesAFreshLauncherFolderPrivate) {
  auto lock_file = launch_lock_file();
  ASSERT_TRUE(lock_file);
  fs::remove_all(lock_file->parent_path());
  const mode_t umask_before = ::umask(022);
  (void)cmd_launch_minecraft(app, args(home / "game"));
  ::umask(umask_before);
  EXPECT_EQ(fs::status(lock_file->parent_path()).permissions(), fs::perms(0700));
  EXPECT_TRUE(fs::exists(*lock_file));
}

// The roaming folder is not the player's to write: the text names the
// folder that could not be made.
TEST_F(LaunchGuardTest, ALauncherFolderThatCannotBeMadeIsNamed) {
  auto lock_file = launch_lock_file();
  ASSERT_TRUE(lock_file);
  const fs::path roaming = home / "data", own = roaming / "net.hollowfen.vantorine";
  fs::remove_all(own);
  test::let_others_through({home.path()});
  fs::permissions(roaming, fs::perms(0555));
  if (test::can_act_as_another_user()) ::setfsuid(test::kNobody);  // root writes anywhere
  answer_no_modpack(0);
  expect_refused_untouched(home / "game",
                           "Cannot lock the launch: cannot create " + own.string() + ": " + os_error_text(EACCES));
  if (test::can_act_as_another_user()) ::setfsuid(0);
  fs::permissions(roaming, fs::perms(0700));
  EXPECT_FALSE(fs::exists(own));
}

// A launcher folder made by another user (here root) and open to all: the
// launch run by the player ("nobody") refuses and puts no lock into it.
TEST_F(LaunchGuardTest, ALauncherFolderOfAnotherUserRefusesTheLaunch) {
  if (!test::can_act_as_another_user()) GTEST_SKIP() << "acting as another user needs root";
  auto lock_file = launch_lock_file();
  ASSERT_TRUE(lock_file);
  const fs::path own = lock_file->parent_path();
  fs::permissions(own, fs::perms(0777));
  test::let_others_through({home.path(), home / "data", own.parent_path()});
  answer_no_modpack(0);
  auto answer = test::answer_as_nobody([&] { return error_of(cmd_launch_minecraft(app, args(home / "game"))); });
  ASSERT_TRUE(answer.has_value()) << "the child could not run as nobody";
  EXPECT_EQ(*answer, "The launcher's folder " + own.string() + " belongs to another user");
  EXPECT_FALSE(fs::exists(*lock_file));
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0777));
  EXPECT_TRUE(world.log().empty());
  EXPECT_FALSE(fs::exists(home / "game"));
}

// One game per data folder: while the play state finds it running, a launch
// touches nothing, the run state included; once it ended, launches go on.
TEST_F(LaunchGuardTest, ALaunchWhileTheGameRunsIsRefused) {
  auto folder = default_data_folder();
  ASSERT_TRUE(folder);
  const auto run_file = run_state_path(*folder);
  // This test process stands in for the running game.
  const std::uint32_t game = platform::current_process_id();
  const std::string run = run_state_text({game, unix_now(), platform::process_start_time(game)});
  test::put_file(run_file, run);
  answer_no_modpack(0);
  expect_refused_untouched(home / "game", "The game is already running.");
  EXPECT_EQ(test::file_bytes(run_file), run);

  // Another process now holds the id: the game is over.
  test::put_file(run_file, run_state_text({game, unix_now(), *platform::process_start_time(game) + 1}));
  EXPECT_EQ(error_of(cmd_launch_minecraft(app, args(home / "game"))), kNoModpack);
}

// The run state cannot be written as the game starts (here a folder is in
// its place): the game runs all the same, so until it ends no second game
// may start.
TEST_F(LaunchGuardTest, AGameWhoseRunStateCouldNotBeWrittenIsStillTheGame) {
  auto folder = default_data_folder();
  ASSERT_TRUE(folder);
  const auto run_file = run_state_path(*folder);
  fs::create_directories(run_file / "in-the-way");
  auto game = platform::spawn_process({.program = "sleep", .args = {"60"}});
  ASSERT_TRUE(game.ok()) << game.error();

  ::testing::internal::CaptureStderr();
  auto recorded = record_game_start(*game);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(recorded.ok());
  EXPECT_NE(said.find(run_file.string()), std::string::npos) << said;
  answer_no_modpack(0);
  expect_refused_untouched(home / "game", "The game is already running.");

  ::kill(static_cast<pid_t>(*game), SIGKILL);
  for (auto until = Clock::now() + std::chrono::seconds(10); platform::process_alive(*game) && Clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(platform::process_alive(*game));
  EXPECT_EQ(error_of(cmd_launch_minecraft(app, args(home / "game"))), kNoModpack);
}

}  // namespace
}  // namespace vt
