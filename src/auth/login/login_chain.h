#pragma once
// The Xbox Live, XSTS and Minecraft services chain that turns a Microsoft
// access token into a signed-in account. Stores and emits nothing.
#include <optional>
#include <string>

#include "auth/account.h"
#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

Result<MinecraftAccount> authenticate_minecraft(http::Client& client, const std::string& ms_access_token,
                                                std::optional<std::string> ms_refresh_token);

}  // namespace vt::login
