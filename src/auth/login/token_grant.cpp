/*
 * Trades a login code or a refresh token for Microsoft tokens. The two public calls remember their
 * secret, build a form body and hand it to run_grant, which sends, checks and parses for both;
 * only the body and the error wording differ. Tokens received are remembered before the caller
 * sees them.
 */
#include "auth/login/token_grant.h"

#include "auth/login/answer_read.h"
#include "auth/login/ms_oauth.h"
#include "base/secrets.h"
#include "base/status_phrases.h"
#include "base/url_encoding.h"

namespace vt::login {
namespace {

// The status text stops at an open bracket because run_grant appends the status phrase, "): " and
// the answer's body.
struct GrantTexts {
  std::string_view send;    // "Token exchange failed: "
  std::string_view status;  // "Token exchange failed ("
  std::string_view parse;   // "Failed to parse token: "
};

constexpr GrantTexts kCodeGrant{"Token exchange failed: ", "Token exchange failed (", "Failed to parse token: "};
constexpr GrantTexts kRefreshGrant{"Token refresh failed: ", "Token refresh failed (",
                                   "Failed to parse refresh token: "};

Result<MsTokenResponse> run_grant(http::Client& client, std::string body, const GrantTexts& texts) {
  http::Request request;
  request.method = "POST";
  request.url = ms_token_endpoint();
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.body = std::move(body);
  request.redirects = http::Redirects::same_origin;
  auto sent = client.send(request);
  if (!sent) return err(std::string(texts.send) + sent.error());
  const http::Response& answer = *sent;
  // Checked before the status, so a refusal whose body could not be read is reported as a read
  // failure, not with its status.
  if (answer.body_error) return err("Failed to read response: " + *answer.body_error);
  if (!answer.is_success())
    return err(std::string(texts.status) + http::status_text(answer.status) + "): " + answer.body);
  auto parsed = parse_ms_token_response(answer.body);
  if (!parsed) return err(std::string(texts.parse) + parsed.error());
  remember_secret(parsed->access_token);
  if (parsed->refresh_token) remember_secret(*parsed->refresh_token);
  return parsed;
}

}  // namespace

Result<MsTokenResponse> parse_ms_token_response(std::string_view body) {
  VT_TRY_ASSIGN(object, read_object(body, "struct MsTokenResponse"));
  VT_TRY_ASSIGN(access, required_string(object, "access_token"));
  // The refresh token may be absent; a session renewal then keeps the one it already had.
  VT_TRY_ASSIGN(refresh, optional_string(object, "refresh_token"));
  return MsTokenResponse{std::move(access), std::move(refresh)};
}

// OAuth 2.0 has the server compare redirect_uri with the one the code was requested with; a
// different address makes the grant fail.
std::string code_grant_body(std::string_view code) {
  return http::form_body({{"client_id", std::string(kMsClientId)},
                          {"code", std::string(code)},
                          {"grant_type", "authorization_code"},
                          {"redirect_uri", ms_redirect_address()},
                          {"scope", std::string(kMsScope)}});
}

std::string refresh_grant_body(std::string_view refresh_token) {
  return http::form_body({{"client_id", std::string(kMsClientId)},
                          {"refresh_token", std::string(refresh_token)},
                          {"grant_type", "refresh_token"},
                          {"scope", std::string(kMsScope)}});
}

Result<MsTokenResponse> exchange_code(http::Client& client, const std::string& code) {
  // Remembered before sending, so that an error body echoing the code is already covered when it
  // is redacted.
  remember_secret(code);
  return run_grant(client, code_grant_body(code), kCodeGrant);
}

Result<MsTokenResponse> refresh_ms_token(http::Client& client, const std::string& refresh_token) {
  remember_secret(refresh_token);
  return run_grant(client, refresh_grant_body(refresh_token), kRefreshGrant);
}

}  // namespace vt::login
