#pragma once
// The two grants at the Microsoft account token endpoint: the
// authorization-code grant of a new login and the refresh-token grant of a
// session renewal.
#include <optional>
#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

struct MsTokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
};

// The JSON reader's text on failure (never a piece of the body).
Result<MsTokenResponse> parse_ms_token_response(std::string_view body);

std::string code_grant_body(std::string_view code);
std::string refresh_grant_body(std::string_view refresh_token);

Result<MsTokenResponse> exchange_code(http::Client& client, const std::string& code);
Result<MsTokenResponse> refresh_ms_token(http::Client& client, const std::string& refresh_token);

}  // namespace vt::login
