#include "auth/login/ms_oauth.h"

#include "base/endpoints.h"

namespace vt::login {

std::string ms_redirect_address() { return service_url(Service::MsLogin) + "/oauth20_desktop.srf"; }
std::string ms_authorize_endpoint() { return service_url(Service::MsLogin) + "/oauth20_authorize.srf"; }
std::string ms_token_endpoint() { return service_url(Service::MsLogin) + "/oauth20_token.srf"; }

std::string oauth_percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (unsigned char c : value) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string build_ms_auth_url() {
  return ms_authorize_endpoint() + "?client_id=" + std::string(kMsClientId) +
         "&response_type=code&redirect_uri=" + oauth_percent_encode(ms_redirect_address()) +
         "&scope=" + oauth_percent_encode(kMsScope) + "&prompt=select_account";
}

}  // namespace vt::login
