#pragma once
// Typed reads from parsed JSON with the reader messages the page and the
// stored files rely on ("invalid type: integer `5`, expected a string",
// "missing field `name`"). No value is converted between JSON types.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vt {

// What a value is, as the reader messages name it: "string \"x\"",
// "integer `5`", "floating point `1.5`", "boolean `true`", "null", "map",
// "sequence".
std::string describe_json_value(const json& value);

// "invalid type: <described value>, expected <expected>"
Err invalid_type(const json& found, std::string_view expected);
// "invalid length <n>, expected <expected>"
Err invalid_length(std::size_t n, std::string_view expected);
// "missing field `<key>`"
Err missing_field(std::string_view key);

Result<std::string> read_string(const json& v);                    // expected "a string"
Result<bool> read_bool(const json& v);                             // expected "a boolean"
Result<std::uint32_t> read_u32(const json& v);                     // expected "u32"
Result<std::uint64_t> read_u64(const json& v);                     // expected "u64"
Result<std::vector<std::string>> read_string_list(const json& v);  // expected "a sequence"
// null gives none; otherwise as read_string.
Result<std::optional<std::string>> read_optional_string(const json& v);

}  // namespace vt
