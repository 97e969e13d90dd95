#include "auth/login/skin_cape.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "auth/account_store.h"
#include "auth/login/token_check.h"
#include "auth/login/login_client.h"
#include "base/endpoints.h"
#include "base/os_error.h"

namespace vt {
namespace {

struct Prepared {
  std::string uuid;
  std::string mc_token;
  std::unique_ptr<http::Client> client;
};

// The steps both commands begin with: active account, session, token, client.
Result<Prepared> prepare(App& app) {
  VT_TRY_ASSIGN(active, get_active_account(app));
  if (!active) return err("No active account found");
  VT_TRY_ASSIGN(account, ensure_valid_session(std::move(*active), app));
  if (!account.mc_access_token) return err("Failed to obtain a valid MC token");
  auto client = login::make_login_client(app);
  if (!client) return client.take_error();
  return Prepared{account.uuid, *account.mc_access_token, std::move(client.value())};
}

Result<std::string> read_whole_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return err(os_error_text(errno));
  std::string out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int code = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (code) return err(os_error_text(code));
  return out;
}

// Sends the change; on success renews the stored account (its failure is
// not the command's), otherwise fails with `refused` and the answer's body.
Status send_change(App& app, Prepared& p, http::Request request, std::string_view refused) {
  request.headers.push_back({"Authorization", "Bearer " + p.mc_token});
  request.redirects = http::Redirects::same_origin;
  auto sent = p.client->send(request);
  if (!sent) return sent.take_error();
  if (!sent->is_success()) return err(std::string(refused) + (sent->body_error ? std::string() : sent->body));
  (void)refresh_account(app, p.uuid);
  return {};
}

}  // namespace

Status upload_skin(App& app, const std::string& file_path, const std::string& variant) {
  VT_TRY_ASSIGN(prepared, prepare(app));
  auto bytes = read_whole_file(file_path);
  if (!bytes) return err("Failed to read file: " + bytes.error());
  http::Request request;
  request.method = "POST";
  request.url = service_url(Service::McServices) + "/minecraft/profile/skins";
  request.multipart.push_back({"variant", variant, "", ""});
  request.multipart.push_back({"file", std::move(bytes.value()), "skin.png", "image/png"});
  return send_change(app, prepared, std::move(request), "Failed to upload skin to Mojang: ");
}

Status change_cape(App& app, const std::string& cape_id) {
  VT_TRY_ASSIGN(prepared, prepare(app));
  http::Request request;
  request.url = service_url(Service::McServices) + "/minecraft/profile/capes/active";
  if (cape_id.empty() || cape_id == "none") {
    request.method = "DELETE";
  } else {
    request.method = "PUT";
    request.headers.push_back({"Content-Type", "application/json"});
    ordered_json body;
    body["capeId"] = cape_id;
    request.body = body.dump();
  }
  return send_change(app, prepared, std::move(request), "Failed to update cape in Mojang: ");
}

}  // namespace vt
