#pragma once
// Hop 2 of the sign-in chain: XSTS authorization for the Minecraft
// services with the Xbox Live token.
#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

struct XstsGrant {
  std::string token;
  std::string user_hash;  // uhs of the first xui claim
};

// "rp://" + the Minecraft services' public host + "/"
std::string xsts_relying_party();
// {"Properties":{"SandboxId":"RETAIL","UserTokens":[..]},"RelyingParty":..,"TokenType":"JWT"}
std::string xsts_auth_body(std::string_view xbl_token);

Result<XstsGrant> xsts_authorize(http::Client& client, const std::string& xbl_token);

}  // namespace vt::login
