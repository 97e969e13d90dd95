#pragma once
// The reason phrases of HTTP status codes, from a table of our own, so an
// error text never depends on what the server or libcurl calls a status.
#include <string>
#include <string_view>

namespace vt::http {

// "Not Found" for 404; our own table of the standard phrases.
std::string_view reason_phrase(long status);
// "404 Not Found"
std::string status_text(long status);

}  // namespace vt::http
