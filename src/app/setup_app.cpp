#include "app/setup_app.h"

#include "auth/login/auth_state.h"
#include "session/discord_presence.h"

namespace vt {

Status setup_app(App& app) {
  // Sign-in state first: start_ms_login may be the first command.
  app.manage(std::make_shared<login::AuthState>());
  // Presence before the first command: connect once, launcher activity, then register.
  app.manage(start_presence());
  return {};
}

}  // namespace vt
