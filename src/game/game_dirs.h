#pragma once
// Every path of the game installation under one data root. Values from
// outside (version names, library paths, asset hashes, archive entries,
// modpack target paths) become path parts only through these joins, which
// apply the shared safe-name rule and fail with "Unsafe path: VALUE".
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt {

class GameDirs {
 public:
  using path = std::filesystem::path;

  explicit GameDirs(path root) : root_(std::move(root)) {}

  const path& root() const { return root_; }
  path instance() const { return root_ / "instance"; }
  path libraries() const { return root_ / "libraries"; }
  path assets() const { return root_ / "assets"; }
  path versions() const { return root_ / "versions"; }
  path natives() const { return root_ / "natives"; }
  path mods() const { return instance() / "mods"; }
  path resourcepacks() const { return instance() / "resourcepacks"; }
  path latest_log() const { return instance() / "logs" / "latest.log"; }
  path asset_indexes() const { return assets() / "indexes"; }
  path asset_objects() const { return assets() / "objects"; }

  // The folders a launch creates, in the order it creates them.
  std::vector<path> launch_folders() const;

  // versions/{version}.json and versions/{version}.jar; `version` is one name.
  Result<path> version_json(std::string_view version) const;
  Result<path> version_jar(std::string_view version) const;
  // versions/{name}: one file name (a loader profile).
  Result<path> in_versions(std::string_view name) const;
  // libraries/{relative}: a relative path, forward or back slashes.
  Result<path> library(std::string_view relative) const;
  // assets/indexes/{id}.json; `id` is one name.
  Result<path> asset_index(std::string_view id) const;
  // assets/objects/{hh}/{hash}; `hash` is one name of two characters or more.
  Result<path> asset_object(std::string_view hash) const;
  // natives/{relative}: an archive entry name.
  Result<path> native_file(std::string_view relative) const;
  // instance/{relative}: a modpack target path or a file of the game.
  Result<path> in_instance(std::string_view relative) const;
  // java-{version} under the root; `version` is one name.
  Result<path> java_dir(std::string_view version) const;
  // modpack_timestamp_{id}.txt under the root; `id` is one name.
  Result<path> modpack_timestamp(std::string_view id) const;

 private:
  path root_;
};

}  // namespace vt
