#pragma once
// The desktop shell on GTK 3 + WebKitGTK: windows with a web view, the
// embedded page on the program's own scheme, the page bridge and the
// delivery of answers and events on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/app.h"
#include "base/events.h"
#include "base/window_host.h"
#include "shell/app_context.h"
#include "shell/bridge.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace vt::shell {

inline constexpr const char* kScheme = "vantorine";
inline constexpr const char* kOrigin = "vantorine://localhost";

class Shell;

// App::emit from any thread: forwarded to the main loop and from there to
// every window whose page listens to the event.
class ShellEventSink : public EventSink {
 public:
  void emit(const std::string& event, const ordered_json& payload) override;
  void attach(Shell* shell);

 private:
  std::mutex mu_;
  Shell* shell_ = nullptr;
};

// Environment defaults for machines without an accessibility bus (a CI
// runner, Xvfb); values already set are kept.
void prepare_environment();

class Shell final : public WindowHost {
 public:
  // After gtk_init, on the main thread.
  Shell(const AppContext& context, App& app);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The windows the configuration creates at start-up ("main").
  Status open_configured_windows();

  Status create_window(WindowRequest request) override;
  void close_window(const std::string& label) override;
  void run_on_main(std::function<void()> fn) override;

  // Runs the main loop until the last window is gone or exit() was asked;
  // answers the exit code.
  int run_loop();
  void exit(int code);

  Dispatcher& dispatcher() { return dispatcher_; }
  const AppContext& context() const { return context_; }
  App& app() { return app_; }

  // Null when no window has that label (main thread only).
  GtkWindow* gtk_window(const std::string& label) const;
  WebKitWebView* web_view(const std::string& label) const;
  std::vector<std::string> labels() const;

  // Main thread: events to listening pages; channel messages to one page.
  void deliver_event(const std::string& event, const ordered_json& payload);
  void send_channel(const std::string& label, std::int64_t channel, const json& message);
  // Starts moving the window from the page's last primary press.
  void start_dragging(const std::string& label);

  struct Window;

 private:
  struct WindowOptions;
  struct Handlers;
  WindowOptions configured_options(const WindowSpec& spec) const;
  Result<Window*> make_window(WindowOptions options);
  WebKitWebView* make_web_view(Window* window, bool bridge);
  void window_destroyed(Window* window);
  void on_message(Window* window, const std::string& text);
  void reply_to(std::uint64_t window_id, std::uint64_t generation, std::int64_t id, Result<ordered_json> result);
  static void handle_scheme(void* request, void* user_data);

  const AppContext& context_;
  App& app_;
  Dispatcher dispatcher_;
  std::thread::id main_thread_;
  std::map<std::uint64_t, std::unique_ptr<Window>> windows_;
  std::uint64_t next_window_id_ = 1;
  int exit_code_ = 0;
  bool running_ = false;
  bool quit_asked_ = false;
};

}  // namespace vt::shell
