/*
 * Installs the Fabric loader for a launch. install_fabric first needs the loader version, since it
 * is part of the profile's file name: loader_version takes it from read_pin, or else from the
 * first entry of the metadata service's list. If that profile file exists, nothing more happens;
 * otherwise the profile is fetched, fabric_libraries turns it into a list of urls and paths, the
 * libraries are put in place, and the profile is saved. fetch_json serves both metadata requests
 * and keeps the raw body beside the parsed value.
 */
#include "game/fabric/fabric_install.h"

#include <system_error>

#include "base/endpoints.h"
#include "base/http_client.h"
#include "base/url_encoding.h"
#include "base/utf8.h"
#include "game/download/document_answer.h"
#include "game/download/download.h"
#include "game/download/fetch_with_retry.h"
#include "game/download/file_check.h"
#include "game/launch_status_texts.h"
#include "game/modpack/modpack_plan.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;

namespace vt::fabric {
namespace {

// Three retries make up to four attempts at a metadata document, with pauses of 500, 1000 and 2000
// ms between them.
constexpr std::uint32_t kRetries = 3;

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

Result<std::string> read_text(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return text.take_error();
  if (!is_valid_utf8(text.value())) return err("stream did not contain valid UTF-8");
  return text;
}

// A blank pin counts as no pin, and the trimming keeps a line break at the file's end out of the
// profile's file name and url.
std::optional<std::string> non_blank(std::string_view text) {
  std::string_view t = trim_unicode_space(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The pin: the file in the instance folder, or the modpack's entry of that
// name fetched to its place first. Only an existing, unreadable pin fails.
Result<std::optional<std::string>> read_pin(const LaunchContext& ctx) {
  const fs::path pin_file = ctx.dirs.instance() / std::string(kPinFile);
  // A file already there wins over the modpack's entry, which is not fetched again; if it is
  // blank, the loader list decides without a look at the mods.
  if (exists_at(pin_file)) {
    auto text = read_text(pin_file);
    if (!text) return err("Read fabric version file: " + text.error());
    return non_blank(text.value());
  }
  for (const ModInfo* mod : ctx.selected) {
    // Only the first entry of this name is tried, because every path after this line returns.
    if (mod->filename != kPinFile) continue;
    auto url = mod_download_url(*mod, ctx.request.api_base);
    if (!url) return std::optional<std::string>();
    // Without it the loader list decides.
    (void)download_file(*ctx.client,
                        {.url = *url, .dest = pin_file, .size = known_size(*mod), .ceiling = ctx.ceilings.file});
    if (!exists_at(pin_file)) return std::optional<std::string>();
    auto text = read_text(pin_file);
    // Unlike a pin that was there before, a fetched one that cannot be read is treated as blank,
    // so it does not end the install here.
    return non_blank(text ? text.value() : std::string());
  }
  return std::optional<std::string>();
}

// A metadata document: the body as received and parsed. Server errors are
// retried; one that stays, or any other refusal, is named by its status.
struct Document {
  std::string body;
  json value;
};

Result<Document> fetch_json(http::Client& client, const std::string& url, const std::string& fetch_prefix,
                            const std::string& parse_prefix) {
  VT_TRY_ASSIGN(body, document_body(fetch_with_retry(client, url, kRetries), url, fetch_prefix, parse_prefix));
  auto doc = parse_json(body);
  if (!doc) return err(parse_prefix + std::string(kDecodeError));
  return Document{std::move(body), std::move(doc.value())};
}

Result<std::string> loader_version(const LaunchContext& ctx) {
  VT_TRY_ASSIGN(pin, read_pin(ctx));
  if (pin) return *pin;
  VT_TRY_ASSIGN(list, fetch_json(*ctx.client,
                                 service_url(Service::FabricMeta) + "/v2/versions/loader/" +
                                     http::percent_encode(ctx.modpack.mc_version),
                                 "Fabric loaders fetch: ", "Fabric loaders parse: "));
  auto first = first_loader_version(list.value);
  if (!first) return err("No Fabric loader versions available");
  return *first;
}

}  // namespace

std::string maven_library_path(std::string_view name) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = name.find(':', start);
    // For the last piece colon is npos, and as a length npos takes the rest of the name.
    pieces.push_back(name.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (pieces.size() < 3) return std::string(name);
  std::string group(pieces[0]);
  // Only the group's dots become folders; the version keeps its own, as in 0.16.10.
  for (char& c : group)
    if (c == '.') c = '/';
  const std::string artifact(pieces[1]), version(pieces[2]);
  return group + "/" + artifact + "/" + version + "/" + artifact + "-" + version + ".jar";
}

std::vector<LibraryFile> fabric_libraries(const json& profile, std::string_view maven_base) {
  std::vector<LibraryFile> out;
  if (!profile.is_object()) return out;
  auto libs = profile.find("libraries");
  if (libs == profile.end() || !libs->is_array()) return out;
  for (const json& lib : *libs) {
    if (!lib.is_object()) continue;
    auto downloads = lib.find("downloads");
    if (downloads != lib.end() && downloads->is_object()) {
      auto artifact = downloads->find("artifact");
      if (artifact != downloads->end() && artifact->is_object()) {
        auto url = artifact->find("url");
        auto path = artifact->find("path");
        // An artifact that lacks either text is not dropped: control falls through to the Maven
        // name below.
        if (url != artifact->end() && url->is_string() && path != artifact->end() && path->is_string()) {
          out.push_back({url->get<std::string>(), path->get<std::string>(), file_check_of(*artifact)});
          continue;
        }
      }
    }
    auto name = lib.find("name");
    if (name == lib.end() || !name->is_string()) continue;
    std::string base(maven_base);
    if (auto url = lib.find("url"); url != lib.end() && url->is_string()) base = url->get<std::string>();
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string path = maven_library_path(name->get<std::string>());
    // With a base ending in "maven//" and the name "a.b:c:1", the url ends in
    // "maven/a/b/c/1/c-1.jar" and the path is "a/b/c/1/c-1.jar".
    out.push_back({base + "/" + path, path, file_check_of(lib)});
  }
  return out;
}

std::optional<std::string> first_loader_version(const json& loaders) {
  if (!loaders.is_array() || loaders.empty()) return std::nullopt;
  // Only the front entry is examined: if it has another shape, later entries are not searched and
  // loader_version fails.
  const json& first = loaders.front();
  if (!first.is_object()) return std::nullopt;
  auto loader = first.find("loader");
  if (loader == first.end() || !loader->is_object()) return std::nullopt;
  auto version = loader->find("version");
  if (version == loader->end() || !version->is_string()) return std::nullopt;
  return version->get<std::string>();
}

Status install_fabric(const LaunchContext& ctx) {
  // Any other loader is a success with nothing to do.
  if (ctx.modpack.loader != "fabric") return {};
  const std::string& mc_version = ctx.modpack.mc_version;
  VT_TRY_ASSIGN(loader, loader_version(ctx));
  // The versions in the file name come from outside: one safe name or nothing.
  VT_TRY_ASSIGN(profile_path, ctx.dirs.in_versions("fabric-" + mc_version + "-" + loader + ".json"));
  // With the profile present the libraries are not examined at all: one deleted later is not
  // fetched again here.
  if (exists_at(profile_path)) return {};

  emit_status(ctx.app, "Downloading Fabric loader v" + loader + "…");
  VT_TRY_ASSIGN(profile, fetch_json(*ctx.client,
                                    service_url(Service::FabricMeta) + "/v2/versions/loader/" +
                                        http::percent_encode(mc_version) + "/" + http::percent_encode(loader) +
                                        "/profile/json",
                                    "Fabric profile fetch: ", "Fabric profile parse: "));

  for (const LibraryFile& lib : fabric_libraries(profile.value, service_url(Service::FabricMaven))) {
    auto dest = ctx.dirs.library(lib.path);
    if (!dest) continue;  // a path that would leave the libraries folder
    // A jar that is not the one the profile names counts as missing.
    if (file_in_place(dest.value(), lib.check)) continue;
    std::error_code ec;
    fs::create_directories(dest->parent_path(), ec);  // the download reports a failure
    // The first failure returns and leaves no profile behind. The next launch comes back to this
    // loop, where file_in_place passes over the libraries that already landed.
    VT_TRY(download_file(*ctx.client,
                         {.url = lib.url, .dest = dest.value(), .check = lib.check, .ceiling = ctx.ceilings.file}));
  }

  // Last: its presence is what tells later launches Fabric is installed. The
  // bytes as received, never the parsed value written again.
  auto saved = write_file_atomic(profile_path, profile.body);
  if (!saved) return err("Save fabric JSON: " + saved.error());
  return {};
}

}  // namespace vt::fabric
