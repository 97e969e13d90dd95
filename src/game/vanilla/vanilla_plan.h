#pragma once
// What the vanilla installation has to fetch, worked out from the parsed
// version file and asset index alone: library rules, the library and
// natives jars with their places, the asset objects and the progress steps.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "game/download/file_check.h"
#include "game/game_dirs.h"
#include "game/target_platform.h"

namespace vt {

// The value under the keys in turn, each a member of an object; none when a
// step is missing or not an object.
const json* path_to(const json& v, std::initializer_list<std::string_view> keys);

// A library without a `rules` list applies. Otherwise it starts disallowed
// and each rule whose os.name is absent, not a string or equal to `os_name`
// sets it: allowed for the action "allow" exactly, disallowed for anything
// else (a missing action counts as "disallow"). The last such rule decides.
bool library_allowed(const json& library, std::string_view os_name);

struct LibraryFile {
  std::string url;
  std::filesystem::path dest;      // under libraries/
  bool natives = false;            // unpacked into natives/ once present
  std::optional<FileCheck> check;  // the record's sha1 and size, when given
};

// Per allowed library in list order: its artifact, then its natives jar for
// the target's classifier, each with its record's check. Entries whose url
// or path is not a string, or whose path would leave the libraries folder,
// are left out.
std::vector<LibraryFile> library_files(const json& version, const GameDirs& dirs, const TargetPlatform& target);

struct AssetObject {
  std::string name;
  // None when the entry is skipped (hash not a string, shorter than two
  // characters, or not a safe file name); it still counts for progress.
  std::optional<std::filesystem::path> dest;
  std::string url;
  // The hash it is named by, when that is a SHA-1, with the index's size
  // when that is a whole number.
  std::optional<FileCheck> check;
};

// The check of the client jar (downloads.client) and of the asset index
// (assetIndex), from their records in the version file.
std::optional<FileCheck> client_jar_check(const json& version);
std::optional<FileCheck> asset_index_check(const json& version);

// The entries of the index's `objects` in ascending byte order of their
// names; none when `objects` is not an object.
std::optional<std::vector<AssetObject>> asset_objects(const json& index, const GameDirs& dirs,
                                                      std::string_view assets_base);

}  // namespace vt
