#pragma once
// Argument intake of commands: each key taken by its exact name, in the
// order the command declares; the first failure ends the call with
// "invalid args `KEY` for command `CMD`: CAUSE".
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vt {

Err arg_error(std::string_view command, std::string_view key, std::string_view cause);

// Reads args[key] with `reader` (a function const json& -> Result<T>).
// A missing key (or args not being an object) fails with the cause
// "command CMD missing required key KEY".
template <class Reader>
auto take_arg(const json& args, std::string_view command, std::string_view key, Reader reader)
    -> decltype(reader(args)) {
  if (!args.is_object() || !args.contains(key))
    return arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
  auto value = reader(args.at(std::string(key)));
  if (!value) return arg_error(command, key, value.error());
  return value;
}

// For optional arguments: a missing key or null gives none.
template <class T, class Reader>
Result<std::optional<T>> take_optional_arg(const json& args, std::string_view command, std::string_view key,
                                           Reader reader) {
  if (!args.is_object() || !args.contains(key) || args.at(std::string(key)).is_null()) return std::optional<T>{};
  Result<T> value = reader(args.at(std::string(key)));
  if (!value) return arg_error(command, key, value.error());
  return std::optional<T>(std::move(value.value()));
}

}  // namespace vt
