/*
 * Exchanges the Microsoft access token for an Xbox Live token and supplies the request builder and
 * answer parser that the XSTS hop reuses. xbox_live_authenticate builds the JSON body, posts it,
 * checks transport, status and body in that order, then parses. The new token is remembered before
 * the answer's user hash is checked.
 */
#include "auth/login/xbox_live.h"

#include "auth/login/answer_read.h"
#include "base/endpoints.h"
#include "base/json_read.h"
#include "base/secrets.h"

namespace vt::login {
namespace {

// The relying party of Xbox Live user authentication is the parent service
// of the user authentication host, addressed over plain http by contract.
constexpr std::string_view kXblRelyingPartyHost = "auth.xboxlive.com";

}  // namespace

Result<XblAuthResponse> parse_xbl_auth_response(std::string_view body) {
  VT_TRY_ASSIGN(object, read_object(body, "struct XblAuthResponse"));
  VT_TRY_ASSIGN(token, required_string(object, "Token"));
  VT_TRY_ASSIGN(claims, required_object(object, "DisplayClaims", "struct DisplayClaims"));
  VT_TRY_ASSIGN(xui, required_array(claims, "xui"));
  XblAuthResponse out{std::move(token), {}};
  // One malformed claim fails the whole answer, while an empty xui list parses and leaves
  // user_hashes empty; both hops then refuse it with "No user hash".
  for (const auto& claim : xui) {
    if (!claim.is_object()) return invalid_type(claim, "struct XuiClaim");
    VT_TRY_ASSIGN(uhs, required_string(claim, "uhs"));
    out.user_hashes.push_back(std::move(uhs));
  }
  return out;
}

std::string xbl_site_name() { return public_host(Service::XblAuth); }
std::string xbl_relying_party() { return "http://" + std::string(kXblRelyingPartyHost); }

std::string xbl_auth_body(std::string_view ms_access_token) {
  ordered_json properties;
  properties["AuthMethod"] = "RPS";
  properties["SiteName"] = xbl_site_name();
  // The ticket is the access token behind a "d=" prefix: token abc is sent as d=abc.
  properties["RpsTicket"] = "d=" + std::string(ms_access_token);
  ordered_json body;
  body["Properties"] = std::move(properties);
  body["RelyingParty"] = xbl_relying_party();
  body["TokenType"] = "JWT";
  return body.dump();
}

http::Request xbox_json_request(std::string url, std::string body) {
  http::Request request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  request.body = std::move(body);
  request.redirects = http::Redirects::same_origin;
  return request;
}

Result<std::string> xbox_live_authenticate(http::Client& client, const std::string& ms_access_token) {
  auto sent = client.send(
      xbox_json_request(service_url(Service::XblAuth) + "/user/authenticate", xbl_auth_body(ms_access_token)));
  if (!sent) return err("XBL auth failed: " + sent.error());
  // A body that broke off is left out of the refusal text; on a successful status the same break
  // is an error of its own, next line.
  if (!sent->is_success()) return err("XBL auth failed: " + (sent->body_error ? std::string() : sent->body));
  if (sent->body_error) return err("Failed to parse XBL response: " + *sent->body_error);
  auto parsed = parse_xbl_auth_response(sent->body);
  // The parser's own cause is dropped for one fixed text.
  if (!parsed) return err("Failed to parse XBL response: " + std::string(kDecodeError));
  remember_secret(parsed->token);
  if (parsed->user_hashes.empty()) return err("No user hash");
  return std::move(parsed->token);
}

}  // namespace vt::login
