#pragma once
// The records a launch works from: the server's modpack description,
// Mojang's version manifest and the three settings records the page sends.
// Readers are strict: no type is converted, a record may also come as an
// array of its field values in declared order, defaults apply only to
// absent keys, and other keys are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vt {

struct ModpackInfo {
  std::string id;
  std::string name;
  std::optional<std::string> title;
  std::string updated_at;   // "updatedAt"; compared as text, never as a date
  std::string mc_version;   // "mcVersion"
  std::string loader;
  std::string java_version = "21";  // "javaVersion"
};

struct ModInfo {
  std::string id;
  std::string filename;
  std::optional<std::string> download_url;  // "downloadUrl"
  std::optional<std::string> file_path;     // "filePath"
  std::string target_path;                  // "targetPath"
  std::string source;
  bool enabled = false;
  bool optional = false;
  std::string type = "mod";
};

struct ModpackInfoResponse {
  std::optional<ModpackInfo> modpack;
  std::vector<ModInfo> mods;
};

struct VersionEntry {
  std::string id;
  std::string url;
};

struct VersionManifest {
  std::vector<VersionEntry> versions;
};

struct McSettings {
  std::uint32_t resolution_width = 0;   // "resolutionWidth"
  std::uint32_t resolution_height = 0;  // "resolutionHeight"
  bool fullscreen = false;
  bool auto_connect = false;     // "autoConnect"
  bool allow_user_mods = false;  // "allowUserMods"
};

struct JavaSettings {
  std::uint32_t ram_min = 0;  // "ramMin", MiB
  std::uint32_t ram_max = 0;  // "ramMax", MiB
  std::string jvm_args;       // "jvmArgs"
};

struct LauncherSettings {
  std::string game_directory;  // "gameDirectory"
};

// The text an answer body that does not read as the record fails with, as
// the HTTP client's JSON decoding words it.
inline constexpr std::string_view kDecodeError = "error decoding response body";

// From an answer's whole body. The body holds exactly one JSON value (only
// spaces, tabs, line feeds and carriage returns may follow it) and a field
// key given twice in one record object fails. Failures are kDecodeError.
Result<ModpackInfoResponse> parse_modpack_info_response(std::string_view body);
Result<VersionManifest> parse_version_manifest(std::string_view body);

// From a parsed JSON value; the error is the reader's message, e.g.
// "missing field `ramMin`", "invalid type: null, expected struct McSettings",
// "invalid length 3, expected struct McSettings with 5 elements".
Result<ModpackInfoResponse> read_modpack_info_response(const json& value);
Result<ModpackInfo> read_modpack_info(const json& value);
Result<ModInfo> read_mod_info(const json& value);
Result<VersionManifest> read_version_manifest(const json& value);
Result<McSettings> read_mc_settings(const json& value);
Result<JavaSettings> read_java_settings(const json& value);
Result<LauncherSettings> read_launcher_settings(const json& value);

}  // namespace vt
