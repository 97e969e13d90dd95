#include "auth/login/answer_read.h"

#include "base/json_read.h"

namespace vt::login {
namespace {

// A text where a record or list belongs may be a token itself: the error
// names its type, never its value.
Err type_error(const json& found, std::string_view expected) {
  if (found.is_string()) return err("invalid type: string, expected " + std::string(expected));
  return invalid_type(found, expected);
}

}  // namespace

Result<json> read_object(std::string_view body, std::string_view what) {
  auto parsed = parse_json_strict(body);
  if (!parsed) return parsed.take_error();
  if (!parsed->is_object()) return type_error(*parsed, what);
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
  if (!it->is_array()) return type_error(*it, "a sequence");
  return *it;
}

Result<json> required_object(const json& object, std::string_view key, std::string_view what) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  if (!it->is_object()) return type_error(*it, what);
  return *it;
}

}  // namespace vt::login
