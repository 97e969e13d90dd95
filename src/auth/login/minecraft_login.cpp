/*
 * Posts the Xbox identity to the Minecraft services and takes the access token from the answer.
 * Transport, status and body errors are told apart before any JSON is read.
 */
#include "auth/login/minecraft_login.h"

#include "auth/login/answer_read.h"
#include "base/endpoints.h"
#include "base/secrets.h"

namespace vt::login {

std::string mc_login_body(std::string_view user_hash, std::string_view xsts_token) {
  ordered_json body;
  // User hash "12" and token "ab" give "XBL3.0 x=12;ab".
  body["identityToken"] = "XBL3.0 x=" + std::string(user_hash) + ";" + std::string(xsts_token);
  return body.dump();
}

Result<std::string> minecraft_login(http::Client& client, const std::string& user_hash,
                                    const std::string& xsts_token) {
  http::Request request;
  request.method = "POST";
  request.url = service_url(Service::McServices) + "/authentication/login_with_xbox";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = mc_login_body(user_hash, xsts_token);
  request.redirects = http::Redirects::same_origin;
  auto sent = client.send(request);
  if (!sent) return err("Minecraft auth failed: " + sent.error());
  // The status is checked before body_error, so a refusal is reported as one even when its body
  // could not be read; the detail is then empty.
  if (!sent->is_success()) return err("Minecraft auth failed: " + (sent->body_error ? std::string() : sent->body));
  if (sent->body_error) return err("Failed to parse MC auth response: " + *sent->body_error);
  auto object = read_object(sent->body, "struct McAuthResponse");
  Result<std::string> token = object ? required_string(*object, "access_token")
                                     : Result<std::string>(object.take_error());
  // The reader's own error text gives way to the fixed kDecodeError.
  if (!token) return err("Failed to parse MC auth response: " + std::string(kDecodeError));
  remember_secret(*token);
  return token;
}

}  // namespace vt::login
