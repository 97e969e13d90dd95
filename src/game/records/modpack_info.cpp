/*
 * Reads the server's modpack answer through the shared record reader. The body is first parsed
 * against key shapes that refuse repeated keys, then the response reader passes the modpack and
 * each list item to their own readers. Field tables settle what is required and what an array's
 * positions mean; a mod's size is read apart from its table.
 */
#include "game/records/modpack_info.h"

namespace vt {

using namespace records;  // the field-table reader

namespace {

// A key given twice counts only when it is a key the record reads.
const KeyShape kModpackInfoShape =
    KeyShape::record({"id", "name", "title", "updatedAt", "mcVersion", "loader", "javaVersion"});
// "size" is not listed, so giving it twice does not fail the body.
const KeyShape kModInfoShape = KeyShape::record(
    {"id", "filename", "downloadUrl", "filePath", "targetPath", "source", "enabled", "optional", "type"});
const KeyShape kModListShape{KeyShape::List, {}, &kModInfoShape};
const KeyShape kResponseShape{KeyShape::Record, {{"modpack", &kModpackInfoShape}, {"mods", &kModListShape}}, nullptr};

}  // namespace

Result<ModpackInfo> read_modpack_info(const json& v) {
  static const std::vector<Field<ModpackInfo>> fields{
      field("id", Req, &ModpackInfo::id, read_string),
      field("name", Req, &ModpackInfo::name, read_string),
      field("title", Opt, &ModpackInfo::title, read_optional_string),
      field("updatedAt", Req, &ModpackInfo::updated_at, read_string),
      field("mcVersion", Req, &ModpackInfo::mc_version, read_string),
      field("loader", Req, &ModpackInfo::loader, read_string),
      field("javaVersion", Def, &ModpackInfo::java_version, read_string),
  };
  return read_record(v, "ModpackInfo", fields);
}

// Keeping size out of the table means a bad one cannot fail the record, and the array form stays
// at eight or nine elements.
Result<ModInfo> read_mod_info(const json& v) {
  static const std::vector<Field<ModInfo>> fields{
      field("id", Req, &ModInfo::id, read_string),
      field("filename", Req, &ModInfo::filename, read_string),
      field("downloadUrl", Opt, &ModInfo::download_url, read_optional_string),
      field("filePath", Opt, &ModInfo::file_path, read_optional_string),
      field("targetPath", Req, &ModInfo::target_path, read_string),
      field("source", Req, &ModInfo::source, read_string),
      field("enabled", Req, &ModInfo::enabled, read_bool),
      field("optional", Req, &ModInfo::optional, read_bool),
      field("type", Def, &ModInfo::type, read_string),
  };
  VT_TRY_ASSIGN(mod, read_record(v, "ModInfo", fields));
  // Parsed from text, 2048 is taken, while -1, 2.5 and "2048" are not unsigned numbers and leave
  // size at 0. An array has no keys to look up, so it skips the search.
  if (const json* size = v.is_object() ? find_field(v, "size") : nullptr; size && size->is_number_unsigned())
    mod.size = size->get<std::uint64_t>();
  return mod;
}

Result<ModpackInfoResponse> read_modpack_info_response(const json& v) {
  // Lets null stand for no modpack; a non-null value that does not read as ModpackInfo fails the
  // whole response.
  auto optional_modpack = [](const json& m) -> Result<std::optional<ModpackInfo>> {
    if (m.is_null()) return std::optional<ModpackInfo>{};
    VT_TRY_ASSIGN(info, read_modpack_info(m));
    return std::optional<ModpackInfo>(std::move(info));
  };
  static const std::vector<Field<ModpackInfoResponse>> fields{
      field("modpack", Opt, &ModpackInfoResponse::modpack, optional_modpack),
      field("mods", Req, &ModpackInfoResponse::mods, list_of<ModInfo>(read_mod_info)),
  };
  return read_record(v, "ModpackInfoResponse", fields);
}

Result<ModpackInfoResponse> parse_modpack_info_response(std::string_view body) {
  return parse_record(body, kResponseShape, read_modpack_info_response);
}

}  // namespace vt
