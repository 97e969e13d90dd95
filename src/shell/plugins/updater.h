#pragma once
// The updater's page operations: "updater|check" answers the offered update
// (or null), "updater|download_and_install" downloads it with progress on
// the page's channel, verifies it, starts its installer and ends the process.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "shell/app_context.h"
#include "shell/bridge.h"
#include "update/updater.h"

namespace vt::shell {

class Shell;

struct UpdaterHooks {
  // Runs a task off the main thread.
  std::function<void(std::function<void()>)> spawn;
  // Sends one channel message to the page of window `label` (any thread).
  std::function<void(const std::string& label, std::int64_t channel, const json& message)> send;
  update::InstallerStarter start;
  // Ends the process once the installer started.
  std::function<void(int code)> exit;
};

// The configured feed (its server part following VANTORINE_SERVER_API_URL),
// the configured key and the program's version.
update::UpdaterSettings updater_settings(const ApplicationConfig& config);

// The feed template with its public server base swapped for `base`.
std::string rebase_endpoint(const std::string& endpoint, std::string_view public_base, std::string_view base);

void register_updater_operations(Dispatcher& d, update::UpdaterSettings settings, UpdaterHooks hooks);

// What a composition may change from the program's own updater.
struct UpdaterOverrides {
  std::optional<std::string> public_key;
  std::function<void(int code)> exit;
};

// With the shell's runtime, channels and the platform's installer start.
void register_updater_plugin(Shell& shell, const UpdaterOverrides& overrides = {});

}  // namespace vt::shell
