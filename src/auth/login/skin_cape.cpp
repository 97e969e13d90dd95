#include "auth/login/skin_cape.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "auth/account_store.h"
#include "auth/login/login_client.h"
#include "auth/login/token_check.h"
#include "base/endpoints.h"
#include "base/os_error.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"

namespace vt::login {
namespace {

namespace fs = std::filesystem;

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
  auto client = make_login_client(app);
  if (!client) return client.take_error();
  return Prepared{account.uuid, *account.mc_access_token, std::move(client.value())};
}

constexpr std::size_t kMaxSkinBytes = 4 * 1024 * 1024;
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Both canonical: no links, dots or trailing separators left to compare.
bool lies_within(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// Every file of the launcher's folder (the accounts, the token key, the
// locks), so that no other name of one, a hard link, is read either.
std::vector<FileId> launcher_file_ids(const fs::path& own) {
  std::vector<FileId> ids;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(own, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    if (auto id = file_id(it->path())) ids.push_back(*id);
  return ids;
}

// The page names the file: only a skin-sized PNG picture, never one of the
// launcher's own (the token key, the accounts) by any name or link, and
// never the system's made-up files (the environment, devices). The path is
// checked first; what is read is then judged on its open descriptor, so a
// folder swapped in between leads nowhere else.
Result<std::string> read_skin_file(const std::string& file_path) {
  std::error_code ec;
  fs::path real = fs::canonical(file_path, ec);
  if (ec) return err(os_error_text(ec));
  auto own = launcher_data_dir();
  if (!own) return err("The launcher's folder is unknown");
  fs::path own_real = fs::weakly_canonical(*own, ec);
  if (ec) return err(os_error_text(ec));
  if (lies_within(real, own_real)) return err("Inside the launcher's own folder");
  for (const char* system : {"/proc", "/sys", "/dev"})
    if (lies_within(real, system)) return err("Not a regular file");
  FileId read{};
  VT_TRY_ASSIGN(bytes, read_plain_file(real, kMaxSkinBytes, &read));
  auto secrets = launcher_file_ids(own_real);
  if (std::find(secrets.begin(), secrets.end(), read) != secrets.end()) return err("One of the launcher's own files");
  // Judged by the bytes read from the checked descriptor, never by the name:
  // any other file (an old copy of the accounts under a link) stays here.
  if (!bytes.starts_with(kPngSignature)) return err("the file is not a PNG picture");
  return bytes;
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
  auto bytes = read_skin_file(file_path);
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

}  // namespace vt::login
