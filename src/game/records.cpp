/*
 * Turns JSON into the launch records by way of field tables. Each read_ function keeps a static
 * table of keys, presences and members and hands it to read_record, which takes an object or an
 * array; a nested record is read by passing one reader as the field reader of another. The parse_
 * functions start from raw text: parse_body refuses repeated keys according to a key shape, then
 * the matching read_ function runs. They reduce any failure to kDecodeError, while the read_
 * functions keep the detailed message.
 */
#include "game/records.h"

#include <functional>

#include "base/json_fields.h"
#include "base/json_read.h"

namespace vt {
namespace {

// ---- typed field table shared by the object and the array form ----------

enum class Presence { Required, Optional, Defaulted };

// One row of a record's table. Objects match rows by key and arrays by position, so reordering a
// table changes what an array means.
template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  std::function<Status(R&, const json&)> read;
};

// Hides the member's type T behind the function, so fields of different types fit in one vector.
// The member is assigned only after the reader succeeds.
template <class R, class T, class Reader>
Field<R> field(std::string_view key, Presence presence, T R::*member, Reader reader) {
  return {key, presence, [member, reader](R& r, const json& v) -> Status {
            VT_TRY_ASSIGN(value, reader(v));
            r.*member = std::move(value);
            return {};
          }};
}

Err invalid_length(std::size_t n, std::string_view expected) {
  return err("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

// A null result means the record does not know the key, and read_record then passes over its
// value.
template <class R>
const Field<R>* field_named(const std::vector<Field<R>>& fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.key == key) return &f;
  return nullptr;
}

// Starts from a default-constructed record, so a member whose key is absent keeps its initializer;
// without "javaVersion", java_version stays "21".
template <class R>
Result<R> read_record(const json& v, std::string_view name, const std::vector<Field<R>>& fields) {
  R out{};
  if (v.is_object()) {
    // Values are read in the object's own (sorted) key order, so the first
    // bad one by key fails the record before any missing field does.
    for (const auto& [key, value] : v.items())
      if (const Field<R>* f = field_named(fields, key)) VT_TRY(f->read(out, value));
    // In an object, Optional and Defaulted fields may both be absent. The two differ only in the
    // array form below.
    for (const auto& f : fields)
      if (f.presence == Presence::Required && !find_field(v, f.key)) return missing_field(f.key);
    return out;
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < n) {
        VT_TRY(fields[i].read(out, v[i]));
        continue;
      }
      // An array may end early only if every field from here on is Defaulted; an Optional one
      // still needs its element. McSettings has five fields with the last Defaulted, so four
      // elements pass. With three, i stops at 3 on the Required autoConnect, and the error names
      // length 3 and 5 elements.
      bool rest_defaulted = true;
      for (std::size_t j = i; j < fields.size(); ++j)
        rest_defaulted = rest_defaulted && fields[j].presence == Presence::Defaulted;
      if (rest_defaulted) break;
      std::string expected = "struct " + std::string(name) + " with " +
                             std::to_string(fields.size()) +
                             (fields.size() == 1 ? " element" : " elements");
      return invalid_length(n, expected);
    }
    // Surplus elements are refused only after the known positions were read, so a bad value among
    // those is reported first.
    if (n > fields.size()) return invalid_length(n, "fewer elements in array");
    return out;
  }
  return invalid_type(v, "struct " + std::string(name));
}

// Makes a list reader out of an element reader. T has to be named by the caller, and the first bad
// element fails the whole list.
template <class T, class Reader>
auto list_of(Reader reader) {
  return [reader](const json& v) -> Result<std::vector<T>> {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      VT_TRY_ASSIGN(r, reader(item));
      out.push_back(std::move(r));
    }
    return out;
  };
}

constexpr auto Req = Presence::Required;
constexpr auto Opt = Presence::Optional;
constexpr auto Def = Presence::Defaulted;

// ---- duplicate keys in server bodies -------------------------------------
// A key given twice counts only when it is a key the record reads; skipped
// values may hold anything.

const KeyShape kModpackInfoShape = KeyShape::record(
    {"id", "name", "title", "updatedAt", "mcVersion", "loader", "javaVersion"});
// Holds the same keys as the table in read_mod_info. A key added there belongs here too, or its
// repetition would go unnoticed.
const KeyShape kModInfoShape = KeyShape::record({"id", "filename", "downloadUrl", "filePath",
                                                 "targetPath", "source", "enabled", "optional", "type"});
// Shapes refer to nested shapes by address, so they are declared from the inside out and live as
// long as the program.
const KeyShape kModListShape{KeyShape::List, {}, &kModInfoShape};
const KeyShape kResponseShape{
    KeyShape::Record, {{"modpack", &kModpackInfoShape}, {"mods", &kModListShape}}, nullptr};
const KeyShape kVersionEntryShape = KeyShape::record({"id", "url"});
const KeyShape kVersionListShape{KeyShape::List, {}, &kVersionEntryShape};
const KeyShape kManifestShape{KeyShape::Record, {{"versions", &kVersionListShape}}, nullptr};

// Parses one body as JSON, refusing a repeated record key.
Result<json> parse_body(std::string_view body, const KeyShape& root) {
  // A byte-order mark is not whitespace: the body must be the value alone.
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") return err(std::string(kDecodeError));
  auto value = parse_json_strict(body, root);
  if (!value) return err(std::string(kDecodeError));
  return value;
}

}  // namespace

// Only the last field is Defaulted, so the array form takes six or seven elements.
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
  return read_record(v, "ModInfo", fields);
}

Result<ModpackInfoResponse> read_modpack_info_response(const json& v) {
  // A null modpack gives the same empty optional as an absent key; anything else must read as a
  // full ModpackInfo or the response fails.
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

// The entry table is static inside the lambda, so it is built once and not again for each version
// in the list.
Result<VersionManifest> read_version_manifest(const json& v) {
  auto read_entry = [](const json& e) -> Result<VersionEntry> {
    static const std::vector<Field<VersionEntry>> fields{
        field("id", Req, &VersionEntry::id, read_string),
        field("url", Req, &VersionEntry::url, read_string),
    };
    return read_record(e, "VersionEntry", fields);
  };
  // This table outlives the call. It holds its own copy of read_entry, which captures nothing, so
  // later calls can still use it.
  static const std::vector<Field<VersionManifest>> fields{
      field("versions", Req, &VersionManifest::versions, list_of<VersionEntry>(read_entry)),
  };
  return read_record(v, "VersionManifest", fields);
}

Result<McSettings> read_mc_settings(const json& v) {
  static const std::vector<Field<McSettings>> fields{
      field("resolutionWidth", Req, &McSettings::resolution_width, read_u32),
      field("resolutionHeight", Req, &McSettings::resolution_height, read_u32),
      field("fullscreen", Req, &McSettings::fullscreen, read_bool),
      field("autoConnect", Req, &McSettings::auto_connect, read_bool),
      field("allowUserMods", Def, &McSettings::allow_user_mods, read_bool),
  };
  return read_record(v, "McSettings", fields);
}

// Every field is Required, so the array form needs exactly three elements.
Result<JavaSettings> read_java_settings(const json& v) {
  static const std::vector<Field<JavaSettings>> fields{
      field("ramMin", Req, &JavaSettings::ram_min, read_u32),
      field("ramMax", Req, &JavaSettings::ram_max, read_u32),
      field("jvmArgs", Req, &JavaSettings::jvm_args, read_string),
  };
  return read_record(v, "JavaSettings", fields);
}

// With a single field the length error uses the singular: an empty array gives "invalid length 0,
// expected struct LauncherSettings with 1 element".
Result<LauncherSettings> read_launcher_settings(const json& v) {
  static const std::vector<Field<LauncherSettings>> fields{
      field("gameDirectory", Req, &LauncherSettings::game_directory, read_string),
  };
  return read_record(v, "LauncherSettings", fields);
}

// The reader's message is dropped here, so a missing field and malformed JSON look alike to the
// caller.
Result<ModpackInfoResponse> parse_modpack_info_response(std::string_view body) {
  VT_TRY_ASSIGN(value, parse_body(body, kResponseShape));
  auto record = read_modpack_info_response(value);
  if (!record) return err(std::string(kDecodeError));
  return record;
}

// One entry with "id" or "url" given twice fails the whole manifest, while keys outside the shapes
// may repeat.
Result<VersionManifest> parse_version_manifest(std::string_view body) {
  VT_TRY_ASSIGN(value, parse_body(body, kManifestShape));
  auto record = read_version_manifest(value);
  if (!record) return err(std::string(kDecodeError));
  return record;
}

}  // namespace vt
