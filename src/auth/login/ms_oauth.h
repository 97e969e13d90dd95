#pragma once
// The Microsoft account OAuth settings of the desktop sign-in and the
// authorize address the login window opens with.
#include <string>
#include <string_view>

namespace vt::login {

// The launcher's public application identifier at the Microsoft account
// service (not a secret; it names the desktop client).
inline constexpr std::string_view kMsClientId = "00000000402b5328";
inline constexpr std::string_view kMsScope = "XboxLive.signin XboxLive.offline_access";

// Desktop redirect address: the service's host and "/oauth20_desktop.srf".
std::string ms_redirect_address();
std::string ms_authorize_endpoint();
std::string ms_token_endpoint();

// authorize?client_id=..&response_type=code&redirect_uri=..&scope=..&prompt=select_account
std::string build_ms_auth_url();

}  // namespace vt::login
