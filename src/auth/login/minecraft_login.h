#pragma once
// Hop 3 of the sign-in chain: the Minecraft services' login with the Xbox
// identity (the XSTS user hash and token).
#include <string>
#include <string_view>

#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

// {"identityToken":"XBL3.0 x=<uhs>;<xsts token>"}
std::string mc_login_body(std::string_view user_hash, std::string_view xsts_token);

// The Minecraft access token.
Result<std::string> minecraft_login(http::Client& client, const std::string& user_hash,
                                    const std::string& xsts_token);

}  // namespace vt::login
