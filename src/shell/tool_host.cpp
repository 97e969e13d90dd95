/*
 * Starts GTK, builds the application context and hands the app a shell for its windows. If either
 * of the first two steps fails, the caller gets a null pointer. After that, `wait` turns the main
 * loop by hand.
 */
#include "shell/tool_host.h"

#include <gtk/gtk.h>

#include <thread>

#include "shell/shell.h"

namespace vt::shell {

namespace {

class GtkToolHost final : public ToolHost {
 public:
  GtkToolHost(AppContext context, App& app) : context_(std::move(context)), shell_(context_, app) {
    app.set_windows(&shell_);
  }

  bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      // Tested before the deadline, so even a zero limit checks the condition once.
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Declared before `shell_`, which is constructed from it.
  AppContext context_;
  Shell shell_;
};

}  // namespace

std::unique_ptr<ToolHost> ToolHost::start(App& app) {
  prepare_environment();
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  auto context = build_app_context(asset_table(), script_hashes());
  if (!context) return nullptr;
  return std::make_unique<GtkToolHost>(std::move(*context), app);
}

}  // namespace vt::shell
