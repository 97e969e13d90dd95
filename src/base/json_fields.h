#pragma once
// Fields of a JSON object looked up by key, with the reader messages:
// "missing field `id`", and the value's own ("invalid type: …, expected …").
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_read.h"
#include "base/result.h"

namespace vt {

// The value under `key`; null when there is none or `object` is no object.
const json* find_field(const json& object, std::string_view key);

// `read` of the value under `key`; "missing field `KEY`" when absent.
template <class Read>
auto read_field(const json& object, std::string_view key, Read&& read) -> decltype(read(object)) {
  if (const json* value = find_field(object, key)) return read(*value);
  return missing_field(key);
}

// As read_field, but an absent key gives `absent`.
template <class Read, class T>
auto read_field_or(const json& object, std::string_view key, Read&& read, T absent) -> decltype(read(object)) {
  if (const json* value = find_field(object, key)) return read(*value);
  return absent;
}

// A text that must be there.
Result<std::string> required_string(const json& object, std::string_view key);
// A text that may be absent or null: none then.
Result<std::optional<std::string>> optional_string(const json& object, std::string_view key);

}  // namespace vt
