#include "base/json_fields.h"

namespace vt {

const json* find_field(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Result<std::string> required_string(const json& object, std::string_view key) {
  return read_field(object, key, read_string);
}

Result<std::optional<std::string>> optional_string(const json& object, std::string_view key) {
  return read_field_or(object, key, read_optional_string, std::optional<std::string>{});
}

}  // namespace vt
