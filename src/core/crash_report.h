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

#include "core/json.h"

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
  std::string scheme;      // http or https
  std::string public_key;
  std::string host;        // with ":port" when given
  std::string path;        // prefix before the project id, without trailing '/'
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

  // The event as it is sent (for tests).
  json build_event(const std::string& type, const std::string& message, const std::string& level);

 private:
  explicit CrashReporter(CrashReportSettings settings, std::optional<Dsn> dsn);
  void enqueue(json event);
  void send_loop();
  void send_one(const json& event);

  CrashReportSettings settings_;
  std::optional<Dsn> dsn_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<json> queue_;
  std::deque<json> breadcrumbs_;
  bool sending_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace vt
