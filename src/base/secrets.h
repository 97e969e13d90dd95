#pragma once
// The register of secrets: every token the core sends or receives is
// remembered here, and every text leaving the core passes redact() first,
// so a service that echoes a token back into an error body cannot carry it
// to the page or a log. Command answers and events are redacted at the edge
// (the command table's dispatch, the App's event path); standard-error lines
// are redacted where they are written.
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt {

void remember_secret(std::string_view secret);

// Every remembered secret in `text` replaced by "[redacted]".
std::string redact(std::string text);

// The same for every string of a JSON value, object keys included, walked
// in place (a key order is kept). Returns at once when nothing is remembered.
void redact_json(json& value);
void redact_json(ordered_json& value);

// The same for a dying process, which must never wait: false, the value
// untouched, when the register is held (perhaps by the thread that crashed).
bool try_redact_json(json& value);

// Whether some string of the value (or key) holds a remembered secret.
bool holds_secret(const json& value);
bool holds_secret(const ordered_json& value);

}  // namespace vt
