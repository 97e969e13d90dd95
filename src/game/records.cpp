#include "game/records.h"

#include <functional>
#include <set>

#include "base/json_read.h"

namespace vt {
namespace {

// ---- typed field table shared by the object and the array form ----------

enum class Presence { Required, Optional, Defaulted };

template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  std::function<Status(R&, const json&)> read;
};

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

template <class R>
Result<R> read_record(const json& v, std::string_view name, const std::vector<Field<R>>& fields) {
  R out{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        VT_TRY(fields[i].read(out, value));
        seen[i] = true;
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (!seen[i] && fields[i].presence == Presence::Required) return missing_field(fields[i].key);
    return out;
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < n) {
        VT_TRY(fields[i].read(out, v[i]));
        continue;
      }
      bool rest_defaulted = true;
      for (std::size_t j = i; j < fields.size(); ++j)
        rest_defaulted = rest_defaulted && fields[j].presence == Presence::Defaulted;
      if (rest_defaulted) break;
      std::string expected = "struct " + std::string(name) + " with " +
                             std::to_string(fields.size()) +
                             (fields.size() == 1 ? " element" : " elements");
      return invalid_length(n, expected);
    }
    if (n > fields.size()) return invalid_length(n, "fewer elements in array");
    return out;
  }
  return invalid_type(v, "struct " + std::string(name));
}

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

struct Shape {
  enum Kind { Ignore, Record, List } kind = Ignore;
  std::vector<std::pair<std::string_view, const Shape*>> fields;  // Record
  const Shape* element = nullptr;                                  // List
};

const Shape kIgnore{};

Shape record_shape(std::initializer_list<std::string_view> keys) {
  Shape s{Shape::Record, {}, nullptr};
  for (auto k : keys) s.fields.emplace_back(k, &kIgnore);
  return s;
}

const Shape kModpackInfoShape = record_shape(
    {"id", "name", "title", "updatedAt", "mcVersion", "loader", "javaVersion"});
const Shape kModInfoShape = record_shape({"id", "filename", "downloadUrl", "filePath",
                                          "targetPath", "source", "enabled", "optional", "type"});
const Shape kModListShape{Shape::List, {}, &kModInfoShape};
const Shape kResponseShape{
    Shape::Record, {{"modpack", &kModpackInfoShape}, {"mods", &kModListShape}}, nullptr};
const Shape kVersionEntryShape = record_shape({"id", "url"});
const Shape kVersionListShape{Shape::List, {}, &kVersionEntryShape};
const Shape kManifestShape{Shape::Record, {{"versions", &kVersionListShape}}, nullptr};

struct Frame {
  const Shape* shape;
  bool is_array;
  std::size_t index = 0;
  std::string last_key;
  std::set<std::string, std::less<>> seen;
};

const Shape* child_shape(const Frame& f) {
  if (f.shape->kind == Shape::Record) {
    if (f.is_array) return f.index < f.shape->fields.size() ? f.shape->fields[f.index].second : &kIgnore;
    for (const auto& [k, s] : f.shape->fields)
      if (k == f.last_key) return s;
    return &kIgnore;
  }
  if (f.shape->kind == Shape::List && f.is_array) return f.shape->element;
  return &kIgnore;
}

bool is_field_of(const Shape& s, std::string_view key) {
  for (const auto& [k, _] : s.fields)
    if (k == key) return true;
  return false;
}

// Parses one body as JSON, refusing a repeated record key.
Result<json> parse_body(std::string_view body, const Shape& root) {
  // A byte-order mark is not whitespace: the body must be the value alone.
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") return err(std::string(kDecodeError));
  std::vector<Frame> stack;
  bool duplicate = false;
  json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json& parsed) {
    check_json_depth(depth, event);
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        const Shape* s = &root;
        if (!stack.empty()) {
          s = child_shape(stack.back());
          if (stack.back().is_array) ++stack.back().index;
        }
        stack.push_back(Frame{s, event == json::parse_event_t::array_start});
        break;
      }
      case json::parse_event_t::key:
        if (!stack.empty() && parsed.is_string()) {
          Frame& f = stack.back();
          f.last_key = parsed.get<std::string>();
          if (f.shape->kind == Shape::Record && !f.is_array && is_field_of(*f.shape, f.last_key) &&
              !f.seen.insert(f.last_key).second)
            duplicate = true;
        }
        break;
      case json::parse_event_t::value:
        if (!stack.empty() && stack.back().is_array) ++stack.back().index;
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
    }
    return true;
  };
  try {
    json value = json::parse(body.begin(), body.end(), cb, /*allow_exceptions=*/true);
    if (duplicate) return err(std::string(kDecodeError));
    return value;
  } catch (const json::exception&) {
    return err(std::string(kDecodeError));
  } catch (const JsonTooDeep&) {
    return err(std::string(kDecodeError));
  }
}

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

Result<VersionManifest> read_version_manifest(const json& v) {
  auto read_entry = [](const json& e) -> Result<VersionEntry> {
    static const std::vector<Field<VersionEntry>> fields{
        field("id", Req, &VersionEntry::id, read_string),
        field("url", Req, &VersionEntry::url, read_string),
    };
    return read_record(e, "VersionEntry", fields);
  };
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

Result<JavaSettings> read_java_settings(const json& v) {
  static const std::vector<Field<JavaSettings>> fields{
      field("ramMin", Req, &JavaSettings::ram_min, read_u32),
      field("ramMax", Req, &JavaSettings::ram_max, read_u32),
      field("jvmArgs", Req, &JavaSettings::jvm_args, read_string),
  };
  return read_record(v, "JavaSettings", fields);
}

Result<LauncherSettings> read_launcher_settings(const json& v) {
  static const std::vector<Field<LauncherSettings>> fields{
      field("gameDirectory", Req, &LauncherSettings::game_directory, read_string),
  };
  return read_record(v, "LauncherSettings", fields);
}

Result<ModpackInfoResponse> parse_modpack_info_response(std::string_view body) {
  VT_TRY_ASSIGN(value, parse_body(body, kResponseShape));
  auto record = read_modpack_info_response(value);
  if (!record) return err(std::string(kDecodeError));
  return record;
}

Result<VersionManifest> parse_version_manifest(std::string_view body) {
  VT_TRY_ASSIGN(value, parse_body(body, kManifestShape));
  auto record = read_version_manifest(value);
  if (!record) return err(std::string(kDecodeError));
  return record;
}

}  // namespace vt
