#include "game/download/download.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

#include "base/events.h"
#include "base/runtime.h"
#include "base/sha1.h"
#include "support/files.h"
#include "support/game_world.h"
#include "support/raw_peer.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using ::vt::test::file_bytes;

using ::vt::test::put_file;

std::string random_bytes(std::size_t n) {
  std::mt19937 gen(42);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

class DownloadTest : public test::GameWorldTest {
 protected:
  void SetUp() override {
    GameWorldTest::SetUp();
    world().set_fixtures(served_.path());
  }
  // A file the world serves at /static/<name>; answers its address.
  std::string serve(const std::string& name, const std::string& data) {
    put_file(served_ / name, data);
    return world().url("/static/" + name);
  }
  std::vector<json> ranges() {
    std::vector<json> out;
    for (auto& e : world().log()) out.push_back(e["headers"].value("range", json()));
    return out;
  }
  Status fetch(const std::string& url, const fs::path& dest, std::optional<std::string> label = {},
               const DownloadHooks& hooks = {}, const std::optional<FileCheck>& check = {}) {
    return download_file(
        *client, {.url = url, .dest = dest, .app = &app, .label = std::move(label), .check = check, .hooks = hooks});
  }
  // A download cut off after `at` bytes, as a killed launcher leaves it: the
  // temporary file and its record. The world's log starts afresh.
  void interrupt(const std::string& url, const fs::path& dest, int at) {
    const std::string path = url.substr(world().url().size());
    world().script({{"path", path}, {"drop_after", at}, {"times", 1}});
    ASSERT_FALSE(fetch(url, dest).ok());
    ASSERT_EQ(fs::file_size(download_temp_path(dest)), static_cast<std::uintmax_t>(at));
    ASSERT_TRUE(fs::exists(download_record_path(dest)));
    world().reset();
  }
  // A complete temporary file and its record, left by a move that failed.
  void leave_complete(const std::string& url, const fs::path& dest) {
    DownloadHooks stuck{.rename = [](const fs::path&,
                                     const fs::path&) { return std::make_error_code(std::errc::permission_denied); },
                        .sleep = [](milliseconds) {}};
    ASSERT_FALSE(fetch(url, dest, {}, stuck).ok());
    world().reset();
  }

  vt::test::TempDir served_;
  // Where the downloads land, away from the game folders the rig makes.
  fs::path data_ = tmp / "data";
};

TEST_F(DownloadTest, FirstDownloadFetchesWholeFileWithoutRangeAndReplacesTheOldOne) {
  const std::string data = random_bytes(50000);
  const auto url = serve("lib.jar", data);
  const auto dest = data_ / "libraries/a/b/lib.jar";
  put_file(dest, "old");

  ASSERT_TRUE(fetch(url, dest).ok());
  EXPECT_EQ(file_bytes(dest), data);
  EXPECT_FALSE(fs::exists(data_ / "libraries/a/b/lib.jar.tmp"));
  EXPECT_EQ(ranges(), std::vector<json>{json()});
}

TEST_F(DownloadTest, ResumesAfterAConnectionDroppedMidBody) {
  const std::string data = random_bytes(400000);
  const auto url = serve("client.jar", data);
  const auto dest = data_ / "client.jar";
  world().script({{"path", "/static/client.jar"}, {"drop_after", 100000}, {"times", 1}});

  auto first = fetch(url, dest);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().rfind("Chunk error: " + quoted_path(data_ / "client.jar.tmp") +
                                    ": error reading response body: ",
                                0),
            0u)
      << first.error();
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_EQ(fs::file_size(data_ / "client.jar.tmp"), 100000u);

  ASSERT_TRUE(fetch(url, dest, "Downloading Minecraft 1.20.1…").ok());
  EXPECT_EQ(file_bytes(dest), data);
  EXPECT_EQ(ranges(), (std::vector<json>{json(), "bytes=100000-"}));
  // The resumed request names the version it continues (the world's ETag).
  auto log = world().log();
  EXPECT_FALSE(log.at(0)["headers"].contains("if-range"));
  EXPECT_EQ(log.at(1)["headers"].value("if-range", "").rfind('"', 0), 0u) << log.at(1)["headers"].dump();
  EXPECT_FALSE(fs::exists(download_record_path(dest)));
  // The resumed call starts at the share it already had.
  auto st = statuses();
  ASSERT_FALSE(st.empty());
  EXPECT_GE(std::stoi(st.front().substr(st.front().find('(') + 1)), 25) << st.front();
  EXPECT_EQ(st.back(), "Downloading Minecraft 1.20.1… (100%)");
}

// Each case leaves a partial temporary file; the answer to the ranged request
// decides whether it may be continued.
struct RestartCase {
  const char* name;
  json fault;  // applied to the first request only
  friend void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }
};

class DownloadRestartTest : public DownloadTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(DownloadRestartTest, UnusableRangedAnswerStartsTheFileAfresh) {
  const std::string data = random_bytes(60000);
  const auto url = serve("asset", data);
  const auto dest = data_ / "objects/ab/asset";
  interrupt(url, dest, 20000);
  json fault = GetParam().fault;
  fault["path"] = "/static/asset";
  fault["times"] = 1;
  world().script(fault);

  auto r = fetch(url, dest);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(file_bytes(dest), data);
  EXPECT_EQ(ranges().at(0), "bytes=20000-");
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadRestartTest,
                         ::testing::Values(RestartCase{"ServerIgnoresRange", {{"ignore_range", true}}},
                                           RestartCase{"RangeStartsElsewhere",
                                                       {{"status", 206},
                                                        {"body", "WRONGPART"},
                                                        {"headers", {{"Content-Range", "bytes 5-13/60000"}}}}},
                                           RestartCase{"RangeNotSatisfiable", {{"status", 416}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, CompleteLeftoverGets416AndIsFetchedAgainWithoutRange) {
  const std::string data = random_bytes(30000);
  const auto url = serve("java-21.zip", data);
  const auto dest = data_ / "java-21.zip";
  leave_complete(url, dest);

  ASSERT_TRUE(fetch(url, dest).ok());
  EXPECT_EQ(file_bytes(dest), data);
  EXPECT_EQ(ranges(), (std::vector<json>{"bytes=30000-", json()}));
}

// A leftover from an older version of the file must never be spliced with
// the new one: each case ends with exactly the new file.
TEST_F(DownloadTest, LeftoverOfAnOlderVersionIsNeverContinuedWithTheNewOne) {
  struct Case {
    const char* what;
    std::size_t new_size;
    json fault;          // on the first request after the change
    bool drop_record;    // the leftover's record is gone
    const char* record;  // or replaced by this text
    std::vector<json> ranges;
  };
  const Case cases[] = {
      {"host checks If-Range", 60000, nullptr, false, nullptr, {"bytes=20000-"}},
      {"host ignores If-Range, length differs",
       70000,
       {{"ignore_if_range", true}},
       false,
       nullptr,
       {"bytes=20000-", json()}},
      {"host ignores If-Range, same length",
       60000,
       {{"ignore_if_range", true}},
       false,
       nullptr,
       {"bytes=20000-", json()}},
      {"no record", 60000, nullptr, true, nullptr, {json()}},
      {"record without validator", 60000, nullptr, false, R"({"length":60000})", {json()}},
      {"record not JSON", 60000, nullptr, false, "{", {json()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    const auto dest = data_ / "mods/x.jar";
    fs::remove_all(data_ / "mods");
    const std::string old_version = random_bytes(60000);
    std::string new_version = random_bytes(c.new_size + 1).substr(1);
    const auto url = serve("x.jar", old_version);
    interrupt(url, dest, 20000);
    serve("x.jar", new_version);
    if (c.drop_record) fs::remove(download_record_path(dest));
    if (c.record) put_file(download_record_path(dest), c.record);
    if (!c.fault.is_null()) {
      json f = c.fault;
      f["path"] = "/static/x.jar";
      f["times"] = 1;
      world().script(f);
    }

    auto r = fetch(url, dest);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(file_bytes(dest) == new_version) << "the file was spliced";
    EXPECT_EQ(ranges(), c.ranges);
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
  }
}

// Bytes that are not the ones the record names never reach the destination
// and leave nothing to resume; a later call starts from byte 0.
TEST_F(DownloadTest, BytesThatFailTheirHashAreRemovedWithTheirLeftover) {
  const std::string data = random_bytes(60000);
  const auto url = serve("client.jar", data);
  const auto dest = data_ / "client.jar";
  const auto check = sha1_check(sha1_hex(data), data.size());
  ASSERT_TRUE(check);
  std::string changed = data;
  for (auto& c : changed) c = static_cast<char>(c ^ 0x5A);  // as the world's changed_body
  const std::string spliced = data.substr(0, 20000) + changed.substr(20000);
  struct Case {
    const char* what;
    bool leftover;
    std::string received;
    std::vector<json> ranges;
  };
  const Case cases[] = {
      {"changed file", false, changed, {json()}},
      // The validator still names the old file, so only the hash tells.
      {"rest of a changed file behind a leftover", true, spliced, {"bytes=20000-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    put_file(dest, "old");
    if (c.leftover) interrupt(url, dest, 20000);
    world().script({{"path", "/static/client.jar"}, {"changed_body", true}, {"ignore_if_range", true}, {"times", 1}});

    auto r = fetch(url, dest, {}, {}, check);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Hash mismatch for " + quoted_path(dest) + ": expected SHA-1 " + sha1_hex(data) +
                             ", received " + sha1_hex(c.received));
    EXPECT_EQ(ranges(), c.ranges);
    EXPECT_EQ(file_bytes(dest), "old");
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));

    world().reset();
    ASSERT_TRUE(fetch(url, dest, {}, {}, check).ok());
    EXPECT_TRUE(file_bytes(dest) == data);
    EXPECT_EQ(ranges(), std::vector<json>{json()});
  }
}

// A file that arrives whole in one held buffer needs no resume record (a
// leftover without one starts afresh); a larger one has its record from its
// first written byte, so a transfer cut off past the buffer is continued.
TEST_F(DownloadTest, OnlyABodyLargerThanOneBufferIsRecordedForAResume) {
  struct Case {
    const char* what;
    std::size_t size;
    bool recorded;
  };
  for (const Case c : {Case{"small", 20000, false}, Case{"large", 3u << 20, true}}) {
    SCOPED_TRACE(c.what);
    const std::string data = random_bytes(c.size);
    const auto url = serve(std::string(c.what) + ".jar", data);
    const auto dest = data_ / (std::string(c.what) + ".jar");
    bool recorded_at_move = !c.recorded;
    DownloadHooks look{.rename =
                           [&](const fs::path& from, const fs::path& to) {
                             recorded_at_move = fs::exists(download_record_path(dest));
                             std::error_code ec;
                             fs::rename(from, to, ec);
                             return ec;
                           },
                       .sleep = {}};
    ASSERT_TRUE(fetch(url, dest, {}, look, sha1_check(sha1_hex(data), data.size())).ok());
    EXPECT_EQ(recorded_at_move, c.recorded);
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
  }

  const std::string data = random_bytes(3u << 20);
  const auto url = serve("cut.jar", data);
  const auto dest = data_ / "cut.jar";
  interrupt(url, dest, 2u << 20);
  ASSERT_TRUE(fetch(url, dest, {}, {}, sha1_check(sha1_hex(data), data.size())).ok());
  EXPECT_EQ(ranges(), std::vector<json>{"bytes=2097152-"});
}

// Bytes of the right hash but another length than the record's are named as
// a size mismatch (once reported as a hash mismatch with the same hash twice);
// a length above the record's is refused at the head.
TEST_F(DownloadTest, ASizeOffByOneIsNamedAsASizeMismatch) {
  const std::string data = random_bytes(3000);
  const auto url = serve("lib.jar", data);
  const auto dest = data_ / "lib.jar";
  const std::pair<std::uint64_t, const char*> cases[] = {{data.size() + 1, "received"},
                                                         {data.size() - 1, "announced"}};
  for (const auto& [size, how] : cases) {
    SCOPED_TRACE(size);
    put_file(dest, "old");
    auto r = fetch(url, dest, {}, {}, sha1_check(sha1_hex(data), size));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Size mismatch for " + quoted_path(dest) + ": expected " + std::to_string(size) +
                             " bytes, " + how + " 3000");
    EXPECT_EQ(file_bytes(dest), "old");
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
  }
}

// An answer that goes on past the record's size (no length, or a length
// above it) is cut off at once, not written until the disk is full. A file
// larger than the held buffer has its temporary file and record on disk by
// then: both go.
TEST_F(DownloadTest, AnAnswerLongerThanTheRecordSaysIsCutOffAndLeavesNothing) {
  struct Case {
    const char* what;
    std::size_t size;
    json answer;
    const char* how;
  };
  const Case cases[] = {
      {"endless", 2243, {{"endless", true}}, "received "},
      {"length above the size", 2243, {{"body", std::string(400000, 'x')}}, "announced "},
      {"endless, past the held buffer", (3u << 20) / 2, {{"endless", true}}, "received "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    const std::string data = random_bytes(c.size);
    const auto url = serve("asset", data);
    const auto dest = data_ / "asset";
    json answer = c.answer;
    answer["path"] = "/static/asset";
    world().script(answer);
    auto r = fetch(url, dest, {}, {}, sha1_check(sha1_hex(data), data.size()));
    ASSERT_FALSE(r.ok());
    const std::string head = "Size mismatch for " + quoted_path(dest) + ": expected " + std::to_string(c.size) +
                             " bytes, " + c.how;
    ASSERT_EQ(r.error().substr(0, head.size()), head) << r.error();
    const auto received = std::stoull(r.error().substr(head.size()));
    EXPECT_GT(received, c.size);
    EXPECT_LT(received, c.size + 1024u * 1024u) << "stopped soon after the record's size";
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
    EXPECT_EQ(world().log().size(), 1u);
  }
}

// Every size a record gives is exact, with or without a usable hash: a body
// that ends cleanly short of it is refused like one that runs on past it,
// and neither leaves a file, a temporary file or a record.
TEST_F(DownloadTest, ARecordsSizeHoldsOnItsOwnAndABodyThatEndsShortLeavesNothing) {
  const std::string malformed = "not-a-sha1";
  struct Case {
    const char* what;
    std::size_t served;
    json answer;  // null: the file as served
    std::optional<FileCheck> check;
    std::optional<std::uint64_t> size;
    std::string error;  // its start, {dest} for the destination
  };
  const Case cases[] = {
      {"malformed hash, endless answer",
       2245,
       {{"endless", true}},
       file_check_of(json{{"sha1", malformed}, {"size", 2245u}}),
       std::nullopt,
       "Size mismatch for {dest}: expected 2245 bytes, received "},
      {"malformed hash, one byte short", 2244, nullptr, file_check_of(json{{"sha1", malformed}, {"size", 2245u}}),
       std::nullopt, "Size mismatch for {dest}: expected 2245 bytes, received 2244"},
      {"size without a hash, one byte short", 29, nullptr, std::nullopt, 30,
       "Size mismatch for {dest}: expected 30 bytes, received 29"},
      {"size without a hash, another length short", 30, nullptr, std::nullopt, 31,
       "Size mismatch for {dest}: expected 31 bytes, received 30"},
      {"past the held buffer, short", 3u << 20, nullptr, std::nullopt, (3u << 20) + 1,
       "Size mismatch for {dest}: expected 3145729 bytes, received 3145728"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    const auto url = serve("sized.jar", random_bytes(c.served));
    const auto dest = data_ / "sized.jar";
    put_file(dest, "old");
    if (!c.answer.is_null()) {
      json answer = c.answer;
      answer["path"] = "/static/sized.jar";
      world().script(answer);
    }
    auto r = download_file(*client, {.url = url, .dest = dest, .check = c.check, .size = c.size});
    ASSERT_FALSE(r.ok());
    std::string want = c.error;
    want.replace(want.find("{dest}"), 6, quoted_path(dest));
    ASSERT_EQ(r.error().substr(0, want.size()), want) << r.error();
    if (r.error().size() > want.size()) {
      EXPECT_LT(std::stoull(r.error().substr(want.size())), 2245u + 1024u * 1024u);
    }
    EXPECT_EQ(file_bytes(dest), "old");
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
  }

  // Only a transfer that broke off keeps its leftover, and is continued.
  world().reset();
  const std::string data = random_bytes(3u << 20);
  const auto url = serve("cut.jar", data);
  const auto dest = data_ / "cut.jar";
  world().script({{"path", "/static/cut.jar"}, {"drop_after", 2u << 20}, {"times", 1}});
  auto cut = download_file(*client, {.url = url, .dest = dest, .size = data.size()});
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().rfind("Chunk error: ", 0), 0u) << cut.error();
  EXPECT_TRUE(fs::exists(download_record_path(dest)));
  ASSERT_TRUE(download_file(*client, {.url = url, .dest = dest, .size = data.size()}).ok());
  EXPECT_TRUE(file_bytes(dest) == data);
  EXPECT_EQ(ranges(), (std::vector<json>{json(), "bytes=2097152-"}));
}

// A file whose record gives no size stops at its kind's ceiling; a length
// above the ceiling, or above a size given without a hash, is refused at the
// head. A resumed answer's length is the rest: offset and rest together
// count. Nothing is left to resume.
TEST_F(DownloadTest, AFileOfNoKnownSizeStopsAtItsCeilingAndLeavesNothing) {
  const std::string data = random_bytes(60000);
  const auto url = serve("mod.jar", data);
  const auto dest = data_ / "mod.jar";
  const std::string big_length = std::to_string(std::uint64_t{2} << 30);
  struct Case {
    const char* what;
    json answer;  // null: the file as served
    std::optional<std::uint64_t> size;
    std::uint64_t ceiling;
    int leftover;  // bytes a cut-off first attempt left, or 0
    std::string error;
  };
  const Case cases[] = {
      {"endless", {{"endless", true}}, std::nullopt, 40000, 0, "Size limit exceeded for {dest}: at most 40000 bytes"},
      {"endless, past the held buffer",
       {{"endless", true}},
       std::nullopt,
       (3u << 20) / 2,
       0,
       "Size limit exceeded for {dest}: at most 1572864 bytes"},
      {"endless, with a size",
       {{"endless", true}},
       50000,
       kFileCeiling,
       0,
       "Size mismatch for {dest}: expected 50000 bytes"},
      {"length above the ceiling",
       {{"headers", {{"Content-Length", big_length}}}, {"drop_after", 5}},
       std::nullopt,
       kFileCeiling,
       0,
       "Size limit exceeded for {dest}: at most 536870912 bytes, announced " + big_length},
      {"length above the size",
       {{"headers", {{"Content-Length", big_length}}}, {"drop_after", 5}},
       50000,
       kFileCeiling,
       0,
       "Size mismatch for {dest}: expected 50000 bytes, announced " + big_length},
      {"resumed, rest below the ceiling, whole above it", nullptr, std::nullopt, 50000, 20000,
       "Size limit exceeded for {dest}: at most 50000 bytes, announced 60000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    fs::remove_all(data_);
    if (c.leftover) interrupt(url, dest, c.leftover);
    if (!c.answer.is_null()) {
      json answer = c.answer;
      answer["path"] = "/static/mod.jar";
      world().script(answer);
    }
    auto r = download_file(*client, {.url = url, .dest = dest, .size = c.size, .ceiling = c.ceiling});
    ASSERT_FALSE(r.ok());
    std::string want = c.error;
    want.replace(want.find("{dest}"), 6, quoted_path(dest));
    ASSERT_EQ(r.error().substr(0, want.size()), want) << r.error();
    if (r.error().size() > want.size()) {
      const std::string rest = r.error().substr(want.size());
      ASSERT_EQ(rest.rfind(", received ", 0), 0u) << r.error();
      EXPECT_LT(std::stoull(rest.substr(11)), c.size.value_or(c.ceiling) + 1024u * 1024u);
    }
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(download_record_path(dest)));
    EXPECT_EQ(world().log().size(), 1u);
  }

  // At the ceiling exactly, the resumed file is whole.
  world().reset();
  fs::remove_all(data_);
  interrupt(url, dest, 20000);
  ASSERT_TRUE(download_file(*client, {.url = url, .dest = dest, .ceiling = 60000}).ok());
  EXPECT_TRUE(file_bytes(dest) == data);
  EXPECT_EQ(ranges(), std::vector<json>{"bytes=20000-"});
}

// Partial content is the file only as the continuation that was asked for.
TEST_F(DownloadTest, PartialAnswerThatWasNotAskedForFailsTheDownload) {
  const std::string data = random_bytes(10);
  const auto url = serve("pin.txt", data);
  const auto dest = data_ / "pin.txt";
  const json unasked = {{"path", "/static/pin.txt"},
                        {"status", 206},
                        {"body", "56789"},
                        {"headers", {{"Content-Range", "bytes 5-9/10"}}},
                        {"times", 1}};

  // No leftover: no Range is sent, so a 206 is not the whole file.
  world().script(unasked);
  auto fresh = fetch(url, dest);
  ASSERT_FALSE(fresh.ok());
  EXPECT_EQ(fresh.error(), "HTTP 206 Partial Content for " + url);
  EXPECT_FALSE(fs::exists(dest));

  // A leftover whose continuation starts elsewhere: the request sent again
  // without Range may not take a 206 either.
  world().reset();
  fs::remove(download_temp_path(dest));
  serve("pin.txt", random_bytes(30000));
  interrupt(url, dest, 100);
  world().script({{"path", "/static/pin.txt"},
                  {"status", 206},
                  {"body", "x"},
                  {"headers", {{"Content-Range", "bytes 7-7/30000"}}},
                  {"times", 1}});
  world().script(unasked);
  auto resent = fetch(url, dest);
  ASSERT_FALSE(resent.ok());
  EXPECT_EQ(resent.error(), "HTTP 206 Partial Content for " + url);
  EXPECT_EQ(ranges(), (std::vector<json>{"bytes=100-", json()}));
  EXPECT_FALSE(fs::exists(dest));
}

// With a header given twice, the last one counts: here a stale Content-Range
// before the real one must not make the resume start over.
TEST_F(DownloadTest, LastOfARepeatedAnswerHeaderIsTheOneTaken) {
  const std::string data = random_bytes(60000);
  const auto url = serve("lib.jar", data);
  const auto dest = data_ / "lib.jar";
  interrupt(url, dest, 20000);
  world().script(
      {{"path", "/static/lib.jar"}, {"headers", {{"Content-Range", "bytes 0-59999/60000"}}}, {"times", 1}});

  ASSERT_TRUE(fetch(url, dest).ok());
  EXPECT_TRUE(file_bytes(dest) == data);
  EXPECT_EQ(ranges(), std::vector<json>{"bytes=20000-"});
}

// A validator that is not UTF-8 once threw inside the transfer and ended the
// launcher; it now counts as no validator, so nothing is kept to resume.
TEST_F(DownloadTest, AValidatorThatIsNotUtf8IsNotRecorded) {
  vt::test::RawPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: \"v\xf4\"\r\n\r\n0123456789"});
  const auto dest = data_ / "odd.jar";
  ASSERT_TRUE(fetch(peer.url("/odd.jar"), dest).ok());
  EXPECT_EQ(file_bytes(dest), "0123456789");
  EXPECT_FALSE(fs::exists(download_record_path(dest)));
}

// A host that sends a few bytes at a time holds the launch no longer than a
// silent one; what arrived is kept for the next attempt.
TEST_F(DownloadTest, TrickleBelowAKibibytePerWindowIsAStall) {
  const auto slow_client = http::Client::create({.stall_timeout = std::chrono::seconds(1)}).value();
  const std::string data = random_bytes(8000);
  const auto url = serve("slow.jar", data);

  world().script({{"path", "/static/slow.jar"}, {"trickle", {{"bytes", 32}, {"every_ms", 100}}}, {"times", 1}});
  const auto start = std::chrono::steady_clock::now();
  auto slow = download_file(*slow_client, {.url = url, .dest = data_ / "slow.jar"});
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().rfind("Chunk error: " + quoted_path(data_ / "slow.jar.tmp") +
                                   ": error reading response body: ",
                               0),
            0u)
      << slow.error();
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_GT(fs::file_size(data_ / "slow.jar.tmp"), 0u);

  // Well above the floor, a slow host is not cut off.
  world().script({{"path", "/static/slow.jar"}, {"trickle", {{"bytes", 400}, {"every_ms", 100}}}, {"times", 1}});
  auto steady = download_file(*client, {.url = url, .dest = data_ / "steady.jar"});
  ASSERT_TRUE(steady.ok()) << steady.error();
  EXPECT_TRUE(file_bytes(data_ / "steady.jar") == data);
}

TEST_F(DownloadTest, FailedStatusEndsWithItsTextAndTouchesNoFile) {
  struct Case {
    std::vector<json> faults;
    std::string text;
    std::size_t requests;
  };
  const Case cases[] = {
      {{{{"status", 404}}}, "HTTP 404 Not Found for ", 1},
      {{{{"status", 599}}}, "HTTP 599 <unknown status code> for ", 1},
      {{{{"status", 416}, {"times", 1}}, {{"status", 404}}}, "HTTP 404 Not Found for ", 2},
      {{{{"status", 416}}}, "HTTP 416 Range Not Satisfiable for ", 2},  // a second 416 is not retried
  };
  const auto url = serve("f.bin", random_bytes(1000));
  const auto dest = data_ / "f.bin";
  for (const auto& c : cases) {
    world().reset();
    for (auto f : c.faults) {
      f["path"] = "/static/f.bin";
      world().script(f);
    }
    put_file(dest, "old");
    put_file(data_ / "f.bin.tmp", "partial");
    put_file(download_record_path(dest), R"({"validator":"\"v1\"","length":1000})");
    auto r = fetch(url, dest);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.text + url);
    EXPECT_EQ(world().log().size(), c.requests) << c.text;
    EXPECT_EQ(file_bytes(dest), "old");
    EXPECT_EQ(file_bytes(data_ / "f.bin.tmp"), "partial");
  }
}

TEST_F(DownloadTest, FollowsRedirectsButRefusesFileAddresses) {
  const std::string data = random_bytes(2000);
  serve("real.bin", data);
  world().script({{"path", "/cdn/moved.bin"}, {"redirect", "/static/real.bin"}});
  ASSERT_TRUE(fetch(world().url("/cdn/moved.bin"), data_ / "a.bin").ok());
  EXPECT_EQ(file_bytes(data_ / "a.bin"), data);

  const std::string file_url = "file://" + (served_ / "real.bin").string();
  world().script({{"path", "/cdn/to-file"}, {"redirect", file_url}});
  for (const auto& url : {file_url, world().url("/cdn/to-file")}) {
    auto r = fetch(url, data_ / "b.bin");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Download " + url + " failed: ", 0), 0u) << r.error();
    EXPECT_FALSE(fs::exists(data_ / "b.bin"));
    EXPECT_FALSE(fs::exists(data_ / "b.bin.tmp"));
  }
}

TEST_F(DownloadTest, ProgressGrowsByWholePercentsUpTo100) {
  const auto url = serve("big.bin", random_bytes(2'000'000));
  ASSERT_TRUE(fetch(url, data_ / "big.bin", "Downloading big.bin (1/3)").ok());
  auto st = statuses();
  ASSERT_GE(st.size(), 2u);
  EXPECT_LE(st.size(), 100u);
  int last = 0;
  const std::string prefix = "Downloading big.bin (1/3) (";
  for (const auto& s : st) {
    ASSERT_EQ(s.rfind(prefix, 0), 0u) << s;
    ASSERT_EQ(s.substr(s.size() - 2), "%)") << s;
    int pct = std::stoi(s.substr(prefix.size()));
    EXPECT_GT(pct, last) << s;
    last = pct;
  }
  EXPECT_EQ(last, 100);
}

TEST_F(DownloadTest, NoProgressWithoutLabelHandleOrKnownLength) {
  const std::string data = random_bytes(200000);
  const auto url = serve("p.bin", data);
  const auto empty_url = serve("empty.bin", "");
  struct Case {
    const char* what;
    std::string url;
    bool with_app;
    std::optional<std::string> label;
    bool chunked;
  };
  const Case cases[] = {
      {"no label", url, true, std::nullopt, false},
      {"no handle", url, false, "Restoring p.bin", false},
      {"no length", url, true, "Restoring p.bin", true},
      {"length 0", empty_url, true, "Restoring empty.bin", false},
  };
  for (const auto& c : cases) {
    world().reset();
    if (c.chunked) world().script({{"path", "/static/p.bin"}, {"chunked", true}});
    const auto dest = data_ / c.what;
    auto r =
        download_file(*client, {.url = c.url, .dest = dest, .app = c.with_app ? &app : nullptr, .label = c.label});
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(fs::file_size(dest), c.url == url ? data.size() : 0u) << c.what;
    EXPECT_TRUE(statuses().empty()) << c.what;
  }
}

TEST_F(DownloadTest, SingleChunkGivesExactlyOneEventAt100) {
  const auto url = serve("pin.txt", "0.15.11");
  ASSERT_TRUE(fetch(url, data_ / "pin.txt", "Restoring pin.txt").ok());
  EXPECT_EQ(statuses(), std::vector<std::string>{"Restoring pin.txt (100%)"});
}

TEST_F(DownloadTest, DestinationFolderIsRefusedAfterTheBodyIsKept) {
  const std::string data = random_bytes(5000);
  const auto url = serve("mods", data);
  fs::create_directories(data_ / "mods");
  auto r = fetch(url, data_ / "mods");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Access Denied: Destination is a directory, not a file! " + quoted_path(data_ / "mods"));
  EXPECT_EQ(file_bytes(data_ / "mods.tmp"), data);
}

TEST_F(DownloadTest, FileErrorsNameTheTemporaryFileAndTheSystemReason) {
  const auto url = serve("w.bin", random_bytes(5000));
  put_file(data_ / "blocker", "a file where a folder should be");
  fs::create_symlink("/dev/full", data_ / "full.bin.tmp");  // every write fails

  auto open = fetch(url, data_ / "blocker/sub/w.bin");
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error(),
            "Open tmp file " + quoted_path(data_ / "blocker/sub/w.bin.tmp") + ": Not a directory (os error 20)");

  auto write = fetch(url, data_ / "full.bin");
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error(),
            "Write error: " + quoted_path(data_ / "full.bin.tmp") + ": No space left on device (os error 28)");
  EXPECT_FALSE(fs::exists(data_ / "full.bin"));
}

TEST_F(DownloadTest, MoveIsRetriedTenTimesWith150msPausesAndKeepsTheOldFile) {
  const std::string data = random_bytes(3000);
  const auto url = serve("x.jar", data);
  const auto dest = data_ / "x.jar";
  const auto tmp = data_ / "x.jar.tmp";

  struct Case {
    int failures;  // rename fails this many times first
    bool ok;
    int calls;
  };
  for (const Case c : {Case{3, true, 4}, Case{9, true, 10}, Case{100, false, 10}}) {
    put_file(dest, "old");
    int calls = 0;
    std::vector<milliseconds> pauses;
    DownloadHooks hooks{
        .rename =
            [&](const fs::path& from, const fs::path& to) {
              EXPECT_EQ(from, tmp);
              EXPECT_EQ(to, dest);
              if (++calls <= c.failures) return std::make_error_code(std::errc::device_or_resource_busy);
              std::error_code ec;
              fs::rename(from, to, ec);
              return ec;
            },
        .sleep = [&](milliseconds d) { pauses.push_back(d); },
    };
    auto r = fetch(url, dest, {}, hooks);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(pauses, std::vector<milliseconds>(c.calls - 1, milliseconds(150)));
    if (c.ok) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(file_bytes(dest), data);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), "Rename error (os error 5) after 10 attempts. " + quoted_path(tmp) + " -> " +
                               quoted_path(dest) + ": Device or resource busy (os error 16)");
      EXPECT_EQ(file_bytes(dest), "old");
      EXPECT_EQ(file_bytes(tmp), data);
    }
  }
}

// A record's `sha1` is a check only as exactly 40 hex digits, in either
// case; anything else checks no hash rather than one no file can pass, and
// the record's size still holds on its own.
TEST(FileCheck, ARecordsSha1IsACheckOnlyAsFortyHexDigitsAndItsSizeHoldsWithoutIt) {
  const std::string lower = "9b2d3f4c5e6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c";
  std::string upper = lower;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string sha1;
    std::optional<std::string> check;
  } cases[] = {
      {lower, lower},
      {upper, lower},
      {lower.substr(0, 39), std::nullopt},
      {lower + "0", std::nullopt},
      {lower.substr(0, 39) + "g", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sha1);
    auto check = file_check_of(json{{"sha1", c.sha1}, {"size", 2243u}});
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->sha1, c.check);
    EXPECT_EQ(check->size, std::optional<std::uint64_t>(2243));
    auto unsized = file_check_of(json{{"sha1", c.sha1}, {"size", "2243"}});
    ASSERT_EQ(unsized.has_value(), c.check.has_value());
    if (unsized) {
      EXPECT_EQ(unsized->sha1, c.check);
    }
  }
  auto size_only = file_check_of(json{{"size", 30u}});
  ASSERT_TRUE(size_only.has_value());
  EXPECT_EQ(size_only->sha1, std::nullopt);
  EXPECT_EQ(size_only->size, std::optional<std::uint64_t>(30));
  EXPECT_FALSE(file_check_of(json{{"sha1", 5}}).has_value());
}

TEST(DownloadNames, TemporaryNameKeepsTheWholeFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"v/1.20.1.jar", "v/1.20.1.jar.tmp"},
      {"cfg/a.json", "cfg/a.json.tmp"},  // a.json and a.toml never share a leftover
      {"cfg/a.toml", "cfg/a.toml.tmp"},
      {"objects/ab/abcdef0123", "objects/ab/abcdef0123.tmp"},
  };
  for (const auto& [dest, tmp] : cases) EXPECT_EQ(download_temp_path(dest), fs::path(tmp));
}

TEST(DownloadNames, QuotedPathEscapesLikeTheErrorTextsNeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Games\\a.jar", R"("C:\\Games\\a.jar")"},
      {"it's \"x\"", R"("it\'s \"x\"")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("x\x01y\x7f", 4), R"("x\u{1}y\u{7f}")"},
      {"canción/ñ.jar", R"("canción/ñ.jar")"},
  };
  for (const auto& [path, quoted] : cases) EXPECT_EQ(quoted_path(path), quoted);
}

}  // namespace
}  // namespace vt
