/*
 * Drives the crash reporter from parsing its address to the request a receiver gets. The sending
 * tests point a DSN at a local server, start a reporter, queue texts, close it and then read the
 * server's log; close has to come before the read, because it is what waits for the queue. Two
 * tests let a child process die by an uncaught exception or a signal and check its report from the
 * parent. Tokens are put in the secrets register before any report text is built from them.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/crash_report.h"
#include "base/secrets.h"
#include "support/world.h"

namespace vt {
namespace {

// The last path segment is the project and whatever stands before it stays in front of /api, so
// /crash/2 becomes /crash/api/2/envelope/. The bad forms include a foreign scheme, a missing or
// empty key, a missing project and the project x2, which is not a number.
TEST(CrashReport, DsnForms) {
  auto d = parse_dsn("https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/2");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->public_key, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(d->envelope_url(), "https://o1.ingest.example.io/api/2/envelope/");
  auto local = parse_dsn("http://k@127.0.0.1:8080/crash/2");
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->envelope_url(), "http://127.0.0.1:8080/crash/api/2/envelope/");
  for (const char* bad :
       {"", "not a dsn", "ftp://k@h/2", "https://h/2", "https://k@h/", "https://k@h/x2", "https://@h/2"})
    EXPECT_FALSE(parse_dsn(bad).has_value()) << bad;
}

TEST(CrashReport, BuiltInReleaseAndEnvironment) {
  auto s = builtin_crash_report_settings();
  EXPECT_EQ(s.release, "vantorine@0.1.8");
  EXPECT_EQ(s.environment, "production");
  EXPECT_EQ(s.shutdown_timeout, std::chrono::milliseconds(2000));
}

// start hands back a usable object even for a bad address, so callers can capture and close
// without asking enabled() first.
TEST(CrashReport, UnparsableDsnSwitchesReportingOff) {
  auto r = CrashReporter::start({.dsn = "nonsense"});
  EXPECT_FALSE(r->enabled());
  r->capture_exception("std::runtime_error", "boom");  // nothing happens
  r->close();
}

TEST(CrashReport, SendsQueuedReportsBeforeClosing) {
  test::World world;
  CrashReportSettings s = builtin_crash_report_settings();
  // The scheme is cut off the server's address so that the key and its @ can be put between scheme
  // and host.
  s.dsn = "http://abc123@" + world.url().substr(std::string("http://").size()) + "/crash/2";
  auto r = CrashReporter::start(s);
  ASSERT_TRUE(r->enabled());
  r->add_breadcrumb("launch started");
  r->capture_exception("std::runtime_error", "boom");
  r->close();
  auto log = world.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/crash/api/2/envelope/");
  EXPECT_NE(log[0]["headers"]["x-sentry-auth"].get<std::string>().find("sentry_key=abc123"), std::string::npos);
  std::string body = log[0]["body"];
  auto lines = std::vector<std::string>{};
  // Collects only pieces that end in a newline. The three lines of an envelope are its header, the
  // item's header and the event, and the item's header states the event's length in bytes.
  for (std::size_t start = 0, nl; (nl = body.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(body.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 3u);
  auto event = json::parse(lines[2]);
  EXPECT_EQ(event["release"], "vantorine@0.1.8");
  EXPECT_EQ(event["environment"], "production");
  EXPECT_EQ(event["exception"]["values"][0]["value"], "boom");
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "launch started");
  EXPECT_EQ(json::parse(lines[1])["length"], lines[2].size());
}

// An address with the older "public:secret@" form: only the public key
// may leave the launcher.
TEST(CrashReport, TheSecretPartOfTheAddressIsNeverSent) {
  test::World world;
  CrashReportSettings s = builtin_crash_report_settings();
  s.dsn = "http://pub123:hidden-secret-9@" + world.url().substr(std::string("http://").size()) + "/2";
  auto r = CrashReporter::start(s);
  ASSERT_TRUE(r->enabled());
  r->capture_message("hello");
  r->close();
  auto log = world.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/api/2/envelope/");
  // The comma marks where the key ends: a header with pub123:hidden-secret-9 as its key would not
  // match.
  EXPECT_NE(log[0]["headers"]["x-sentry-auth"].get<std::string>().find("sentry_key=pub123,"), std::string::npos);
  EXPECT_EQ(log[0].dump().find("hidden-secret-9"), std::string::npos) << "the request carries the secret";
}

TEST(CrashReport, CloseWaitsNoLongerThanItsTimeout) {
  test::World world;
  // The answer comes after 5000 ms and close may wait 300. The 1500 ms limit leaves room for a
  // slow machine, yet a close that waited for the answer would break it.
  world.script({{"path", "/crash/api/2/envelope/"}, {"delay_ms", 5000}});
  CrashReportSettings s;
  s.dsn = "http://k@" + world.url().substr(7) + "/crash/2";
  s.shutdown_timeout = std::chrono::milliseconds(300);
  auto r = CrashReporter::start(s);
  r->capture_message("slow");
  auto t0 = std::chrono::steady_clock::now();
  r->close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
}

// Every text of a report passes the secrets register: the message of an
// uncaught exception (reported from the terminate handler of a dying
// process), a breadcrumb and a plain message alike.
TEST(CrashReport, RegisteredSecretsNeverReachTheReceiver) {
  const std::string token = "crash-token-5f1c9a";
  remember_secret(token);
  test::World world;
  CrashReportSettings s = builtin_crash_report_settings();
  s.dsn = "http://k@" + world.url().substr(7) + "/crash/2";
  // The dying process waits for its report however busy the machine is.
  s.shutdown_timeout = std::chrono::minutes(2);
  // The block runs in a child process, while the server that logs its report lives in the parent.
  // The empty pattern accepts whatever the child prints.
  EXPECT_DEATH(
      {
        auto r = CrashReporter::start(s);
        r->install_crash_handlers();
        try {
          throw std::runtime_error("refresh failed for " + token);
        } catch (...) {
          // Called inside the catch block, so the exception is still the current one and the
          // terminate handler can read its message.
          std::terminate();
        }
      },
      "");
  auto r = CrashReporter::start(s);
  r->add_breadcrumb("signed in with " + token);
  r->capture_message("session " + token + " expired");
  r->close();

  auto log = world.log();
  // The child's report is the first entry, as the child has died before the second reporter
  // starts. The breadcrumb makes no request of its own; it travels inside the message's report.
  ASSERT_EQ(log.size(), 2u);
  for (const auto& request : log) {
    std::string body = request["body"];
    EXPECT_EQ(body.find(token), std::string::npos) << body;
    EXPECT_NE(body.find("[redacted]"), std::string::npos) << body;
  }
  EXPECT_NE(log[0]["body"].get<std::string>().find("refresh failed for [redacted]"), std::string::npos);
}

// A fatal signal is reported without waiting for a lock. A fault inside a
// mask call leaves the register's lock held by the dying thread itself:
// the report then goes out with its fixed text and without the breadcrumbs
// nothing could mask, and the process ends. A free register still masks.
TEST(CrashReport, AFatalSignalIsReportedAndEndsEvenWithTheSecretsRegisterHeld) {
  const std::string token = "held-lock-token-77e2";
  remember_secret(token);
  test::World world;
  CrashReportSettings s;
  s.dsn = "http://k@" + world.url().substr(7) + "/crash/2";
  s.shutdown_timeout = std::chrono::seconds(30);
  struct Case {
    const char* what;
    bool in_mask_call;
    bool breadcrumbs;
  } cases[] = {
      {"a fault outside the register", false, true},
      {"a fault inside a mask call", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // KilledBySignal demands that the process still dies of SIGSEGV after reporting; a handler
    // that swallowed the signal or exited normally would fail here.
    EXPECT_EXIT(
        {
          // A handler that hangs is ended by the alarm: no SIGSEGV, a failure.
          ::alarm(60);
          auto r = CrashReporter::start(s);
          r->install_crash_handlers();
          r->add_breadcrumb("signed in with " + token);
          std::thread([&] {
            if (c.in_mask_call)
              redact_json(*reinterpret_cast<json*>(alignof(json)));  // no value lives there
            else
              std::raise(SIGSEGV);
          }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    auto log = world.log();
    ASSERT_EQ(log.size(), 1u) << "no report arrived";
    std::string body = log[0]["body"];
    EXPECT_NE(body.find("\"value\":\"Fatal signal 11\""), std::string::npos) << body;
    EXPECT_EQ(body.find(token), std::string::npos) << body;
    // Compares presence with expectation: the masked breadcrumb must be there in the first case
    // and absent in the second.
    EXPECT_EQ(body.find("signed in with [redacted]") != std::string::npos, c.breadcrumbs) << body;
    // Empties the log, so that the next case again finds exactly one request.
    world.reset();
  }
}

// A receiver that answers a head announcing a huge body, then sends nothing
// more and keeps the connection open.
class EndlessReceiver {
 public:
  // Port 0 lets the system pick a free port, which getsockname reads back after the bind.
  EndlessReceiver() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string got;
      char buf[4096];
      // Waits for the end of the request's head, or for the peer to close, before answering.
      while (got.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n";
      (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::close(c);
    });
  }
  // Order matters: done_ ends the thread's sleep loop, shutdown wakes an accept that no client
  // ever reached, and the descriptor is closed only once the thread has stopped using it.
  ~EndlessReceiver() {
    done_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(CrashReport, TheReceiversAnswerBodyIsNeverWaitedFor) {
  EndlessReceiver receiver;
  CrashReportSettings s;
  s.dsn = "http://k@127.0.0.1:" + std::to_string(receiver.port()) + "/2";
  // A close that waited for the body would use up its full 3000 ms and miss the 2000 ms limit
  // below.
  s.shutdown_timeout = std::chrono::milliseconds(3000);
  auto r = CrashReporter::start(s);
  r->capture_message("sent");
  auto t0 = std::chrono::steady_clock::now();
  r->close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace vt
