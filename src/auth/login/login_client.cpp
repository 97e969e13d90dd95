/*
 * Builds HTTP clients from the time limits in force at that moment, so a later set_timeouts
 * reaches only clients made afterwards.
 */
#include "auth/login/login_client.h"

#include "auth/login/auth_state.h"
#include "base/app.h"

namespace vt::login {

LoginTimeouts login_timeouts(App& app) {
  // Without an AuthState the defaults apply: 15 s to connect, 60 s in total.
  if (auto state = app.state<AuthState>()) return state->timeouts();
  return LoginTimeouts{};
}

Result<std::unique_ptr<http::Client>> make_login_client(App& app) {
  LoginTimeouts t = login_timeouts(app);
  http::ClientOptions options;
  options.connect_timeout = t.connect;
  options.total_timeout = t.total;
  return http::Client::create(options);
}

}  // namespace vt::login
