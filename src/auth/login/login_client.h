#pragma once
// The HTTP client of one sign-in run (a login, a session check, a refresh,
// a skin or cape change): the client's defaults, no user agent of our own,
// and time limits so a stalled service cannot hold a login for good.
#include <chrono>
#include <memory>

#include "base/http_client.h"
#include "base/result.h"

namespace vt {
class App;
}

namespace vt::login {

struct LoginTimeouts {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds total{60'000};
};

// The time limits in force for `app` (those of its AuthState, else the
// defaults).
LoginTimeouts login_timeouts(App& app);

Result<std::unique_ptr<http::Client>> make_login_client(App& app);

}  // namespace vt::login
