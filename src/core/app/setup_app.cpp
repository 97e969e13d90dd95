#include "core/app/setup_app.h"

#include "core/discord/presence.h"

namespace vt {

Status setup_app(App& app) {
  // Presence before the first command: connect once, launcher activity, then register.
  app.manage(start_presence());
  return {};
}

}  // namespace vt
