#pragma once
// What the steps of one launch share. The pipeline fills it in as it goes
// (account, folders, client, the modpack answer and its change check, the
// selected mods); each step reads what the steps before it left there.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "auth/account.h"
#include "base/app.h"
#include "base/http_client.h"
#include "game/download/download.h"
#include "game/game_dirs.h"
#include "game/records/modpack_info.h"
#include "game/records/settings_records.h"
#include "game/target_platform.h"

namespace vt {

// The page's launch arguments.
struct LaunchRequest {
  std::string api_base;  // used exactly as received
  std::vector<std::string> enabled_optional_mods;
  std::optional<std::string> selected_modpack_id;
  McSettings mc_settings;
  JavaSettings java_settings;
  LauncherSettings launcher_settings;
};

struct LaunchContext {
  LaunchContext(App& app, const LaunchRequest& request, const TargetPlatform& target)
      : app(app), request(request), target(target) {}
  // `selected` points into `mods`.
  LaunchContext(const LaunchContext&) = delete;
  LaunchContext& operator=(const LaunchContext&) = delete;

  App& app;
  const LaunchRequest& request;
  const TargetPlatform& target;  // library rules, natives, the Java executable

  std::optional<MinecraftAccount> account;  // with a usable session
  GameDirs dirs{{}};
  http::Client* client = nullptr;  // the launch's one client, owned by the caller
  DownloadCeilings ceilings;       // for the files whose records give no size
  ModpackInfo modpack;             // the server's description
  std::vector<ModInfo> mods;       // its file list
  std::vector<const ModInfo*> selected;
  bool modpack_changed = false;          // updatedAt differs from the timestamp file
  std::filesystem::path timestamp_file;  // modpack_timestamp_{id}.txt in the data root
};

}  // namespace vt
