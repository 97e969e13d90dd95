#include "game/launch/launch_pipeline.h"

#include "auth/account_store.h"
#include "auth/login/session.h"
#include "build_settings.h"
#include "session/data_root.h"
#include "base/utf8.h"
#include "game/download.h"
#include "game/fabric/fabric_install.h"
#include "game/game_config/game_config.h"
#include "game/game_dirs.h"
#include "game/launch/java_runtime.h"
#include "game/launch/start_game.h"
#include "game/modpack/modpack_plan.h"
#include "game/modpack/modpack_sync.h"
#include "game/status.h"
#include "game/vanilla/vanilla_install.h"
#include "platform/atomic_file.h"
#include "base/os_error.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

Status create_launch_folders(const GameDirs& dirs) {
  for (const auto& folder : dirs.launch_folders()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
      return err("Failed to create dir " + folder.string() + ": " + os_error_text(ec));
    }
  }
  return {};
}

struct ModpackAnswer {
  ModpackInfo modpack;
  std::vector<ModInfo> mods;
};

Result<ModpackAnswer> fetch_modpack(http::Client& client, const LaunchRequest& request) {
  http::Request req;
  req.url = modpack_info_url(request.api_base, request.selected_modpack_id);
  auto answer = client.send(req);
  if (!answer) return err("Failed to reach server: " + answer.error());
  // The status is not looked at: only the body counts.
  if (answer->body_error) return err("Failed to parse modpack info: " + *answer->body_error);
  auto parsed = parse_modpack_info_response(answer->body);
  if (!parsed) return err("Failed to parse modpack info: " + parsed.error());
  if (!parsed->modpack) return err("No modpack configured on server.");
  return ModpackAnswer{std::move(*parsed->modpack), std::move(parsed->mods)};
}

}  // namespace

Result<std::unique_ptr<http::Client>> build_launch_client() {
  // No request time-out; a transfer that moves nothing for a minute is given
  // up, and the next launch resumes it.
  auto client = http::Client::create({.user_agent = "Vantorine-Launcher/1.0",
                                      .stall_timeout = std::chrono::seconds(60)});
  if (!client) return err("HTTP client error: " + client.error());
  return std::move(client.value());
}

std::string modpack_info_url(const std::string& api_base, const std::optional<std::string>& id) {
  std::string url = api_base + "/api/modpack/info";
  if (id) url += "?id=" + http::percent_encode(*id);
  return url;
}

bool modpack_changed(const std::string& stored, const std::string& updated_at) {
  return trim_unicode_space(stored) != trim_unicode_space(updated_at);
}

Status version_json_save_failure(Status write_outcome) {
  if (write_outcome) return write_outcome;
  return err("Failed to save version JSON: " + write_outcome.error());
}

Result<std::string> launch_pipeline(App& app, const LaunchRequest& request) {
  // 1-2. The active account, with a usable session.
  auto active = get_active_account(app);
  if (!active) return active.take_error();
  if (!active.value()) return err("No active account selected");
  auto account = ensure_valid_session(std::move(*active.value()), app);
  if (!account) return account.take_error();

  // 3. Data root and folders.
  auto root = resolve_data_root(request.launcher_settings.game_directory);
  if (!root) return root.take_error();
  GameDirs dirs(root.value());
  VT_TRY(create_launch_folders(dirs));

  // 4. One client for everything that follows.
  auto client_result = build_launch_client();
  if (!client_result) return client_result.take_error();
  http::Client& client = *client_result.value();

  // 5-6. Modpack description and change check.
  emit_status(app, "Checking for updates…");
  auto answer = fetch_modpack(client, request);
  if (!answer) return answer.take_error();
  const ModpackInfo& modpack = answer->modpack;
  auto timestamp = dirs.modpack_timestamp(modpack.id);
  if (!timestamp) return timestamp.take_error();
  std::string stored;
  if (auto text = read_file(timestamp.value()); text && is_valid_utf8(text.value())) stored = text.value();
  bool changed = modpack_changed(stored, modpack.updated_at);

  // 7. Vanilla client, unless its jar and version file are both there.
  auto installed = vanilla_installed(dirs, modpack.mc_version);
  if (!installed) return installed.take_error();
  if (!installed.value()) VT_TRY(install_vanilla(app, client, dirs, modpack.mc_version));

  // 8. Modpack files.
  ModpackSyncRequest sync;
  sync.mods = &answer->mods;
  sync.enabled_optional_mods = request.enabled_optional_mods;
  sync.allow_user_mods = request.mc_settings.allow_user_mods;
  sync.api_base = request.api_base;
  sync.instance = dirs.instance();
  sync.changed = changed;
  sync.timestamp_file = timestamp.value();
  sync.updated_at = modpack.updated_at;
  VT_TRY(sync_modpack_files(client, app, sync));

  auto selected = select_modpack_mods(answer->mods, request.enabled_optional_mods);

  // 9. Fabric, for "fabric" exactly.
  if (modpack.loader == "fabric") {
    fabric::FabricInstallRequest fabric_request;
    fabric_request.loader = modpack.loader;
    fabric_request.mc_version = modpack.mc_version;
    fabric_request.selected = &selected;
    fabric_request.api_base = request.api_base;
    fabric_request.dirs = dirs;
    VT_TRY(fabric::install_fabric(client, app, fabric_request));
  }

  // 10-12. Resource packs, Java, the mod configuration switch.
  set_resource_packs_option(dirs.instance(), selected);
  auto java = install_java_runtime(modpack.java_version, dirs, client, app);
  if (!java) return java.take_error();
  patch_supplementaries_config(dirs.instance());

  // 13-14. Start and hand over.
  GameLaunchInputs inputs;
  inputs.java = java.value();
  inputs.dirs = &dirs;
  inputs.mc_version = modpack.mc_version;
  inputs.loader = modpack.loader;
  inputs.account = &account.value();
  inputs.mc_settings = request.mc_settings;
  inputs.java_settings = request.java_settings;
  inputs.server_host = build::kGameServerHost;
  return start_game(app, inputs, modpack);
}

}  // namespace vt
