#include "base/json_read.h"

#include <limits>

namespace vt {

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return "string " + json(value.get<std::string>()).dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::null: return "null";
    case json::value_t::object: return "map";
    case json::value_t::array: return "sequence";
    default: return "unknown";
  }
}

Err invalid_type(const json& found, std::string_view expected) {
  return err("invalid type: " + describe_json_value(found) + ", expected " + std::string(expected));
}

Err invalid_length(std::size_t n, std::string_view expected) {
  return err("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

Err missing_field(std::string_view key) { return err("missing field `" + std::string(key) + "`"); }

Result<std::string> read_string(const json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Result<bool> read_bool(const json& v) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

namespace {
template <class U>
Result<U> read_unsigned(const json& v, std::string_view name) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<U>::max())
      return err("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
    return static_cast<U>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0) return err("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
    if (static_cast<std::uint64_t>(n) > std::numeric_limits<U>::max())
      return err("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
    return static_cast<U>(n);
  }
  return invalid_type(v, name);
}
}  // namespace

Result<std::uint32_t> read_u32(const json& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
Result<std::uint64_t> read_u64(const json& v) { return read_unsigned<std::uint64_t>(v, "u64"); }

Result<std::vector<std::string>> read_string_list(const json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    VT_TRY_ASSIGN(s, read_string(item));
    out.push_back(std::move(s));
  }
  return out;
}

Result<std::optional<std::string>> read_optional_string(const json& v) {
  if (v.is_null()) return std::optional<std::string>{};
  VT_TRY_ASSIGN(s, read_string(v));
  return std::optional<std::string>(std::move(s));
}

}  // namespace vt
