// vantorine-invoke NAME [JSON-ARGS] [--wait-event NAME]: runs one command of
// the core without the main window and prints its events and its answer as
// JSON lines.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "app/command_table.h"
#include "app/setup_app.h"
#include "base/app.h"
#include "base/events.h"
#include "base/json.h"
#include "base/runtime.h"
#include "shell/tool_host.h"

namespace {

// Prints each event as it comes and remembers its name, so `wait_for` also succeeds for an event
// that arrived before the wait began. One mutex covers the output and the list.
class PrintingSink : public vt::EventSink {
 public:
  void emit(const std::string& event, const vt::ordered_json& payload) override {
    std::lock_guard lock(mu_);
    vt::ordered_json line = {{"event", event}, {"payload", payload}};
    // Invalid UTF-8 is replaced instead of making `dump` throw, and `endl` flushes so a reader
    // sees each line at once.
    std::cout << line.dump(-1, ' ', false, vt::json::error_handler_t::replace) << std::endl;
    seen_.push_back(event);
    cv_.notify_all();
  }
  bool wait_for(const std::string& event, std::chrono::seconds limit) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] {
      for (const auto& e : seen_)
        if (e == event) return true;
      return false;
    });
  }
  // Lets `main` print the answer under the same lock, so that it cannot mix with an event line.
  std::mutex& mutex() { return mu_; }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> seen_;
};

int usage() {
  std::cerr << "usage: vantorine-invoke NAME [JSON-ARGS] [--wait-event EVENT]\n";
  return 2;
}

}  // namespace

// Exits with 2 for bad usage or unreadable arguments, 1 for a failed command or an event that did
// not come in time, and 0 otherwise.
int main(int argc, char** argv) {
  std::optional<std::string> name, raw_args, wait_event;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--wait-event") {
      if (++i >= argc) return usage();
      wait_event = argv[i];
    } else if (!name) {
      name = a;
    } else if (!raw_args) {
      raw_args = a;
    } else {
      return usage();
    }
  }
  if (!name) return usage();
  vt::json args = vt::json::object();
  if (raw_args) {
    auto parsed = vt::parse_json(*raw_args);
    if (!parsed) {
      std::cerr << "JSON-ARGS: " << parsed.error() << "\n";
      return 2;
    }
    args = std::move(parsed.value());
  }

  PrintingSink sink;
  vt::Runtime runtime;
  vt::App app(sink, runtime);
  // With a display, commands can open windows; the main thread runs the
  // GTK loop while the tool waits.
  auto host = vt::shell::ToolHost::start(app);
  (void)vt::setup_app(app);

  std::mutex mu;
  std::condition_variable cv;
  std::optional<vt::Result<vt::ordered_json>> answer;
  vt::Call call{*name, args, [&](vt::Result<vt::ordered_json> r) {
                  std::lock_guard lock(mu);
                  answer.emplace(std::move(r));
                  cv.notify_all();
                }};
  // No handler will call back for an unknown name, so the answer is filled in here; otherwise the
  // waits below would not end.
  if (!vt::handle_command(app, std::move(call))) {
    std::lock_guard lock(mu);
    answer.emplace(vt::err(vt::not_found_text(*name)));
  }
  {
    if (host)
      host->wait(
          [&] {
            std::lock_guard lock(mu);
            return answer.has_value();
          },
          std::chrono::hours(24));
    // Without a host this is the real wait. With one, the answer is normally there already and the
    // predicate returns at once.
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return answer.has_value(); });
  }
  bool ok = answer->ok();
  {
    std::lock_guard lock(sink.mutex());
    vt::ordered_json line = ok ? vt::ordered_json{{"ok", answer->value()}}
                               : vt::ordered_json{{"error", answer->error()}};
    std::cout << line.dump(-1, ' ', false, vt::json::error_handler_t::replace) << std::endl;
  }
  auto event_limit = std::chrono::seconds(120);
  if (ok && wait_event && host) {
    // A zero limit turns `wait_for` into a single look at the list, so the main loop keeps turning
    // between looks. The limit is then set to zero so that the final check below does not wait
    // another 120 seconds.
    host->wait([&] { return sink.wait_for(*wait_event, std::chrono::seconds(0)); }, event_limit);
    event_limit = std::chrono::seconds(0);
  }
  if (ok && wait_event && !sink.wait_for(*wait_event, event_limit)) {
    std::cerr << "timed out waiting for event " << *wait_event << "\n";
    std::_Exit(1);
  }
  // `_Exit` runs no destructors and flushes no streams, so this must come first.
  std::cout.flush();
  // Detached tasks (a log follower) must not hold the tool open.
  std::_Exit(ok ? 0 : 1);
}
