/*
 * Checks log following first on bytes fed straight to LogLineSplitter, then end to end against a
 * real sh process writing a log in a temporary folder. The process starts first, because
 * start_log_follower needs its pid; the follower's lines and exit event then arrive in the
 * recording sink. The scripts pause between writes so that one line can reach the follower in
 * several pieces.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/process.h"
#include "session/log_follower.h"
#include "session/session_support.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(LogLineSplitter, HandsOutWholeTrimmedLinesOnly) {
  struct Step {
    std::string bytes;
    Lines lines;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string last;  // what finish() hands out
  };
  const std::string big(LogLineSplitter::kMaxPending, 'a');
  const Case cases[] = {
      {"three lines", {{"one\ntwo\nthree\n", {"one", "two", "three"}}}, ""},
      {"blank lines", {{"  \n\t\n\n  x  \n", {"x"}}}, ""},
      {"crlf", {{"line\r\nnext\r\n", {"line", "next"}}}, ""},
      {"unicode blanks", {{"\u3000\u00a0texto\u2003\u2028\n", {"texto"}}}, ""},
      {"line in two halves", {{"second ha", {}}, {"lf\n", {"second half"}}}, ""},
      {"character split", {{"caf\xc3", {}}, {"\xa9 con leche\n", {"caf\u00e9 con leche"}}}, ""},
      {"invalid chunk dropped", {{"bad \xff\nalso here\n", {}}, {"good\n", {"good"}}}, ""},
      {"invalid piece alone", {{"x\xff", {}}, {"y\nz\n", {"y", "z"}}}, ""},
      {"invalid after the last line feed", {{"a\n\xff", {}}, {"b\n", {"b"}}}, ""},
      {"invalid piece after an unfinished line",
       {{"half", {}}, {"\xff rest\nnext\n", {"half"}}, {"ok\n", {"ok"}}},
       ""},
      {"unfinished last line", {{"done\nstill writ", {"done"}}}, "still writ"},
      {"blank unfinished line", {{"done\n   ", {"done"}}}, ""},
      {"overlong line in pieces", {{big + "\xc3", {big}}, {"\xa9\n", {"\u00e9"}}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new splitter, since unfinished bytes carry over from one feed() to the
    // next.
    LogLineSplitter splitter;
    for (const auto& step : c.steps) EXPECT_EQ(splitter.feed(step.bytes), step.lines);
    EXPECT_EQ(splitter.finish(), c.last);
  }
}

class LogFollower : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path log = dir.path() / "instance" / "logs" / "latest.log";
  RecordingEventSink sink;
  Runtime runtime{2};
  App app{sink, runtime};
  static constexpr FollowerTiming kFast{100ms, 50ms};

  // The game: a child that writes the log in timed steps, then exits.
  std::uint32_t start_game(const std::string& script) {
    fs::create_directories(log.parent_path());
    // The arguments after the script become $0 and $1, so the log path needs no quoting inside it.
    // LOG keeps the path because $1 is the function's own argument inside step().
    auto pid =
        platform::spawn_process({.program = "sh", .args = {"-c", "LOG=\"$1\"\n" + script, "sh", log.string()}});
    if (!pid) throw std::runtime_error(pid.error());
    return *pid;
  }

  // The "game-log" payloads, after checking "game-exited" came once, last.
  Lines events_until_exit() {
    EXPECT_TRUE(test::wait_until([&] { return !sink.payloads_of("game-exited").empty(); }, 15s));
    // Joining before the events are copied lets a late line or a second exit show up in the checks
    // below.
    runtime.join();
    auto events = sink.events();
    EXPECT_EQ(sink.payloads_of("game-exited").size(), 1u);
    EXPECT_EQ(events.back().name, "game-exited");
    EXPECT_TRUE(events.back().payload.is_null());
    Lines lines;
    for (const auto& e : events)
      if (e.name == "game-log") lines.push_back(e.payload.get<std::string>());
    return lines;
  }
};

TEST_F(LogFollower, SendsEachLineOnceAsTheGameWritesIt) {
  // printf takes each step as its format, so \303 and \251 become the two bytes of one character,
  // written 0.3 s apart, and \377 becomes a byte that UTF-8 never contains, which costs that line
  // its event.
  auto pid = start_game(R"(
    step() { printf "$1" >> "$LOG"; sleep 0.3; }
    step 'first line\r\n  \n'
    step 'second ha'
    step 'lf\ncaf\303'
    step '\251 con leche\n'
    step 'bad \377 line\n'
    step 'after bad\n'
    step 'tail without lf'
  )");
  start_log_follower(app, pid, log, kFast);
  EXPECT_EQ(events_until_exit(),
            (Lines{"first line", "second half", "caf\u00e9 con leche", "after bad", "tail without lf"}));
}

TEST_F(LogFollower, ReadsARestartedLogFromItsStart) {
  // Before the last write the file holds 23 bytes (8 + 8 + 7); the single > cuts it to the 4 bytes
  // of "new\n". The unfinished "partial" must come out as a line of its own, not joined to "new".
  auto pid = start_game(R"(
    sleep 0.3
    printf 'old one\nold tw' >> "$LOG"; sleep 0.3
    printf 'o\npartial' >> "$LOG"; sleep 0.3
    printf 'new\n' > "$LOG"; sleep 0.3
  )");
  start_log_follower(app, pid, log, kFast);
  EXPECT_EQ(events_until_exit(), (Lines{"old one", "old two", "partial", "new"}));
}

TEST_F(LogFollower, AGameAlreadyGoneOnlyReportsTheExit) {
  test::put_file(log, "never sent\n");
  auto pid = start_game("exit 0");
  // Without this wait the follower could still find the process alive and send the line.
  test::wait_until([&] { return !platform::process_alive(pid); }, 5s);
  start_log_follower(app, pid, log, kFast);
  EXPECT_EQ(events_until_exit(), Lines{});
}

// A game runs for hours: following it must leave the workers to commands.
TEST_F(LogFollower, FollowingAGameHoldsNoWorker) {
  auto pid = start_game("printf 'line\\n' >> \"$LOG\"; sleep 2");
  // Two followers, as two launches start: as many as the runtime has workers.
  for (int i = 0; i < 2; ++i) start_log_follower(app, pid, log, kFast);
  std::promise<void> ran;
  auto done = ran.get_future();
  // The command is queued about 0.3 s in and gets 0.5 s to run, well inside the game's 2 s sleep,
  // so both followers are still at work meanwhile.
  std::this_thread::sleep_for(300ms);
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(done.wait_for(500ms), std::future_status::ready) << "a command waited for the followers";
  EXPECT_TRUE(test::wait_until([&] { return sink.payloads_of("game-exited").size() == 2; }, 15s));
  runtime.join();
  EXPECT_EQ(sink.payloads_of("game-log").size(), 2u);
}

}  // namespace
}  // namespace vt
