#pragma once
// Hop 1 of the sign-in chain: Xbox Live user authentication with the
// Microsoft access token. Also the answer record that XSTS shares.
#include <string>
#include <string_view>
#include <vector>

#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

// Answer of Xbox Live and of XSTS.
struct XblAuthResponse {
  std::string token;
  std::vector<std::string> user_hashes;  // DisplayClaims.xui[].uhs, in order
};

Result<XblAuthResponse> parse_xbl_auth_response(std::string_view body);

// Host-based values of the request bodies: the services publish them, so
// they come from the public hosts, not from a stand-in's address.
std::string xbl_site_name();
std::string xbl_relying_party();

// {"Properties":{"AuthMethod":"RPS","SiteName":..,"RpsTicket":"d=.."},"RelyingParty":..,"TokenType":"JWT"}
std::string xbl_auth_body(std::string_view ms_access_token);

// A POST of a JSON body that asks for a JSON answer, as both Xbox Live and
// XSTS take them.
http::Request xbox_json_request(std::string url, std::string body);

// The Xbox Live token; its user hash must exist but is not used further.
Result<std::string> xbox_live_authenticate(http::Client& client, const std::string& ms_access_token);

}  // namespace vt::login
