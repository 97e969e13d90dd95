#pragma once
// The command table: the page reaches the core only through these names.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

// One call from the page: name, JSON arguments and the one reply.
struct Call {
  std::string name;
  json args;
  // Exactly one answer: the JSON result, or the error text.
  // Keys keep the order the command wrote them in (ordered_json).
  std::function<void(Result<ordered_json>)> respond;
};

// Answers inline commands at once, starts every other known command as a
// task on the runtime, and answers false for an unknown name (the caller
// then rejects the call with not_found_text). Every answer, value or error
// text, has its remembered secrets masked on the way out.
bool handle_command(App& app, Call call);

std::string not_found_text(std::string_view name);

// The names the table knows, in table order.
std::vector<std::string> command_names();

}  // namespace vt
