#include "auth/login/answer_read.h"

#include "base/json_fields.h"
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

Result<json> required_array(const json& object, std::string_view key) {
  return read_field(object, key, [](const json& v) -> Result<json> {
    if (!v.is_array()) return type_error(v, "a sequence");
    return v;
  });
}

Result<json> required_object(const json& object, std::string_view key, std::string_view what) {
  return read_field(object, key, [what](const json& v) -> Result<json> {
    if (!v.is_object()) return type_error(v, what);
    return v;
  });
}

}  // namespace vt::login
