/*
 * Decides whether a Microsoft account can still be used and renews it when it cannot. Both entry
 * points share one renewal path: refresh grant, the whole sign-in chain, then replace_account to
 * store the result. ensure_valid_session first asks the profile service about the Minecraft token
 * and hides renewal causes behind fixed texts; refresh_account renews without asking and returns
 * the causes.
 */
#include "auth/login/token_check.h"

#include <iostream>
#include <mutex>

#include "auth/account_store.h"
#include "auth/login/login_chain.h"
#include "auth/login/login_client.h"
#include "auth/login/profile.h"
#include "auth/login/token_grant.h"
#include "base/secrets.h"

namespace vt::login {
namespace {

void warn(std::string_view prefix, const std::string& cause) {
  std::cerr << prefix << redact(cause) << "\n" << std::flush;
}

// Does the Minecraft services still accept the token? An answer of any kind
// is a verdict; only no answer at all is a failure.
Result<bool> profile_accepts(http::Client& client, const std::string& mc_access_token) {
  // A status outside success, a server error as much as a 401, gives false and so leads the caller
  // to a renewal.
  VT_TRY_ASSIGN(sent, client.send(profile_request(mc_access_token)));
  return sent.is_success();
}

}  // namespace

Result<MinecraftAccount> ensure_valid_session(MinecraftAccount account, App& app) {
  if (account.type == "offline") return account;
  if (account.mc_access_token) remember_secret(*account.mc_access_token);
  if (account.ms_refresh_token) remember_secret(*account.ms_refresh_token);

  auto client = make_login_client(app);
  if (!client) return client.take_error();
  if (account.mc_access_token) {
    auto accepted = profile_accepts(**client, *account.mc_access_token);
    // Without an answer the token's state is unknown, so the call ends here and no refresh token
    // is spent.
    if (!accepted) return accepted.take_error();
    if (*accepted) return account;
  }
  if (!account.ms_refresh_token) return err(std::string(kNoValidSession));

  auto tokens = refresh_ms_token(**client, *account.ms_refresh_token);
  if (!tokens) {
    warn("Background MS refresh failed: ", tokens.error());
    return err(std::string(kSessionExpired));
  }
  auto renewed = authenticate_minecraft(**client, tokens->access_token, tokens->refresh_token);
  if (!renewed) {
    warn("Background Xbox/MC auth failed: ", renewed.error());
    return err(std::string(kXboxRenewFailed));
  }
  // A grant may omit a new refresh token; the old one is carried over, or the stored account could
  // not be renewed again.
  if (!renewed->ms_refresh_token) renewed->ms_refresh_token = account.ms_refresh_token;
  VT_TRY(replace_account(app, *renewed));
  return renewed;
}

Result<AccountInfo> refresh_account(App& app, const std::string& uuid) {
  std::optional<MinecraftAccount> entry;
  {
    // The guard ends with this block, so the accounts lock is not held during the network requests
    // below.
    VT_TRY_ASSIGN(guard, lock_accounts());
    VT_TRY_ASSIGN(accounts, load_accounts(app));
    for (auto& a : accounts) {
      if (a.uuid == uuid) {
        entry = std::move(a);
        break;
      }
    }
  }
  if (!entry) return err("Account not found.");
  if (!entry->ms_refresh_token) return err("No refresh token available. Please login again.");
  remember_secret(*entry->ms_refresh_token);
  if (entry->mc_access_token) remember_secret(*entry->mc_access_token);

  auto client = make_login_client(app);
  if (!client) return err("Token refresh failed: " + client.error());
  auto tokens = refresh_ms_token(**client, *entry->ms_refresh_token);
  if (!tokens) return tokens.take_error();
  auto renewed = authenticate_minecraft(**client, tokens->access_token, tokens->refresh_token);
  if (!renewed) return renewed.take_error();
  if (!renewed->ms_refresh_token) renewed->ms_refresh_token = entry->ms_refresh_token;
  return replace_account(app, *renewed);
}

}  // namespace vt::login
