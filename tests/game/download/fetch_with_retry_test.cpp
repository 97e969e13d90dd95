/*
 * Drives fetch_with_retry against a scripted local server, or a local port expected to refuse
 * connections, and checks the outcome from several sides: the returned result, the pauses asked
 * for, the lines logged and the requests the server saw. Most cases pass hooks that record pauses
 * and lines in the fixture, so no real time is spent between attempts. The last two tests keep the
 * real pause and measure elapsed time instead. Loops that run several cases in one test reset the
 * server and clear the records they check before scripting the next answer.
 */
#include "game/download/fetch_with_retry.h"

#include <gtest/gtest.h>

#include <future>

#include "base/runtime.h"

#include "support/game_world.h"

namespace vt {
namespace {

using std::chrono::milliseconds;

class FetchWithRetryTest : public test::GameWorldTest {
 protected:
  // `retries` counts the attempts after the first, so 3 allows up to four requests. The sleep hook
  // only notes the duration and returns at once.
  Result<http::Response> fetch(const std::string& url, std::uint32_t retries) {
    return fetch_with_retry(*client, url, retries,
                            {.sleep = [this](milliseconds d) { pauses_.push_back(d); },
                             .log_line = [this](const std::string& l) { lines_.push_back(l); }});
  }
  std::vector<milliseconds> pauses_;
  std::vector<std::string> lines_;
};

TEST_F(FetchWithRetryTest, AnAnswerBelow500IsReturnedAtOnce) {
  for (int status : {404, 400}) {
    world().reset();
    pauses_.clear();
    world().script({{"path", "/fabric/v2/versions/loader"}, {"status", status}, {"body", "no"}});
    auto r = fetch(world().url("/fabric/v2/versions/loader"), 3);
    // An error status below 500 still gives an ok result; the caller has to look at `status` to
    // tell it from success.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->body, "no");
    EXPECT_EQ(world().log().size(), 1u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(lines_.empty());
  }
}

// A server error or a reply without a byte fails the attempt like a lost
// connection: retried, and named in the lines and the final error.
TEST_F(FetchWithRetryTest, ServerErrorsAndEmptyRepliesAreRetried) {
  const std::string url = world().url("/x");
  struct Case {
    json fault;
    std::string cause;
  };
  const Case cases[] = {
      {{{"status", 500}, {"body", "<html>"}}, "HTTP 500 Internal Server Error for " + url},
      {{{"status", 503}}, "HTTP 503 Service Unavailable for " + url},
      {{{"status", 200}, {"body", ""}}, "empty reply from server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    for (bool recovers : {true, false}) {
      world().reset();
      pauses_.clear();
      lines_.clear();
      json fault = c.fault;
      fault["path"] = "/x";
      // With `times` set to 1 the fault answers one request and the next falls through to the 200
      // scripted after it. Without it the fault keeps answering, so that 200 is never reached.
      if (recovers) fault["times"] = 1;
      world().script(fault);
      world().script({{"path", "/x"}, {"status", 200}, {"body", "[]"}});
      auto r = fetch(url, 3);
      if (recovers) {
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->body, "[]");
        EXPECT_EQ(lines_, std::vector<std::string>{"Fetch attempt 1/4 failed for " + url + ": " + c.cause});
        EXPECT_EQ(pauses_, std::vector<milliseconds>{milliseconds(500)});
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Failed after 4 attempts: " + c.cause);
        // The last failure is logged too, so four attempts give four lines.
        EXPECT_EQ(lines_.size(), 4u);
        EXPECT_EQ(world().log().size(), 4u);
      }
    }
  }
}

// A document past the client's size or time ceiling was answered: asking
// again would read the same bytes once more, so it ends the retries at once
// with the client's own text.
TEST_F(FetchWithRetryTest, ADocumentPastItsCeilingIsNotAskedForAgain) {
  struct Case {
    const char* what;
    http::ClientOptions options;
    json answer;
    std::string error;  // after the address
  };
  // Grows by two bytes from one, ending at 4097, so a single piece already exceeds the 1024-byte
  // ceiling of the size case.
  std::string piece = "[";
  while (piece.size() < 4096) piece += "0,";
  const Case cases[] = {
      {"size", {.max_document_bytes = 1 << 10}, {{"endless", true}, {"body", piece}}, " is larger than 1 KiB"},
      {"time",
       {.max_document_time = std::chrono::seconds(1)},
       {{"body", std::string(400, ' ')}, {"trickle", {{"bytes", 20}}}},
       " took longer than 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    pauses_.clear();
    lines_.clear();
    // The ceilings are fixed when a client is created, so each case needs its own, and the
    // fixture's `fetch`, tied to the shared client, can't be used.
    auto small = http::Client::create(c.options).value();
    json answer = c.answer;
    answer["path"] = "/big.json";
    world().script(answer);
    const std::string url = world().url("/big.json");
    auto r = fetch_with_retry(*small, url, 3,
                              {.sleep = [this](milliseconds d) { pauses_.push_back(d); },
                               .log_line = [this](const std::string& l) { lines_.push_back(l); }});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "The document at " + url + c.error);
    EXPECT_EQ(world().log().size(), 1u);
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(lines_.empty());
  }
}

TEST_F(FetchWithRetryTest, UnreachableHostIsTriedFourTimesWithDoublingPauses) {
  // Relies on nothing listening on port 1 of the loopback address.
  const std::string url = "http://127.0.0.1:1/v2/versions/loader";
  auto r = fetch(url, 3);
  ASSERT_FALSE(r.ok());
  // Pauses fall only between attempts: three for four attempts, with none after the last.
  EXPECT_EQ(pauses_, (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(2000)}));
  ASSERT_EQ(lines_.size(), 4u);
  const std::string cause = "error sending request: ";
  for (int k = 0; k < 4; ++k) {
    const std::string head = "Fetch attempt " + std::to_string(k + 1) + "/4 failed for " + url + ": " + cause;
    // `rfind` with position 0 matches only at the start; the rest of the cause is left open.
    EXPECT_EQ(lines_[k].rfind(head, 0), 0u) << lines_[k];
  }
  const std::string last = lines_[3].substr(lines_[3].find(cause));
  EXPECT_EQ(r.error(), "Failed after 4 attempts: " + last);
}

TEST_F(FetchWithRetryTest, SecondAttemptAnswersAfterHalfASecondOnStandardError) {
  world().script({{"path", "/x"}, {"close", true}, {"times", 1}});
  world().script({{"path", "/x"}, {"status", 200}, {"body", "[]"}});
  const std::string url = world().url("/x");
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  auto r = fetch_with_retry(*client, url, 3);  // the real pause and standard error
  const auto waited = std::chrono::steady_clock::now() - start;
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->body, "[]");
  EXPECT_GE(waited, milliseconds(500));
  // A second pause would add 1000 ms and reach 1500 ms in total, so this bound shows there was
  // only one.
  EXPECT_LT(waited, milliseconds(1500));
  EXPECT_EQ(err.rfind("Fetch attempt 1/4 failed for " + url + ": error sending request: ", 0), 0u) << err;
  // One newline, found at the very end, means exactly one complete line was written.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(err.back(), '\n');
}

// The pause is a timer wait of the task's runtime; it must not need a free
// worker, since the one that would run it may be the waiting task itself.
TEST_F(FetchWithRetryTest, PauseInsideARuntimeTaskEndsOnASingleWorkerRuntime) {
  Runtime runtime(1);
  std::promise<std::chrono::steady_clock::duration> done;
  runtime.spawn([&] {
    const auto start = std::chrono::steady_clock::now();
    // Only `log_line` is replaced, so the real pause runs: one retry means a single 500 ms wait.
    auto r = fetch_with_retry(*client, "http://127.0.0.1:1/x", 1, {.log_line = [](const std::string&) {}});
    EXPECT_FALSE(r.ok());
    done.set_value(std::chrono::steady_clock::now() - start);
  });
  auto waited = done.get_future();
  // The time limit comes before `get`, which would otherwise block for good if the task never
  // finished.
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_GE(waited.get(), milliseconds(500));
}

}  // namespace
}  // namespace vt
