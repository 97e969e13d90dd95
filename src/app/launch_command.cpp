#include "app/launch_command.h"

#include <atomic>
#include <system_error>

#include "platform/app_dirs.h"
#include "base/args.h"
#include "base/json_read.h"
#include "platform/file_lock.h"

namespace vt {

namespace {
constexpr const char* kCommand = "launch_minecraft";

// Held while one launch runs: this process's flag and the lock file shared
// with other launcher processes on the same data folder.
class LaunchGuard {
 public:
  static std::optional<LaunchGuard> take() {
    if (running().exchange(true)) return std::nullopt;
    LaunchGuard guard;
    if (auto file = launch_lock_file()) {
      std::error_code ec;
      std::filesystem::create_directories(file->parent_path(), ec);
      auto lock = platform::FileLock::try_lock(*file);
      if (lock && !lock.value()) return std::nullopt;  // the guard's destructor clears the flag
      // A lock file that cannot be made (no data folder, a read-only one)
      // keeps launches apart in this process only; it is no reason to refuse.
      if (lock) guard.lock_ = std::move(lock.value());
    }
    return guard;
  }
  LaunchGuard(LaunchGuard&& other) noexcept : lock_(std::move(other.lock_)), held_(std::exchange(other.held_, false)) {}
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
  auto api_base = take_arg(args, kCommand, "apiBase", read_string);
  if (!api_base) return api_base.take_error();
  r.api_base = std::move(api_base.value());
  auto optional_mods = take_arg(args, kCommand, "enabledOptionalMods", read_string_list);
  if (!optional_mods) return optional_mods.take_error();
  r.enabled_optional_mods = std::move(optional_mods.value());
  auto id = take_optional_arg<std::string>(args, kCommand, "selectedModpackId", read_string);
  if (!id) return id.take_error();
  r.selected_modpack_id = std::move(id.value());
  auto mc = take_arg(args, kCommand, "mcSettings", read_mc_settings);
  if (!mc) return mc.take_error();
  r.mc_settings = mc.value();
  auto java = take_arg(args, kCommand, "javaSettings", read_java_settings);
  if (!java) return java.take_error();
  r.java_settings = std::move(java.value());
  auto launcher = take_arg(args, kCommand, "launcherSettings", read_launcher_settings);
  if (!launcher) return launcher.take_error();
  r.launcher_settings = std::move(launcher.value());
  return r;
}

Result<json> cmd_launch_minecraft(App& app, const json& args) {
  auto request = take_launch_args(args);
  if (!request) return request.take_error();
  auto guard = LaunchGuard::take();
  if (!guard) return err("A launch is already in progress.");
  auto outcome = launch_pipeline(app, request.value());
  if (!outcome) return outcome.take_error();
  return json(outcome.value());
}

}  // namespace vt
