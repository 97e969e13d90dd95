/*
 * Trades the Xbox Live token for an XSTS token meant for the Minecraft services, along with the
 * user hash that the Minecraft login takes beside it. Request shape and answer parsing come from
 * the Xbox Live hop; what differs is the body and the handling of a refusal.
 */
#include "auth/login/xsts.h"

#include "auth/login/answer_read.h"
#include "auth/login/xbox_live.h"
#include "base/endpoints.h"
#include "base/secrets.h"

namespace vt::login {
namespace {

// XSTS's code for an account without an Xbox profile.
constexpr std::string_view kNoXboxAccountCode = "2148916233";

}  // namespace

std::string xsts_relying_party() { return "rp://" + public_host(Service::McServices) + "/"; }

std::string xsts_auth_body(std::string_view xbl_token) {
  ordered_json properties;
  properties["SandboxId"] = "RETAIL";
  properties["UserTokens"] = ordered_json::array({std::string(xbl_token)});
  ordered_json body;
  body["Properties"] = std::move(properties);
  body["RelyingParty"] = xsts_relying_party();
  body["TokenType"] = "JWT";
  return body.dump();
}

Result<XstsGrant> xsts_authorize(http::Client& client, const std::string& xbl_token) {
  auto sent =
      client.send(xbox_json_request(service_url(Service::Xsts) + "/xsts/authorize", xsts_auth_body(xbl_token)));
  if (!sent) return err("XSTS auth failed: " + sent.error());
  if (!sent->is_success()) {
    std::string body = sent->body_error ? std::string() : sent->body;
    // The code is searched as plain text in the raw body, so the refusal need not be valid JSON;
    // an unreadable body counts as empty and gets the general text.
    if (body.find(kNoXboxAccountCode) != std::string::npos) return err("Xbox account required.");
    return err("XSTS auth failed: " + body);
  }
  if (sent->body_error) return err("Failed to parse XSTS response: " + *sent->body_error);
  auto parsed = parse_xbl_auth_response(sent->body);
  if (!parsed) return err("Failed to parse XSTS response: " + std::string(kDecodeError));
  remember_secret(parsed->token);
  if (parsed->user_hashes.empty()) return err("No user hash");
  // front() is valid only because the empty list was refused above.
  return XstsGrant{std::move(parsed->token), std::move(parsed->user_hashes.front())};
}

}  // namespace vt::login
