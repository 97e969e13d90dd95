#pragma once
// The server's modpack description and its file list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "game/records/record_reader.h"

namespace vt {

struct ModpackInfo {
  std::string id;
  std::string name;
  std::optional<std::string> title;
  std::string updated_at;  // "updatedAt"; compared as text, never as a date
  std::string mc_version;  // "mcVersion"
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
  // "size", only in the object form and only to bound the file's download:
  // anything but a whole number counts as 0, unknown, and never fails the
  // description.
  std::uint64_t size = 0;
};

struct ModpackInfoResponse {
  std::optional<ModpackInfo> modpack;
  std::vector<ModInfo> mods;
};

// The file's size when its description gives one above 0; a size of 0 tells
// nothing, so the ceiling of the file's kind bounds its download instead.
inline std::optional<std::uint64_t> known_size(const ModInfo& mod) {
  if (mod.size == 0) return std::nullopt;
  return mod.size;
}

using records::kDecodeError;

// From an answer's whole body. The body holds exactly one JSON value (only
// spaces, tabs, line feeds and carriage returns may follow it) and a field
// key given twice in one record object fails. Failures are kDecodeError.
Result<ModpackInfoResponse> parse_modpack_info_response(std::string_view body);

// From a parsed JSON value; the error is the reader's message, e.g.
// "missing field `mods`", "invalid type: null, expected struct ModInfo".
Result<ModpackInfoResponse> read_modpack_info_response(const json& value);
Result<ModpackInfo> read_modpack_info(const json& value);
Result<ModInfo> read_mod_info(const json& value);

}  // namespace vt
