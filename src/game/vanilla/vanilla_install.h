#pragma once
// The vanilla client of one game version: manifest, version file, client
// jar, the libraries and natives for the target platform, the asset index
// and objects. Files already present are kept when they match the hash
// their record gives (or have none); the client jar and the version file are
// fetched every time and put in place last, so an install that stops
// half-way is never taken for a finished one.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/http_client.h"
#include "base/json.h"
#include "base/result.h"
#include "game/game_dirs.h"
#include "game/launch_context.h"

namespace vt {

// Where the documents and files come from; by default the Mojang settings
// (VANTORINE_MOJANG_META_URL, VANTORINE_MOJANG_ASSETS_URL).
struct VanillaSources {
  std::string meta_base;
  std::string assets_base;
  static VanillaSources from_settings();
};

// Whether the launch may skip the step: versions/{version}.jar and
// versions/{version}.json both exist, and the jar matches the hash the
// version file gives for it. Fails for a version name that is not a safe
// file name.
Result<bool> vanilla_installed(const GameDirs& dirs, std::string_view mc_version);

// The context's game version into its folders, for its target platform.
// Every request goes through the context's client, one after another;
// progress and status texts go to its app as "launch-status". The failure
// texts are the launch's own ("Manifest fetch failed: …", "MC version '…' not
// found in manifest", download_file's and extract_natives' texts, …).
Status install_vanilla(const LaunchContext& ctx, const VanillaSources& sources = VanillaSources::from_settings());

// The asset stage alone: every object of a parsed asset index that is not in
// place, fetched one after another from `assets_base`, with the
// "Downloading assets ({pct}%)" texts.
Status fetch_asset_objects(App& app, http::Client& client, const json& index, const GameDirs& dirs,
                           std::string_view assets_base);

}  // namespace vt
