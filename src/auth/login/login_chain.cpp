/*
 * Trades a Microsoft token for an account through four requests, each needing what an earlier one
 * returned; the first failure ends the chain.
 */
#include "auth/login/login_chain.h"

#include "auth/login/minecraft_login.h"
#include "auth/login/profile.h"
#include "auth/login/xbox_live.h"
#include "auth/login/xsts.h"

namespace vt::login {

Result<MinecraftAccount> authenticate_minecraft(http::Client& client, const std::string& ms_access_token,
                                                std::optional<std::string> ms_refresh_token) {
  VT_TRY_ASSIGN(xbl_token, xbox_live_authenticate(client, ms_access_token));
  VT_TRY_ASSIGN(xsts, xsts_authorize(client, xbl_token));
  VT_TRY_ASSIGN(mc_token, minecraft_login(client, xsts.user_hash, xsts.token));
  VT_TRY_ASSIGN(profile, fetch_profile(client, mc_token));
  // The refresh token takes no part in the requests and is only carried into the account.
  return account_from_profile(profile, std::move(mc_token), std::move(ms_refresh_token));
}

}  // namespace vt::login
