#include "app/launch_command.h"

#include <atomic>
#include <system_error>

#include "base/args.h"
#include "base/json_read.h"
#include "platform/app_dirs.h"
#include "platform/data_dir.h"
#include "platform/file_lock.h"
#include "session/play_state.h"

namespace vt {

namespace {
constexpr const char* kCommand = "launch_minecraft";

// Held while one launch runs: this process's flag and the lock file shared
// with other launcher processes on the same data folder.
class LaunchGuard {
 public:
  // None while another launch holds it; a failure when the lock file cannot
  // be opened or locked, since going on would keep launches apart in this
  // process only.
  static Result<std::optional<LaunchGuard>> take() {
    if (running().exchange(true)) return std::optional<LaunchGuard>();
    LaunchGuard guard;
    if (auto file = launch_lock_file()) {
      // The launcher's own folder, private.
      VT_TRY(check_launcher_dir(file->parent_path()));
      if (auto made = platform::make_private_dir(file->parent_path()); !made)
        return err("Cannot lock the launch: " + made.error());
      auto lock = platform::FileLock::try_lock(*file);
      // Either way the guard's destructor clears the flag.
      if (!lock) return err("Cannot lock the launch: " + lock.error());
      if (!lock.value()) return std::optional<LaunchGuard>();
      guard.lock_ = std::move(lock.value());
    }
    return std::optional<LaunchGuard>(std::move(guard));
  }
  LaunchGuard(LaunchGuard&& other) noexcept
      : lock_(std::move(other.lock_)), held_(std::exchange(other.held_, false)) {}
  LaunchGuard& operator=(LaunchGuard&&) = delete;
  ~LaunchGuard() {
    lock_.reset();
    if (held_) running() = false;
  }

 private:
  LaunchGuard() = default;
  static std::atomic<bool>& running() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  std::optional<platform::FileLock> lock_;
  bool held_ = true;
};

}  // namespace

std::optional<std::filesystem::path> launch_lock_file() {
  auto dir = launcher_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "launch.lock";
}

Result<LaunchRequest> take_launch_args(const json& args) {
  LaunchRequest r;
  VT_TRY_ASSIGN(api_base, take_arg(args, kCommand, "apiBase", read_string));
  r.api_base = std::move(api_base);
  VT_TRY_ASSIGN(optional_mods, take_arg(args, kCommand, "enabledOptionalMods", read_string_list));
  r.enabled_optional_mods = std::move(optional_mods);
  VT_TRY_ASSIGN(id, take_optional_arg<std::string>(args, kCommand, "selectedModpackId", read_string));
  r.selected_modpack_id = std::move(id);
  VT_TRY_ASSIGN(mc, take_arg(args, kCommand, "mcSettings", read_mc_settings));
  r.mc_settings = mc;
  VT_TRY_ASSIGN(java, take_arg(args, kCommand, "javaSettings", read_java_settings));
  r.java_settings = std::move(java);
  VT_TRY_ASSIGN(launcher, take_arg(args, kCommand, "launcherSettings", read_launcher_settings));
  r.launcher_settings = std::move(launcher);
  return r;
}

Result<json> cmd_launch_minecraft(App& app, const json& args) {
  VT_TRY_ASSIGN(request, take_launch_args(args));
  VT_TRY_ASSIGN(guard, LaunchGuard::take());
  if (!guard) return err("A launch is already in progress.");
  // Looked at under the guard, so a launch that just handed its game over is seen.
  if (game_running()) return err("The game is already running.");
  VT_TRY_ASSIGN(outcome, launch_pipeline(app, request, kWindowsTarget));
  return json(outcome);
}

}  // namespace vt
