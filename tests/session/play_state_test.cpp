#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <limits>
#include <sstream>
#include <thread>

#include "app/session_commands.h"
#include "platform/process.h"
#include "session/discord_presence.h"
#include "session/play_state.h"
#include "session/session_support.h"
#include "support/other_user.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A live child standing in for the game; killed and reaped at the end.
class Child {
 public:
  Child() {
    auto pid = platform::spawn_process({.program = "sleep", .args = {"60"}});
    if (!pid) throw std::runtime_error(pid.error());
    pid_ = *pid;
  }
  ~Child() { end(); }
  std::uint32_t pid() const { return pid_; }
  void end() {
    if (ended_) return;
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    test::wait_until([&] { return !platform::process_alive(pid_); }, 5s);
    ended_ = true;
  }

 private:
  std::uint32_t pid_ = 0;
  bool ended_ = false;
};

std::uint32_t dead_pid() {
  auto pid = platform::spawn_process({.program = "true"});
  test::wait_until([&] { return !platform::process_alive(*pid); }, 5s);
  return *pid;
}

class PlayStatePoll : public ::testing::Test {
 protected:
  test::TempDir data;
  test::ScopedEnv data_env{"XDG_DATA_HOME", data.path().string()};
  test::ScopedEnv runtime_env{"XDG_RUNTIME_DIR", (data.path() / "run").string()};
  fs::path folder = data.path() / ".vantorine";
  fs::path run_file = folder / "run_state.json";
  fs::path play_file = folder / "playtime.json";
  RecordingEventSink sink;
  Runtime runtime{2};
  App app{sink, runtime};

  void SetUp() override { fs::create_directories(data.path() / "run"); }

  PlayState poll(const UnixClock& clock = unix_now) {
    auto answer = refresh_play_state(app, clock);
    if (!answer) throw std::runtime_error(answer.error());
    return *answer;
  }
  // As the launch writes it: with the process's start mark.
  void write_run(std::uint32_t pid, std::uint64_t heartbeat) {
    test::put_file(run_file, run_state_text({pid, heartbeat, platform::process_start_time(pid)}));
  }
  RunState stored_run() { return parse_run_state(test::file_bytes(run_file)).value(); }
  std::uint64_t stored_total() { return parse_playtime(test::file_bytes(play_file)).value().total_seconds; }
};

TEST_F(PlayStatePoll, EmptyDataFolderAnswersNotRunningAndZero) {
  auto answer = cmd_refresh_play_state(app, json::object());
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->dump(), R"({"is_running":false,"total_seconds":0})");
  EXPECT_FALSE(fs::exists(run_file));
  EXPECT_FALSE(fs::exists(play_file));
}

TEST_F(PlayStatePoll, StoredPlayTimeIsReadStrictlyAndLeftAlone) {
  struct Case {
    std::string content;
    std::uint64_t total;
  };
  const Case cases[] = {
      {R"({"total_seconds":100})", 100},
      {R"({"total_seconds":100,"note":[1,2]})", 100},
      {"{\"total_seconds\":7}\n", 7},
      {R"({"total_seconds":18446744073709551615})", std::numeric_limits<std::uint64_t>::max()},
      {"100", 0},
      {"", 0},
      {R"({"total_seconds":10)", 0},  // torn write
      {R"({"total_seconds":-5})", 0},
      {R"({"total_seconds":1.5})", 0},
      {R"({"total_seconds":"7"})", 0},
      {R"({"total_seconds":18446744073709551616})", 0},
      {R"({"total_seconds":1,"total_seconds":2})", 0},
      {"{}", 0},
      {R"({"total_seconds":1} x)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    test::put_file(play_file, c.content);
    auto answer = poll();
    EXPECT_FALSE(answer.is_running);
    EXPECT_EQ(answer.total_seconds, c.total);
    EXPECT_EQ(test::file_bytes(play_file), c.content);
  }
}

TEST_F(PlayStatePoll, UnusableRunStateIsRemovedAndPlayTimeUntouched) {
  Child game;
  const std::string pid = std::to_string(game.pid());
  const std::string cases[] = {
      "",
      "{}",
      "not json",
      R"({"pid":)" + pid + "}",
      R"({"last_heartbeat":1})",
      R"({"pid":-1,"last_heartbeat":1})",
      R"({"pid":)" + pid + R"(,"last_heartbeat":1.5})",
      R"({"pid":)" + pid + R"(,"last_heartbeat":-1})",
      R"({"pid":4294967296,"last_heartbeat":1})",
      R"({"pid":)" + pid + R"(,"last_heartbeat":1}garbage)",
      R"({"pid":)" + pid + R"(,"last_heartbeat":1,"start_time":"1"})",
      R"({"pid":)" + std::to_string(dead_pid()) + R"(,"last_heartbeat":1})",
  };
  test::put_file(play_file, R"({"total_seconds":5})");
  for (const auto& content : cases) {
    SCOPED_TRACE(content);
    test::put_file(run_file, content);
    auto answer = poll();
    EXPECT_FALSE(answer.is_running);
    EXPECT_EQ(answer.total_seconds, 5u);
    EXPECT_FALSE(fs::exists(run_file));
    EXPECT_EQ(test::file_bytes(play_file), R"({"total_seconds":5})");
  }
}

// Each poll's clock runs 30 s ahead: the game has played that long since
// the launch wrote its first heartbeat.
const UnixClock kHalfAMinuteLater = [] { return unix_now() + 30; };

TEST_F(PlayStatePoll, CountsPlayTimeWhileTheGameRunsAndStopsWhenItEnds) {
  Child game;
  std::uint64_t start = unix_now();
  write_run(game.pid(), start);
  test::put_file(play_file, R"({"total_seconds":100})");

  auto first = poll(kHalfAMinuteLater);
  EXPECT_TRUE(first.is_running);
  RunState beat1 = stored_run();
  EXPECT_EQ(beat1.pid, game.pid());
  EXPECT_EQ(first.total_seconds, 100 + (beat1.last_heartbeat - start));
  EXPECT_GE(first.total_seconds, 130u);
  EXPECT_EQ(test::file_bytes(run_file), R"({"pid":)" + std::to_string(game.pid()) + R"(,"last_heartbeat":)" +
                                            std::to_string(beat1.last_heartbeat) + R"(,"start_time":)" +
                                            std::to_string(*platform::process_start_time(game.pid())) + "}");
  EXPECT_EQ(test::file_bytes(play_file), R"({"total_seconds":)" + std::to_string(first.total_seconds) + "}");

  std::this_thread::sleep_for(2100ms);
  auto second = poll(kHalfAMinuteLater);
  RunState beat2 = stored_run();
  EXPECT_TRUE(second.is_running);
  EXPECT_GE(beat2.last_heartbeat - beat1.last_heartbeat, 2u);
  EXPECT_EQ(second.total_seconds, first.total_seconds + (beat2.last_heartbeat - beat1.last_heartbeat));

  game.end();
  auto after = poll(kHalfAMinuteLater);
  EXPECT_FALSE(after.is_running);
  EXPECT_EQ(after.total_seconds, second.total_seconds);
  EXPECT_FALSE(fs::exists(run_file));
  EXPECT_EQ(stored_total(), second.total_seconds);
}

// A run state that cannot be replaced while playtime.json can (on Windows,
// a file another program holds open; here, a sticky folder in which the
// player may replace only files of their own) is never counted again from
// its old heartbeat: the polls count nothing until a new heartbeat is
// written, and then count the gap once.
TEST_F(PlayStatePoll, ARunStateThatCannotBeReplacedIsNeverCountedTwice) {
  if (!test::can_act_as_another_user()) GTEST_SKIP() << "acting as another user needs root";
  Child game;
  const std::uint64_t start = unix_now();
  write_run(game.pid(), start);
  test::put_file(play_file, R"({"total_seconds":100})");
  ASSERT_EQ(::chown(play_file.c_str(), test::kNobody, test::kNobody), 0);
  fs::permissions(folder, fs::perms(01777));
  test::let_others_through({data.path()});

  // Five polls 3 s apart, as the player: the run state stays root's.
  std::vector<std::uint64_t> totals;
  ::setfsuid(test::kNobody);
  for (std::uint64_t later = 3; later <= 15; later += 3) {
    auto answer = refresh_play_state(app, [&] { return start + later; });
    totals.push_back(answer ? answer->total_seconds : 0);
    EXPECT_TRUE(answer && answer->is_running);
  }
  ::setfsuid(0);
  EXPECT_EQ(totals, std::vector<std::uint64_t>(5, 100));
  EXPECT_EQ(stored_total(), 100u);
  EXPECT_EQ(stored_run().last_heartbeat, start);

  // Once the heartbeat can be written, the 20 s are counted once.
  EXPECT_EQ(poll([&] { return start + 20; }).total_seconds, 120u);
  EXPECT_EQ(stored_run().last_heartbeat, start + 20);
  EXPECT_EQ(stored_total(), 120u);
}

// A poll or launch killed in its rename leaves a temporary file; the next
// poll removes it once it is a minute old, never one still being written.
TEST_F(PlayStatePoll, APollSweepsTheLeftoversOfAKilledWrite) {
  fs::create_directories(folder);
  const auto old_time = fs::file_time_type::clock::now() - 2min;
  const std::pair<const char*, bool> leftovers[] = {
      {"run_state.json.tmp-999999-3", true},
      {"playtime.json.tmp-999999-4", true},
      {"run_state.json.tmp-999999-5", false},
  };
  for (const auto& [name, old] : leftovers) {
    test::put_file(folder / name, "{\"pid\":1");
    if (old) fs::last_write_time(folder / name, old_time);
  }
  poll();
  for (const auto& [name, old] : leftovers) EXPECT_EQ(fs::exists(folder / name), !old) << name;
}

TEST_F(PlayStatePoll, HeartbeatAheadOfTheClockWritesNothing) {
  Child game;
  const std::string run = run_state_text({game.pid(), unix_now() + 1000, platform::process_start_time(game.pid())});
  test::put_file(run_file, run);
  test::put_file(play_file, R"({"total_seconds":9})");
  auto answer = poll();
  EXPECT_TRUE(answer.is_running);
  EXPECT_EQ(answer.total_seconds, 9u);
  EXPECT_EQ(test::file_bytes(run_file), run);
  EXPECT_EQ(test::file_bytes(play_file), R"({"total_seconds":9})");
}

// The page polls every 2 s without waiting: overlapping polls must count
// each second exactly once.
TEST_F(PlayStatePoll, OverlappingPollsCountEachSecondOnce) {
  Child game;
  constexpr int kPolls = 8;
  // 100 s after the heartbeat, and after the game's start.
  const UnixClock later = [] { return unix_now() + 100; };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::uint64_t start = unix_now();
    write_run(game.pid(), start);
    test::put_file(play_file, R"({"total_seconds":0})");
    std::barrier sync(kPolls);
    std::vector<PlayState> answers(kPolls);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPolls; ++i)
      threads.emplace_back([&, i] {
        sync.arrive_and_wait();
        answers[i] = poll(later);
      });
    for (auto& t : threads) t.join();
    std::uint64_t counted = stored_run().last_heartbeat - start;
    EXPECT_EQ(stored_total(), counted);
    for (const auto& a : answers) {
      EXPECT_TRUE(a.is_running);
      EXPECT_LE(a.total_seconds, counted);
      EXPECT_GE(a.total_seconds, 100u);
    }
  }
}

TEST_F(PlayStatePoll, GameStartRecordIsSeenByThePoll) {
  Child game;
  ASSERT_TRUE(record_game_start(game.pid()).ok());
  RunState run = stored_run();
  EXPECT_EQ(run.pid, game.pid());
  EXPECT_LE(unix_now() - run.last_heartbeat, 1u);
  EXPECT_EQ(run.start_time, platform::process_start_time(game.pid()));
  EXPECT_TRUE(poll().is_running);
}

// A live id is the game only when it is the same process: another program
// that got the id (or pid 1 from a stale file) never adds its time.
TEST_F(PlayStatePoll, ALiveIdCountsOnlyWhileItIsTheSameProcess) {
  Child other;
  const std::uint64_t mark = *platform::process_start_time(other.pid());
  // An hour after `other` started, so its old heartbeats still lie after its start.
  const std::uint64_t now = unix_now() + 3600;
  const UnixClock clock = [&] { return now; };
  constexpr std::int64_t kTenYears = 10 * 365 * 24 * 3600;
  struct Case {
    const char* label;
    std::uint32_t pid;
    std::int64_t age;  // seconds since the heartbeat; below 0 it lies ahead
    std::optional<std::uint64_t> start_time;
    bool running;
  };
  const Case cases[] = {
      {"pid 1, no mark, heartbeat 0", 1, static_cast<std::int64_t>(now), std::nullopt, false},
      {"pid 1, no mark, heartbeat ten years ahead", 1, -kTenYears, std::nullopt, false},
      {"another start mark", other.pid(), 5, mark + 1, false},
      {"the same start mark, an old heartbeat", other.pid(), 600, mark, true},
      {"no mark, heartbeat of this very second", other.pid(), 0, std::nullopt, true},
      {"no mark, heartbeat 59 s old", other.pid(), 59, std::nullopt, true},
      {"no mark, heartbeat just at the limit", other.pid(), 60, std::nullopt, true},
      {"no mark, heartbeat 61 s old", other.pid(), 61, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::put_file(play_file, R"({"total_seconds":50})");
    const auto beat = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) - c.age);
    test::put_file(run_file, run_state_text({c.pid, beat, c.start_time}));
    auto answer = refresh_play_state(app, clock);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer->is_running, c.running);
    if (c.running) {
      EXPECT_EQ(stored_run().start_time, c.start_time) << "the heartbeat keeps the mark";
      EXPECT_EQ(answer->total_seconds, 50 + static_cast<std::uint64_t>(c.age));
    } else {
      EXPECT_EQ(answer->total_seconds, 50u);
      EXPECT_FALSE(fs::exists(run_file));
      EXPECT_EQ(test::file_bytes(play_file), R"({"total_seconds":50})");
    }
  }
}

// A file from before the start mark names a live id that may be another
// program's: however often the page polls, its heartbeat ages, so it counts
// for at most the limit and each second once.
TEST_F(PlayStatePoll, AnUnmarkedRunStateAgesWhileThePagePolls) {
  const std::uint32_t live = platform::current_process_id();
  const std::uint64_t beat = 1'000'000;
  const std::string run = run_state_text({live, beat, std::nullopt});
  test::put_file(run_file, run);
  test::put_file(play_file, R"({"total_seconds":100})");
  std::uint64_t now = beat + 5;
  const UnixClock clock = [&] { return now; };
  for (; now <= beat + kUnmarkedHeartbeatLimit; now += 2) {
    SCOPED_TRACE(now - beat);
    auto answer = refresh_play_state(app, clock);
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer->is_running);
    EXPECT_EQ(answer->total_seconds, 100 + (now - beat));
    RunState stored = stored_run();
    EXPECT_EQ(stored.last_heartbeat, beat) << "the heartbeat stays";
    EXPECT_EQ(stored.start_time, std::nullopt);
  }
  auto aged = refresh_play_state(app, clock);
  ASSERT_TRUE(aged.ok());
  EXPECT_FALSE(aged->is_running);
  EXPECT_EQ(aged->total_seconds, 100 + kUnmarkedHeartbeatLimit - 1);
  EXPECT_EQ(stored_total(), 100 + kUnmarkedHeartbeatLimit - 1);
  EXPECT_FALSE(fs::exists(run_file));
}

// Each launcher process that polls such a file starts with nothing in
// memory: how far it was counted must come from the file, or every new
// process counts again from the heartbeat.
TEST_F(PlayStatePoll, AnUnmarkedRunStateIsCountedOnceWhateverProcessPollsIt) {
  const std::uint32_t live = platform::current_process_id();
  const std::uint64_t beat = 1'000'000;
  test::put_file(run_file, run_state_text({live, beat, std::nullopt}));
  test::put_file(play_file, R"({"total_seconds":100})");
  for (std::uint64_t at : {beat + 10, beat + 20, beat + 20, beat + 45}) {
    SCOPED_TRACE(at - beat);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto answer = refresh_play_state(app, [at] { return at; });
      ::_exit(answer.ok() && answer->is_running ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the poll saw the game running";
    EXPECT_EQ(stored_total(), 100 + (at - beat));
    EXPECT_EQ(stored_run().last_heartbeat, beat);
  }
  // Still aged out by its heartbeat.
  auto aged = refresh_play_state(app, [&] { return beat + kUnmarkedHeartbeatLimit + 1; });
  ASSERT_TRUE(aged.ok());
  EXPECT_FALSE(aged->is_running);
  EXPECT_EQ(aged->total_seconds, 145u);
  EXPECT_FALSE(fs::exists(run_file));
}

// A key the poll cannot read is no reason to drop a running game's file:
// the game stays running for the poll and for the next launch.
TEST_F(PlayStatePoll, AnUnreadableCountedUntilKeepsTheGameRunning) {
  Child game;
  const std::string head = R"({"pid":)" + std::to_string(game.pid()) + R"(,"last_heartbeat":)" +
                           std::to_string(unix_now()) + R"(,"start_time":)" +
                           std::to_string(*platform::process_start_time(game.pid()));
  for (std::string bad : {R"("12")", "-1", "1.5", "null", "{}", "18446744073709551616"}) {
    SCOPED_TRACE(bad);
    test::put_file(run_file, head + R"(,"counted_until":)" + bad + "}");
    EXPECT_TRUE(game_running()) << "a second launch would start a second game";
    EXPECT_TRUE(poll().is_running);
    ASSERT_TRUE(fs::exists(run_file));
    EXPECT_EQ(stored_run().start_time, platform::process_start_time(game.pid()));
    EXPECT_TRUE(game_running());
  }
}

// However old the heartbeat, a poll counts no more than the game has run:
// a heartbeat of 0 once added 57 years and saturated a large total.
TEST_F(PlayStatePoll, APollNeverCountsMoreThanTheGameHasRun) {
  constexpr std::uint64_t kYear = 365 * 24 * 3600;
  struct Case {
    const char* label;
    std::uint64_t total;
    std::uint64_t age;  // of the heartbeat, seconds before now; above now it is 0
  };
  const Case cases[] = {
      {"heartbeat 0", 50, std::numeric_limits<std::uint64_t>::max()},
      {"heartbeat 0, a large total", std::numeric_limits<std::uint64_t>::max() - 1000,
       std::numeric_limits<std::uint64_t>::max()},
      {"heartbeat a year old", 50, kYear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::uint64_t before = unix_now();
    Child game;
    const std::uint64_t now = unix_now();
    write_run(game.pid(), c.age > now ? 0 : now - c.age);
    test::put_file(play_file, playtime_text({c.total}));
    auto answer = poll();
    const std::uint64_t after = unix_now();
    EXPECT_TRUE(answer.is_running);
    EXPECT_LE(answer.total_seconds - c.total, after - before + 1) << answer.total_seconds;
    EXPECT_EQ(stored_total(), answer.total_seconds);
  }
}

TEST_F(PlayStatePoll, ATornTotalIsKeptAsideBeforeTheHeartbeatReplacesIt) {
  Child game;
  const std::string torn = R"({"total_seconds":3600)";
  test::put_file(play_file, torn);
  write_run(game.pid(), unix_now());
  auto answer = poll([] { return unix_now() + 10; });
  EXPECT_TRUE(answer.is_running);
  EXPECT_GE(answer.total_seconds, 10u);
  EXPECT_LT(answer.total_seconds, 3600u);
  EXPECT_EQ(stored_total(), answer.total_seconds);

  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("playtime.json.bad-")) kept.push_back(test::file_bytes(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{torn});
}

TEST_F(PlayStatePoll, UnknownRoamingFolderFailsAndChangesNothing) {
  auto presence = std::make_shared<DrpState>();
  presence->mode = PresenceMode::Playing;
  presence->modpack_text = "Aventura";
  app.manage(presence);
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  auto answer = cmd_refresh_play_state(app, json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Failed to get APPDATA directory");
  EXPECT_EQ(presence->mode, PresenceMode::Playing);
  EXPECT_EQ(presence->modpack_text, "Aventura");
  EXPECT_FALSE(record_game_start(1).ok());
}

TEST_F(PlayStatePoll, PresenceSwitchesToPlayingAndBackOncePerChange) {
  test::FakeDiscord peer(data.path() / "run", {});
  std::ostringstream out;
  app.manage(start_presence(out));
  ASSERT_TRUE(peer.wait_frames(2));
  auto details_of = [&](std::size_t i) {
    return json::parse(peer.frames().at(i).payload)["args"]["activity"]["details"].get<std::string>();
  };
  auto settles_at = [&](std::size_t n) {
    std::this_thread::sleep_for(150ms);
    return peer.frames().size() == n;
  };

  poll();  // no game, already in the launcher state
  EXPECT_TRUE(settles_at(2));

  Child game;
  set_presence_modpack(app, "Aventura Ñandú");
  write_run(game.pid(), unix_now());
  EXPECT_TRUE(poll().is_running);
  ASSERT_TRUE(peer.wait_frames(3));
  EXPECT_EQ(details_of(2), "Modpack: Aventura Ñandú");
  poll();
  EXPECT_TRUE(settles_at(3));

  game.end();
  EXPECT_FALSE(poll().is_running);
  ASSERT_TRUE(peer.wait_frames(4));
  EXPECT_EQ(details_of(3), "Preparando para jugar Vantorine!");
  auto presence = app.state<DrpState>();
  EXPECT_EQ(presence->mode, PresenceMode::Launcher);
  EXPECT_FALSE(presence->modpack_text.has_value());
  poll();
  EXPECT_TRUE(settles_at(4));
}

// Discord stopped reading and its pipe is full: each send waits out its
// time-out, but the polls' answers must not wait for it.
TEST_F(PlayStatePoll, AStalledDiscordHoldsNoPoll) {
  test::FakeDiscord peer(data.path() / "run", {.stop_reading_after_handshake = true});
  std::ostringstream out;
  auto presence = start_presence(out);
  app.manage(presence);
  for (int i = 0; i < 100000; ++i)
    if (!presence->client->set_activity(discord::launcher_activity()).ok()) break;

  auto timed_poll = [&] {
    auto start = std::chrono::steady_clock::now();
    auto answer = poll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    return answer;
  };
  Child game;
  write_run(game.pid(), unix_now());
  EXPECT_TRUE(timed_poll().is_running);
  EXPECT_TRUE(timed_poll().is_running);
  game.end();
  EXPECT_FALSE(timed_poll().is_running);
  EXPECT_EQ(presence->mode, PresenceMode::Launcher);
}

}  // namespace
}  // namespace vt
