#pragma once
// Typed reads of the services' JSON answers: a missing required key, a key
// given twice or a value of another type fails the read. Texts are those of
// the JSON reader and never quote the answer's text values.
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_fields.h"
#include "base/result.h"

namespace vt::login {

// The answer as a JSON object (duplicate keys refused at every level).
// `what` names the record in the type error ("struct McProfile").
// Texts under a key are read with required_string and optional_string.
Result<json> read_object(std::string_view body, std::string_view what);
// The array under `key` (required).
Result<json> required_array(const json& object, std::string_view key);
Result<json> required_object(const json& object, std::string_view key, std::string_view what);

// The HTTP client's text for an answer body that does not read as the
// record it should be.
inline constexpr std::string_view kDecodeError = "error decoding response body";

}  // namespace vt::login
