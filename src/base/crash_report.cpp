/*
 * Builds crash and message events and posts them to a Sentry envelope endpoint from a background
 * thread. Captures put redacted events on a shared queue; send_loop takes them off one at a time
 * and send_one posts each. close() lets the queue drain up to a time limit, then stops the thread
 * for good, so later events are dropped. The crash handlers reach the reporter through g_reporter
 * and use report_crash, which try-locks the breadcrumbs and the queue where the normal path waits.
 */
#include "base/crash_report.h"

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <typeinfo>

#include "base/http_client.h"
#include "base/secrets.h"
#include "build_settings.h"

namespace vt {
namespace {

CrashReporter* g_reporter = nullptr;

std::string random_event_id() {
  unsigned char bytes[16];
  // sodium_init gives 1 when already initialised, so only a negative value is a failure; the
  // fallback keeps the 32-character length.
  if (sodium_init() < 0) return std::string(32, '0');
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

std::string rfc3339_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

CrashReportSettings builtin_crash_report_settings() {
  CrashReportSettings s;
  s.dsn = build::kSentryDsn;
  s.release = std::string(build::kProductName) + "@" + build::kVersion;
  s.environment = "production";
  return s;
}

std::string Dsn::envelope_url() const { return scheme + "://" + host + path + "/api/" + project_id + "/envelope/"; }

// Splits the text into scheme, key, host, path prefix and numeric project, dropping a secret after
// the key. With an https scheme, k:s@h/pre/42/ gives key k, host h, path /pre and project 42, and
// envelope_url ends in h/pre/api/42/envelope/.
std::optional<Dsn> parse_dsn(std::string_view text) {
  Dsn d;
  auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  d.scheme = std::string(text.substr(0, scheme_end));
  if (d.scheme != "http" && d.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(scheme_end + 3);
  auto at = rest.find('@');
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  d.public_key = std::string(rest.substr(0, at));
  if (auto colon = d.public_key.find(':'); colon != std::string::npos) d.public_key.resize(colon);
  rest.remove_prefix(at + 1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  d.host = std::string(rest.substr(0, slash));
  std::string_view path = rest.substr(slash);  // "/[prefix/]project"
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // With nothing but slashes after the host, path is empty here and last is npos; last + 1 wraps
  // to 0, so project_id comes out empty and is refused below.
  auto last = path.rfind('/');
  d.project_id = std::string(path.substr(last + 1));
  d.path = std::string(path.substr(0, last));
  if (d.project_id.empty() || d.public_key.empty()) return std::nullopt;
  for (char c : d.project_id)
    if (c < '0' || c > '9') return std::nullopt;
  return d;
}

CrashReporter::CrashReporter(CrashReportSettings settings, std::optional<Dsn> dsn)
    : settings_(std::move(settings)), dsn_(std::move(dsn)) {
  // The thread gets its own copies of the queue pointer and the DSN, so it can outlive this object
  // when close() detaches it.
  if (dsn_) sender_ = std::thread(send_loop, queue_, *dsn_);
}

std::unique_ptr<CrashReporter> CrashReporter::start(CrashReportSettings settings) {
  auto dsn = parse_dsn(settings.dsn);
  std::unique_ptr<CrashReporter> r(new CrashReporter(std::move(settings), std::move(dsn)));
  return r;
}

CrashReporter::~CrashReporter() {
  // Zero wait: events still queued are discarded. An owner that wants them sent must call close()
  // first.
  close(std::chrono::milliseconds(0));
  if (g_reporter == this) g_reporter = nullptr;
}

void CrashReporter::add_breadcrumb(std::string message) {
  std::lock_guard lock(breadcrumbs_mu_);
  breadcrumbs_.push_back({{"timestamp", std::time(nullptr)}, {"message", std::move(message)}});
  while (breadcrumbs_.size() > settings_.max_breadcrumbs) breadcrumbs_.pop_front();
}

json CrashReporter::bare_event(const std::string& type, const std::string& message, const std::string& level) const {
  json event = {
      {"event_id", random_event_id()},
      {"timestamp", static_cast<double>(std::time(nullptr))},
      {"platform", "native"},
      {"level", level},
      {"release", settings_.release},
      {"environment", settings_.environment},
      {"sdk", {{"name", "vantorine.native"}, {"version", build::kVersion}}},
  };
  // An empty type selects the plain message form; capture_message relies on this.
  if (!type.empty()) {
    event["exception"] = {{"values", json::array({{{"type", type}, {"value", message}}})}};
  } else {
    event["message"] = {{"formatted", message}};
  }
  return event;
}

json CrashReporter::build_event(const std::string& type, const std::string& message, const std::string& level) {
  json event = bare_event(type, message, level);
  {
    std::lock_guard lock(breadcrumbs_mu_);
    if (!breadcrumbs_.empty()) event["breadcrumbs"] = {{"values", json(breadcrumbs_)}};
  }
  // An exception's text or a breadcrumb may quote a token.
  redact_json(event);
  return event;
}

void CrashReporter::capture_exception(std::string type, std::string message, std::string level) {
  if (!enabled()) return;
  enqueue(build_event(type, message, level));
}

void CrashReporter::capture_message(std::string message, std::string level) {
  if (!enabled()) return;
  enqueue(build_event("", message, level));
}

void CrashReporter::report_crash(const std::string& type, const std::string& message, const std::string& withheld) {
  if (!enabled()) return;
  json event = bare_event(type, message, "fatal");
  {
    // The crashing thread may itself hold this mutex, so waiting could hang the process; without
    // the lock the report goes out without breadcrumbs.
    std::unique_lock lock(breadcrumbs_mu_, std::try_to_lock);
    if (lock.owns_lock() && !breadcrumbs_.empty()) event["breadcrumbs"] = {{"values", json(breadcrumbs_)}};
  }
  // When redaction cannot be done, the event is rebuilt from the withheld text and without
  // breadcrumbs, so neither the message nor a breadcrumb goes out unredacted.
  if (!try_redact_json(event)) event = bare_event(type, withheld, "fatal");
  {
    std::unique_lock lock(queue_->mu, std::try_to_lock);
    // stopping also ends a second report here: after on_terminate has reported, std::abort raises
    // SIGABRT and its handler comes through again.
    if (!lock.owns_lock() || queue_->stopping) return;
    queue_->events.push_back(std::move(event));
    queue_->cv.notify_all();
  }
  close();
}

void CrashReporter::enqueue(json event) {
  std::lock_guard lock(queue_->mu);
  if (queue_->stopping) return;
  queue_->events.push_back(std::move(event));
  queue_->cv.notify_all();
}

void CrashReporter::send_loop(std::shared_ptr<Queue> queue, Dsn dsn) {
  std::unique_lock lock(queue->mu);
  for (;;) {
    queue->cv.wait(lock, [&] { return queue->stopping || !queue->events.empty(); });
    // Reached with an empty queue only when stopping is set, so this is the loop's one way out.
    if (queue->events.empty()) return;
    json event = std::move(queue->events.front());
    queue->events.pop_front();
    // Set under the same lock as the pop, so close() cannot see an empty queue while an event is
    // in hand and take it for finished.
    queue->sending = true;
    lock.unlock();
    send_one(dsn, event);
    lock.lock();
    queue->sending = false;
    queue->cv.notify_all();
  }
}

void CrashReporter::send_one(const Dsn& dsn, const json& event) {
  auto client = http::Client::create({.user_agent = "vantorine-native/" + std::string(build::kVersion),
                                      .connect_timeout = std::chrono::milliseconds(5000),
                                      .total_timeout = std::chrono::milliseconds(10000)});
  if (!client) return;
  std::string body = json({{"event_id", event["event_id"]}, {"sent_at", rfc3339_now()}}).dump() + "\n";
  // Invalid UTF-8 is replaced; the default handler would throw, and an exception leaving this
  // thread ends the process.
  std::string payload = event.dump(-1, ' ', false, json::error_handler_t::replace);
  // length counts the payload's bytes without the newline that follows.
  body += json({{"type", "event"}, {"length", payload.size()}}).dump() + "\n" + payload + "\n";
  http::Request req;
  req.method = "POST";
  req.url = dsn.envelope_url();
  req.headers = {{"Content-Type", "application/x-sentry-envelope"},
                 {"X-Sentry-Auth", "Sentry sentry_version=7, sentry_key=" + dsn.public_key +
                                       ", sentry_client=vantorine-native/" + build::kVersion}};
  req.body = std::move(body);
  // Only the status matters: the receiver's body is never read, so a peer
  // answering without end can neither hold the sender nor fill memory.
  (void)client.value()->stream(req, [](const http::Response&) { return false; }, {});
}

void CrashReporter::close(std::optional<std::chrono::milliseconds> timeout) {
  // After a join or detach the thread is no longer joinable, so repeated calls do nothing.
  if (!sender_.joinable()) return;
  auto limit = timeout.value_or(settings_.shutdown_timeout);
  bool still_sending;
  {
    std::unique_lock lock(queue_->mu);
    queue_->cv.wait_for(lock, limit, [&] { return queue_->events.empty() && !queue_->sending; });
    queue_->stopping = true;
    // Clearing under the lock with stopping set leaves the thread nothing more to take, so join()
    // returns promptly when no send is running.
    queue_->events.clear();
    still_sending = queue_->sending;
    queue_->cv.notify_all();
  }
  // A report still on the wire after the time-out is abandoned.
  if (still_sending)
    sender_.detach();
  else
    sender_.join();
}

namespace {

void on_terminate() {
  if (g_reporter) {
    std::string type = "std::terminate";
    std::string message = "terminate called without an active exception";
    if (auto ex = std::current_exception()) {
      try {
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        type = typeid(e).name();
        message = e.what();
      } catch (...) {
        type = "unknown exception";
        message = "uncaught exception of unknown type";
      }
    }
    g_reporter->report_crash(type, message, "uncaught exception, its text withheld");
  }
  std::abort();
}

void on_fatal_signal(int sig) {
  // Default action restored first, so the same signal during the report does not re-enter this
  // handler; raise() below then ends the process with the original signal.
  std::signal(sig, SIG_DFL);
  if (g_reporter) {
    // Best effort: the process is already broken.
    std::string text = "Fatal signal " + std::to_string(sig);
    g_reporter->report_crash("signal", text, text);
  }
  std::raise(sig);
}

}  // namespace

void CrashReporter::install_crash_handlers() {
  if (!enabled()) return;
  g_reporter = this;
  std::set_terminate(on_terminate);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_fatal_signal);
}

}  // namespace vt
