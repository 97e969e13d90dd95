#pragma once
// Typed reads of the services' JSON answers: a missing required key, a key
// given twice or a value of another type fails the read. Texts are those of
// the JSON reader and never quote the answer's text values.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vt::login {

// The answer as a JSON object (duplicate keys refused at every level).
// `what` names the record in the type error ("struct McProfile").
Result<json> read_object(std::string_view body, std::string_view what);
Result<std::string> required_string(const json& object, std::string_view key);
// Absent or null: none.
Result<std::optional<std::string>> optional_string(const json& object, std::string_view key);
// The array under `key` (required).
Result<json> required_array(const json& object, std::string_view key);
Result<json> required_object(const json& object, std::string_view key, std::string_view what);

// The HTTP client's text for an answer body that does not read as the
// record it should be.
inline constexpr std::string_view kDecodeError = "error decoding response body";

}  // namespace vt::login
