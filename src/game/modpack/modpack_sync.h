#pragma once
// The modpack step of a launch: brings the instance folder in step with the
// server's file list. A changed modpack gets a full sync (managed folders
// cleared unless the player keeps own mods, every selected file fetched,
// the timestamp file written last); an unchanged one a repair (missing
// files fetched, strays swept from mods and resourcepacks unless the player
// keeps own mods, the timestamp left alone).
#include <filesystem>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/http_client.h"
#include "base/result.h"
#include "game/records.h"

namespace vt {

struct ModpackSyncRequest {
  const std::vector<ModInfo>* mods = nullptr;  // the description's file list
  std::vector<std::string> enabled_optional_mods;
  bool allow_user_mods = false;
  std::string api_base;           // used exactly as received
  std::filesystem::path instance;
  bool changed = false;           // updatedAt differs from the timestamp file
  std::filesystem::path timestamp_file;  // modpack_timestamp_{id}.txt in the data root
  std::string updated_at;         // written to timestamp_file after a complete full sync
};

// Errors end the launch: "Failed to create sub-directory {parent}: {e}",
// download_file's text, "Save timestamp: {e}".
Status sync_modpack_files(http::Client& client, App& app, const ModpackSyncRequest& request);

}  // namespace vt
