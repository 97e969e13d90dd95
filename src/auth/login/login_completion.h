#pragma once
// The login task: waits for the code, runs the grant and the sign-in
// chain, stores the account and sends exactly one outcome event.
#include "auth/login/auth_state.h"
#include "auth/login/code_channel.h"
#include "base/app.h"

namespace vt::login {

void finish_ms_login(App& app, AuthState::LoginId login, CodeReceiver code);

}  // namespace vt::login
