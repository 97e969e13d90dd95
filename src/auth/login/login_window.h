#pragma once
// The Microsoft login window: start_ms_login opens it and starts the login
// task; handle_login_navigation watches it for the service's redirect.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/login/auth_state.h"
#include "base/app.h"
#include "base/result.h"

namespace vt::login {

inline constexpr std::string_view kLoginWindowLabel = "ms-login";
inline constexpr std::string_view kLoginWindowTitle = "Sign in with Microsoft";

// Opens the login window and starts finish_ms_login; the outcome comes as
// "login-success" or "login-error".
Status start_ms_login(App& app);

// The navigation hook of login `login`'s window, on the main thread: true
// lets the navigation happen, false cancels it.
bool handle_login_navigation(App& app, AuthState::LoginId login, const std::string& url);

// The query of `url` (after '?', before '#') as form-decoded pairs in order.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view url);

}  // namespace vt::login
