#pragma once
// The answer to a request for a JSON document (the modpack description,
// Mojang's manifest and version file, Fabric's metadata): a server error is
// named as one, never read as a body that does not parse.
#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/result.h"

namespace vt {

// "HTTP {status} {phrase} for {url}".
std::string status_failure(long status, const std::string& url);

// The body of `answer`, asked for at `url`. A failed request gives
// `fetch_failed` + its text, a status outside 200 to 299 status_failure,
// and a body that broke off `parse_failed` + the client's text.
Result<std::string> document_body(Result<http::Response> answer, const std::string& url,
                                  std::string_view fetch_failed, std::string_view parse_failed);

}  // namespace vt
