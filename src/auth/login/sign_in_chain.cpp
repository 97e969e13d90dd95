/*
 * Runs the sign-in hops in a fixed order, each fed by the one before: Xbox Live token, XSTS token
 * with user hash, Minecraft token, profile. The first failing hop's error is returned unchanged
 * and later hops are not called. Nothing is stored here; the caller gets the built account.
 */
#include "auth/login/sign_in_chain.h"

#include "auth/login/minecraft_login.h"
#include "auth/login/profile.h"
#include "auth/login/xbox_live.h"
#include "auth/login/xsts.h"

namespace vt {

Result<MinecraftAccount> authenticate_minecraft(http::Client& client, const std::string& ms_access_token,
                                                std::optional<std::string> ms_refresh_token) {
  auto xbl_token = login::xbox_live_authenticate(client, ms_access_token);
  if (!xbl_token) return xbl_token.take_error();
  auto xsts = login::xsts_authorize(client, *xbl_token);
  if (!xsts) return xsts.take_error();
  auto mc_token = login::minecraft_login(client, xsts->user_hash, xsts->token);
  if (!mc_token) return mc_token.take_error();
  auto profile = login::fetch_profile(client, *mc_token);
  if (!profile) return profile.take_error();
  return login::account_from_profile(*profile, std::move(mc_token.value()), std::move(ms_refresh_token));
}

}  // namespace vt
