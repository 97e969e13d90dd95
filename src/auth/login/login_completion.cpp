/*
 * Blocks until the login's code arrives, trades it for an account, stores that and emits the
 * outcome.
 */
#include "auth/login/login_completion.h"

#include "auth/account_store.h"
#include "auth/login/login_chain.h"
#include "auth/login/token_grant.h"

namespace vt::login {
namespace {

Result<AccountInfo> complete_login(App& app, CodeReceiver& code_rx) {
  auto code = code_rx.wait();
  // An empty result means the sender was dropped, by a closed window or an error redirect.
  if (!code) return err("Login window was closed.");
  auto client = make_login_client(app);
  if (!client) return err("Token exchange failed: " + client.error());
  VT_TRY_ASSIGN(tokens, exchange_code(**client, *code));
  VT_TRY_ASSIGN(account, authenticate_minecraft(**client, tokens.access_token, tokens.refresh_token));
  return store_signed_in_account(app, account);
}

}  // namespace

void finish_ms_login(App& app, AuthState::LoginId login, CodeReceiver code) {
  auto outcome = complete_login(app, code);
  // Ended before the event goes out, so a listener that starts a new login at once is not refused.
  if (auto state = app.state<AuthState>()) state->end_login(login);
  if (outcome)
    app.emit("login-success", account_info_to_json(*outcome));
  else
    app.emit("login-error", outcome.error());
}

}  // namespace vt::login
