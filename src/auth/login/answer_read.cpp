#include "auth/login/answer_read.h"

#include "core/json_read.h"

namespace vt::login {

Result<json> read_object(std::string_view body, std::string_view what) {
  auto parsed = parse_json_strict(body);
  if (!parsed) return parsed.take_error();
  if (!parsed->is_object()) return invalid_type(*parsed, what);
  return parsed;
}

Result<std::string> required_string(const json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  return read_string(*it);
}

Result<std::optional<std::string>> optional_string(const json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return std::optional<std::string>{};
  return read_optional_string(*it);
}

Result<json> required_array(const json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  if (!it->is_array()) return invalid_type(*it, "a sequence");
  return *it;
}

Result<json> required_object(const json& object, std::string_view key, std::string_view what) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  if (!it->is_object()) return invalid_type(*it, what);
  return *it;
}

}  // namespace vt::login
