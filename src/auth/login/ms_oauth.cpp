/*
 * Derives the sign-in addresses from one service host. handle_login_navigation compares against
 * the same ms_redirect_address that is sent here, so both must change together.
 */
#include "auth/login/ms_oauth.h"

#include "base/endpoints.h"
#include "base/url_encoding.h"

namespace vt::login {

std::string ms_redirect_address() { return service_url(Service::MsLogin) + "/oauth20_desktop.srf"; }
std::string ms_authorize_endpoint() { return service_url(Service::MsLogin) + "/oauth20_authorize.srf"; }
std::string ms_token_endpoint() { return service_url(Service::MsLogin) + "/oauth20_token.srf"; }

std::string build_ms_auth_url() {
  // The redirect address and the scope are percent-encoded because they hold ':', '/' and a space.
  return ms_authorize_endpoint() + "?client_id=" + std::string(kMsClientId) +
         "&response_type=code&redirect_uri=" + http::percent_encode(ms_redirect_address()) +
         "&scope=" + http::percent_encode(kMsScope) + "&prompt=select_account";
}

}  // namespace vt::login
