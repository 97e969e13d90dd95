#pragma once
// The native crash-report client: reports an uncaught exception or a fatal
// signal to the crash-report service (Sentry envelope protocol) from a
// sending thread of its own. An empty or unparsable DSN leaves it off.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/json.h"

namespace vt {

struct CrashReportSettings {
  std::string dsn;
  std::string release;      // "vantorine@0.1.8"
  std::string environment;  // "production"
  double sample_rate = 1.0;
  double traces_sample_rate = 1.0;
  std::size_t max_breadcrumbs = 100;
  std::chrono::milliseconds shutdown_timeout{2000};
};

// The settings built into the program.
CrashReportSettings builtin_crash_report_settings();

struct Dsn {
  std::string scheme;  // http or https
  std::string public_key;
  std::string host;  // with ":port" when given
  std::string path;  // prefix before the project id, without trailing '/'
  std::string project_id;

  std::string envelope_url() const;
};

// "https://KEY@HOST[:PORT][/PATH]/PROJECT"; none when it does not parse.
std::optional<Dsn> parse_dsn(std::string_view text);

class CrashReporter {
 public:
  static std::unique_ptr<CrashReporter> start(CrashReportSettings settings);
  ~CrashReporter();

  bool enabled() const { return dsn_.has_value(); }

  void add_breadcrumb(std::string message);
  // Queues a report of an error with its type and message.
  void capture_exception(std::string type, std::string message, std::string level = "error");
  void capture_message(std::string message, std::string level = "info");

  // Waits up to `timeout` for queued reports, then stops the sending thread.
  void close(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Reports uncaught exceptions (std::terminate) and fatal signals through
  // this client before the process dies.
  void install_crash_handlers();

  // The dying process's report, then close(). It never waits for a lock:
  // one the crashed thread holds would never be let go. When the secrets
  // register is held, `withheld` replaces the message and the breadcrumbs
  // stay out, since nothing could mask them.
  void report_crash(const std::string& type, const std::string& message, const std::string& withheld);

  // The event as it is sent (for tests).
  json build_event(const std::string& type, const std::string& message, const std::string& level);

 private:
  // Shared with the sending thread, which may outlive the client when a
  // report is still on the wire at close.
  struct Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<json> events;
    bool sending = false;
    bool stopping = false;
  };

  explicit CrashReporter(CrashReportSettings settings, std::optional<Dsn> dsn);
  json bare_event(const std::string& type, const std::string& message, const std::string& level) const;
  void enqueue(json event);
  static void send_loop(std::shared_ptr<Queue> queue, Dsn dsn);
  static void send_one(const Dsn& dsn, const json& event);

  CrashReportSettings settings_;
  std::optional<Dsn> dsn_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::mutex breadcrumbs_mu_;
  std::deque<json> breadcrumbs_;
  std::thread sender_;
};

}  // namespace vt
