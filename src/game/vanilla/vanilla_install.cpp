#include "game/vanilla/vanilla_install.h"

#include <system_error>

#include "base/endpoints.h"
#include "base/json.h"
#include "game/download/document_answer.h"
#include "game/download/download.h"
#include "game/launch_status_texts.h"
#include "game/records/version_manifest.h"
#include "game/vanilla/natives.h"
#include "game/vanilla/vanilla_plan.h"
#include "platform/atomic_file.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

const std::string kManifestPath = "/mc/game/version_manifest_v2.json";

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void create_dirs(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);  // a failure shows in the download that follows
}

const json* string_at(const json& v, std::initializer_list<std::string_view> keys) {
  const json* found = path_to(v, keys);
  return found && found->is_string() ? found : nullptr;
}

// A document request, sent once: a failed request is `fetch_failed`, a
// server error its status, a body that cannot be read `parse_failed` with
// the client's text.
Result<std::string> fetch_document(http::Client& client, const std::string& url, const std::string& fetch_failed,
                                   const std::string& parse_failed) {
  http::Request request;
  request.url = url;
  return document_body(client.send(request), url, fetch_failed, parse_failed);
}

Status fetch_libraries(App& app, http::Client& client, const json& version, const GameDirs& dirs,
                       const TargetPlatform& target) {
  emit_status(app, "Downloading libraries…");
  for (const auto& file : library_files(version, dirs, target)) {
    if (!file_in_place(file.dest, file.check)) {
      create_dirs(file.dest.parent_path());
      VT_TRY(download_file(client, {.url = file.url, .dest = file.dest, .check = file.check}));
    }
    // Unpacked on every run, also when the jar was already there.
    if (file.natives) VT_TRY(extract_natives(file.dest, dirs.natives()));
  }
  return {};
}

Status fetch_assets(App& app, http::Client& client, const json& version, const GameDirs& dirs,
                    const VanillaSources& sources) {
  emit_status(app, "Downloading assets…");
  const json* url = string_at(version, {"assetIndex", "url"});
  if (!url) return err("No assetIndex URL");
  const json* id = string_at(version, {"assetIndex", "id"});
  if (!id) return err("No assetIndex id");
  auto index_path = dirs.asset_index(id->get<std::string>());
  if (!index_path) return err("Unsafe assetIndex id: " + id->get<std::string>());

  create_dirs(dirs.asset_indexes());
  const auto index_check = asset_index_check(version);
  std::string text;
  if (file_in_place(index_path.value(), index_check)) {
    auto stored = read_file(index_path.value());
    if (!stored) return err("Read asset index: " + stored.error());
    text = std::move(stored.value());
  } else {
    // A document, read whole within the client's size and time ceilings and
    // written only once it matched its record: what passes a ceiling is
    // never kept, and never read back into memory.
    VT_TRY_ASSIGN(body, fetch_document(client, url->get<std::string>(),
                                       "Asset index fetch failed: ", "Read asset index: "));
    VT_TRY(check_held_body(index_path.value(), body, index_check));
    auto saved = write_file_atomic(index_path.value(), body);
    if (!saved) return err("Save asset index: " + saved.error());
    text = std::move(body);
  }
  auto index = parse_json(text);
  if (!index) return err("Parse asset index: " + index.error());

  return fetch_asset_objects(app, client, index.value(), dirs, sources.assets_base);
}

// "Failed to save version JSON: {e}" for a failed write of the version file.
Status version_json_save_failure(Status write_outcome) {
  if (write_outcome) return write_outcome;
  return err("Failed to save version JSON: " + write_outcome.error());
}

}  // namespace

Status fetch_asset_objects(App& app, http::Client& client, const json& index, const GameDirs& dirs,
                           std::string_view assets_base) {
  create_dirs(dirs.asset_objects());
  auto objects = asset_objects(index, dirs, assets_base);
  if (!objects) return {};
  const std::uint64_t total = objects->size();
  std::uint64_t count = 0;
  PercentGate gate;
  for (const auto& object : *objects) {
    // Sent before the entry is looked at, skipped entries included.
    if (auto pct = gate.advance(++count, total))
      emit_status(app, "Downloading assets (" + std::to_string(*pct) + "%)");
    if (!object.dest || file_in_place(*object.dest, object.check)) continue;
    create_dirs(object.dest->parent_path());
    VT_TRY(download_file(client, {.url = object.url, .dest = *object.dest, .check = object.check}));
  }
  return {};
}

VanillaSources VanillaSources::from_settings() {
  return {service_url(Service::MojangMeta), service_url(Service::MojangAssets)};
}

Result<bool> vanilla_installed(const GameDirs& dirs, std::string_view mc_version) {
  VT_TRY_ASSIGN(json_path, dirs.version_json(mc_version));
  VT_TRY_ASSIGN(jar_path, dirs.version_jar(mc_version));
  if (!present(jar_path) || !present(json_path)) return false;
  // A jar that is not the one its version file names counts as missing.
  auto text = read_file(json_path);
  if (!text) return true;
  auto version = parse_json(text.value());
  if (!version) return true;
  return file_in_place(jar_path, client_jar_check(version.value()));
}

Status install_vanilla(const LaunchContext& ctx, const VanillaSources& sources) {
  App& app = ctx.app;
  http::Client& client = *ctx.client;
  const GameDirs& dirs = ctx.dirs;
  const std::string& mc_version = ctx.modpack.mc_version;
  VT_TRY_ASSIGN(json_path, dirs.version_json(mc_version));
  VT_TRY_ASSIGN(jar_path, dirs.version_jar(mc_version));
  const std::string title = "Downloading Minecraft " + mc_version + "…";
  emit_status(app, title);

  VT_TRY_ASSIGN(manifest_body, fetch_document(client, sources.meta_base + kManifestPath,
                                              "Manifest fetch failed: ", "Manifest parse failed: "));
  auto manifest = parse_version_manifest(manifest_body);
  if (!manifest) return err("Manifest parse failed: " + manifest.error());
  const VersionEntry* entry = nullptr;
  for (const auto& v : manifest->versions) {
    if (v.id == mc_version) {
      entry = &v;
      break;
    }
  }
  if (!entry) return err("MC version '" + mc_version + "' not found in manifest");

  VT_TRY_ASSIGN(version_body,
                fetch_document(client, entry->url, "Version JSON fetch failed: ", "Version JSON parse failed: "));
  auto version = parse_json(version_body);
  if (!version) return err("Version JSON parse failed: " + std::string(kDecodeError));

  const json* client_url = string_at(version.value(), {"downloads", "client", "url"});
  if (!client_url) return err("No client download URL in version JSON");
  // Fetched beside its place and moved there only when everything else has landed.
  fs::path staged_jar = jar_path;
  staged_jar += ".pending";
  VT_TRY(download_file(client, {.url = client_url->get<std::string>(),
                                .dest = staged_jar,
                                .app = &app,
                                .label = title,
                                .check = client_jar_check(version.value())}));

  VT_TRY(fetch_libraries(app, client, version.value(), dirs, ctx.target));
  VT_TRY(fetch_assets(app, client, version.value(), dirs, sources));

  std::error_code ec;
  fs::rename(staged_jar, jar_path, ec);
  if (ec) return err("Failed to save client jar: " + ec.message());
  // The bytes as received: writing the parsed value again would cost time and
  // stack in step with the document's nesting.
  return version_json_save_failure(write_file_atomic(json_path, version_body));
}

}  // namespace vt
