#include "game/launch/launch_pipeline.h"

#include "auth/account_store.h"
#include "auth/login/token_check.h"
#include "base/os_error.h"
#include "base/url_encoding.h"
#include "base/utf8.h"
#include "game/download/document_answer.h"
#include "game/download/download.h"
#include "game/fabric/fabric_install.h"
#include "game/game_config/game_config.h"
#include "game/game_dirs.h"
#include "game/launch/java_runtime.h"
#include "game/launch/start_game.h"
#include "game/launch_status_texts.h"
#include "game/modpack/modpack_plan.h"
#include "game/modpack/modpack_sync.h"
#include "game/vanilla/vanilla_install.h"
#include "platform/atomic_file.h"
#include "session/data_root.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The active account, with a usable session.
Status use_active_account(LaunchContext& ctx) {
  VT_TRY_ASSIGN(active, get_active_account(ctx.app));
  if (!active) return err("No active account selected");
  VT_TRY_ASSIGN(account, login::ensure_valid_session(std::move(*active), ctx.app));
  ctx.account = std::move(account);
  return {};
}

// The data root and the folders every launch writes into.
Status create_launch_folders(LaunchContext& ctx) {
  VT_TRY_ASSIGN(root, resolve_data_root(ctx.request.launcher_settings.game_directory));
  ctx.dirs = GameDirs(root);
  for (const auto& folder : ctx.dirs.launch_folders()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
      return err("Failed to create dir " + folder.string() + ": " + os_error_text(ec));
    }
  }
  return {};
}

// The server's description of the modpack and the mods the player runs.
Status fetch_modpack(LaunchContext& ctx) {
  emit_status(ctx.app, "Checking for updates…");
  http::Request req;
  req.url = modpack_info_url(ctx.request.api_base, ctx.request.selected_modpack_id);
  VT_TRY_ASSIGN(body, document_body(ctx.client->send(req), req.url,
                                    "Failed to reach server: ", "Failed to parse modpack info: "));
  auto parsed = parse_modpack_info_response(body);
  if (!parsed) return err("Failed to parse modpack info: " + parsed.error());
  if (!parsed->modpack) return err("No modpack configured on server.");
  ctx.modpack = std::move(*parsed->modpack);
  ctx.mods = std::move(parsed->mods);
  ctx.selected = select_modpack_mods(ctx.mods, ctx.request.enabled_optional_mods);
  return {};
}

// Whether the description changed since the last complete sync.
Status check_modpack_change(LaunchContext& ctx) {
  VT_TRY_ASSIGN(timestamp, ctx.dirs.modpack_timestamp(ctx.modpack.id));
  std::string stored;
  if (auto text = read_file(timestamp); text && is_valid_utf8(text.value())) stored = text.value();
  ctx.modpack_changed = modpack_changed(stored, ctx.modpack.updated_at);
  ctx.timestamp_file = std::move(timestamp);
  return {};
}

}  // namespace

Result<std::unique_ptr<http::Client>> build_launch_client() {
  // No request time-out; a transfer that moves nothing for a minute is given
  // up, and the next launch resumes it.
  auto client =
      http::Client::create({.user_agent = "Vantorine-Launcher/1.0", .stall_timeout = std::chrono::seconds(60)});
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

Result<std::string> launch_pipeline(App& app, const LaunchRequest& request, const TargetPlatform& target) {
  LaunchContext ctx(app, request, target);

  // Who plays, where the files go, one client for every request.
  VT_TRY(use_active_account(ctx));
  VT_TRY(create_launch_folders(ctx));
  VT_TRY_ASSIGN(client, build_launch_client());
  ctx.client = client.get();

  // What the server runs, and whether it changed since the last sync.
  VT_TRY(fetch_modpack(ctx));
  VT_TRY(check_modpack_change(ctx));

  // The game, the modpack files and the loader: installed or brought in step.
  VT_TRY_ASSIGN(vanilla_present, vanilla_installed(ctx.dirs, ctx.modpack.mc_version));
  if (!vanilla_present) VT_TRY(install_vanilla(ctx));
  VT_TRY(sync_modpack_files(ctx));
  if (ctx.modpack.loader == "fabric") VT_TRY(fabric::install_fabric(ctx));

  // The game's own settings (best effort) and its Java runtime.
  set_resource_packs_option(ctx.dirs.instance(), ctx.selected);
  VT_TRY_ASSIGN(java, install_java_runtime(ctx));
  patch_supplementaries_config(ctx.dirs.instance());

  // Start the game and hand it over to the session.
  return start_game(ctx, java);
}

}  // namespace vt
