#pragma once
// The one choke point for secrets of the sign-in: every token the sign-in
// sends or receives is remembered here, and every text that leaves the
// sign-in (error results, event payloads, standard-error lines) passes
// redact() first, so a service that echoes a token back into an error body
// cannot carry it to the page or a log.
#include <string>
#include <string_view>

namespace vt::login {

void remember_secret(std::string_view secret);
// Every remembered secret in `text` replaced by "[redacted]".
std::string redact(std::string text);

}  // namespace vt::login
