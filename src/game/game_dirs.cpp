/*
 * Turns names and relative paths into places under the data root. A value that must be a single
 * name goes through named, which checks it before adding a prefix or suffix; a value that may hold
 * subfolders goes through safe_join with its own base folder. Callers get either a path or an
 * error to pass on.
 */
#include "game/game_dirs.h"

#include <string>

#include "base/safe_name.h"

namespace vt {
namespace {

// `base` / (prefix + name + suffix), where `name` must be one safe name.
Result<std::filesystem::path> named(const std::filesystem::path& base, std::string_view prefix, std::string_view name,
                                    std::string_view suffix) {
  // Only name is tested, since the methods below pass fixed text as prefix and suffix.
  if (!is_safe_name(name)) return err("Unsafe path: " + std::string(name));
  return base / (std::string(prefix) + std::string(name) + std::string(suffix));
}

}  // namespace

std::vector<std::filesystem::path> GameDirs::launch_folders() const {
  // Parents stand before their children: the root first, and instance before mods and
  // resourcepacks.
  return {root_, instance(), libraries(), assets(), versions(), natives(), mods(), resourcepacks()};
}

Result<std::filesystem::path> GameDirs::version_json(std::string_view version) const {
  return named(versions(), "", version, ".json");
}

Result<std::filesystem::path> GameDirs::version_jar(std::string_view version) const {
  return named(versions(), "", version, ".jar");
}

Result<std::filesystem::path> GameDirs::in_versions(std::string_view name) const {
  // The name brings its own extension, as a loader profile's does, so no suffix is added.
  return named(versions(), "", name, "");
}

Result<std::filesystem::path> GameDirs::library(std::string_view relative) const {
  return safe_join(libraries(), relative);
}

Result<std::filesystem::path> GameDirs::asset_index(std::string_view id) const {
  return named(asset_indexes(), "", id, ".json");
}

Result<std::filesystem::path> GameDirs::asset_object(std::string_view hash) const {
  // Two characters are needed for the folder part: "ab12" gives objects/ab/ab12.
  if (hash.size() < 2 || !is_safe_name(hash)) return err("Unsafe path: " + std::string(hash));
  // Both parts are names of their own: a hash such as ".x" would give "." as the folder.
  auto folder = named(asset_objects(), "", hash.substr(0, 2), "");
  // The error names the whole hash, not just the two characters that failed.
  if (!folder) return err("Unsafe path: " + std::string(hash));
  return folder.value() / std::string(hash);
}

Result<std::filesystem::path> GameDirs::native_file(std::string_view relative) const {
  return safe_join(natives(), relative);
}

Result<std::filesystem::path> GameDirs::in_instance(std::string_view relative) const {
  return safe_join(instance(), relative);
}

Result<std::filesystem::path> GameDirs::java_dir(std::string_view version) const {
  return named(root_, "java-", version, "");
}

Result<std::filesystem::path> GameDirs::modpack_timestamp(std::string_view id) const {
  return named(root_, "modpack_timestamp_", id, ".txt");
}

}  // namespace vt
