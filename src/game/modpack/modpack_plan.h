#pragma once
// What a modpack sync works on, decided from the server's file list alone:
// which entries are installed, where each lands inside the instance folder,
// where it is fetched from, and which files belong to the player.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/modpack_info.h"

namespace vt {

// Entries with `enabled`, and either not `optional` or whose `id` is listed
// in `enabled_optional_mods`; server order kept. Points into `mods`.
std::vector<const ModInfo*> select_modpack_mods(const std::vector<ModInfo>& mods,
                                                const std::vector<std::string>& enabled_optional_mods);

// The file's destination inside `instance`: the trimmed `targetPath` (a
// blank, ".", "/" or "\" choose the folder of `type`), with `filename`
// appended when the last part has no extension. None when the added text
// fails the shared path rule (absolute, a drive, "..", ...): the entry is
// skipped.
std::optional<std::filesystem::path> mod_target_path(const ModInfo& mod, const std::filesystem::path& instance);

// "modrinth": `downloadUrl` as received (none without it). Otherwise the
// server's file route: api_base + "/api/modpack/files/" + the encoded
// `filePath` (backslashes as slashes) or `filename`.
std::optional<std::string> mod_download_url(const ModInfo& mod, std::string_view api_base);

// Percent-encodes each "/"-separated piece, empty pieces kept.
std::string encode_file_path(std::string_view path);

// Files the player owns even when the modpack ships them (options, server
// list, worlds, map and voice-chat data, a few mod settings). Full sync
// leaves them alone once they exist.
bool is_kept_file(const std::filesystem::path& target, const std::filesystem::path& instance);

// The folders a full sync clears, and those a repair sweeps, in order.
inline constexpr std::string_view kManagedFolders[] = {"mods",    "resourcepacks", "config",
                                                       "scripts", "kubejs",        "shaderpacks"};
inline constexpr std::string_view kSweptFolders[] = {"mods", "resourcepacks"};

// One selected entry with what the sync needs of it; target or url none
// means the entry is skipped.
struct PlannedFile {
  const ModInfo* mod = nullptr;
  std::optional<std::filesystem::path> target;
  std::optional<std::string> url;
};

std::vector<PlannedFile> plan_modpack_files(const std::vector<const ModInfo*>& selected,
                                            const std::filesystem::path& instance, std::string_view api_base);

// A path as a key of the expected-file set: its parts joined by "/", so
// equal parts make equal keys (case-sensitive, byte for byte).
std::string path_key(const std::filesystem::path& path);

}  // namespace vt
