/*
 * Carries an update through three separate calls: check() asks the feed for a newer release,
 * download() fetches its bytes into memory, and install() verifies those bytes and hands an
 * installer to the starter. The object keeps only settings and the starter, so the caller passes
 * the release and the bytes from one call to the next. Both network calls test the first address
 * and give the client the same test for redirects. Nothing from the download is written to disk
 * until its signature has been verified.
 */
#include "update/updater.h"

#include <algorithm>
#include <cctype>

#include "base/http_client.h"
#include "base/safe_name.h"
#include "base/status_phrases.h"
#include "base/zip/zip_reader.h"
#include "build_settings.h"
#include "platform/installer.h"
#include "update/minisign.h"

namespace vt::update {

namespace fs = std::filesystem;

namespace {

// Declared sizes of an update archive, unpacked.
constexpr std::uint64_t kMaxUnpackedBytes = 1ull << 30;

// Folder creation in install() and the cleanup in check() share this prefix; if they differed, old
// folders would no longer be found.
constexpr std::string_view kFolderPrefix = "vantorine-update-";
// A folder this young may still hold an installer that runs, or an update
// another launcher is unpacking.
constexpr std::chrono::hours kLeftoverAge{1};

std::string user_agent() { return std::string("vantorine-updater/") + build::kVersion; }

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Writes the archive into the folder, extracts its regular files and picks the installer among
// them. kind is set only on success. After a failure, partly unpacked files stay behind for
// install() to remove with the folder.
Result<fs::path> unpack_installer(const fs::path& folder, std::string_view bytes, InstallerKind& kind) {
  fs::path archive_path = folder / "update.zip";
  VT_TRY(platform::write_new_private_file(archive_path, bytes));
  VT_TRY_ASSIGN(archive, zip::open_archive(archive_path, "could not open the update archive: ",
                                           "could not read the update archive: ", kMaxUnpackedBytes));
  const auto& entries = archive->entries();

  fs::path target_dir = folder / "unpacked";
  std::error_code ec;
  fs::create_directory(target_dir, ec);
  if (ec) return err("could not create " + target_dir.string() + ": " + ec.message());
  std::vector<std::string> files;
  // files and paths grow together, so the index from pick_installer fits paths. It does not fit
  // entries, where directories and symlinks are also counted: with a directory at entry 0 and a
  // program at entry 1, the program is files[0].
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (entry.is_directory() || entry.is_symlink()) continue;
    auto target = safe_join(target_dir, entry.name);
    // One refused name fails the whole archive; the entry is not just skipped.
    if (!target) return err("the update archive holds an unsafe name: " + entry.name);
    auto reader = archive->open_entry(i);
    if (!reader) return err("could not read the update archive: " + reader.error());
    VT_TRY(zip::extract_entry(*reader.value(), entry, entry.name, *target,
                              {.create_failed = "could not create " + target->string() + ": ",
                               .copy_failed = "could not unpack " + entry.name + ": "}));
    files.push_back(entry.name);
    paths.push_back(*target);
  }
  auto picked = pick_installer(files);
  if (!picked) return err("no installer found in the update archive");
  kind = picked->second;
  return paths[picked->first];
}

}  // namespace

bool is_allowed_update_address(std::string_view url) {
  // The longer scheme prefix has 8 characters, so lowering that many is enough to match either
  // scheme in any letter case. An https address must have something after the prefix.
  std::string u = lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
  if (u.rfind("https://", 0) == 0) return url.size() > 8;
  if (u.rfind("http://", 0) != 0) return false;
  std::string_view rest = url.substr(7);
  // Keeps only the host and port, which end at the first '/', '?' or '#'; without one of these the
  // whole rest is used.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The host is cut at the first colon below, so "localhost:1@other" would pass as localhost
  // although the real host follows the '@'.
  if (auto at = rest.rfind('@'); at != std::string_view::npos) return false;  // no credentials in a local address
  std::string host;
  // An IPv6 host contains colons itself, so the closing bracket ends it: "[::1]:8080" splits into
  // "[::1]" and ":8080".
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = lower(rest.substr(0, close + 1));
    rest = rest.substr(close + 1);
  } else {
    auto colon = rest.find(':');
    host = lower(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
  }
  // Matters after a bracketed host, where "[::1]x" must be refused; the other branch leaves either
  // nothing or a text that starts with ':'.
  if (!rest.empty() && rest.front() != ':') return false;
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

Updater::Updater(UpdaterSettings settings, InstallerStarter starter)
    : settings_(std::move(settings)), starter_(std::move(starter)) {}

Result<std::optional<Release>> Updater::check() const {
  auto current = parse_semver(settings_.current_version);
  if (!current) return err("the launcher's own version is invalid: " + current.error());
  std::string url = fill_endpoint(settings_.endpoint, settings_.current_version, settings_.target);
  // The test runs on the filled-in address, since that is what will be requested.
  if (!is_allowed_update_address(url)) return err("update requests must use https");
  // Runs before the request, so old folders are cleared even when the feed cannot be reached.
  platform::remove_old_private_temp_dirs(kFolderPrefix, kLeftoverAge);

  http::ClientOptions options;
  options.user_agent = user_agent();
  options.connect_timeout = settings_.feed_connect_timeout;
  options.total_timeout = settings_.feed_total_timeout;
  VT_TRY_ASSIGN(client, http::Client::create(options));
  http::Request request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  request.check_redirect = [](std::string_view next) {
    return is_allowed_update_address(next) ? Status() : Status(err("update requests must use https"));
  };
  std::string body;
  bool too_large = false;
  auto answer = client->stream(
      request, [](const http::Response&) { return true; },
      [&](std::string_view chunk) {
        // The size is tested before appending, so body never grows past the limit. Returning false
        // stops the stream, and the flag lets the code below name the reason.
        if (body.size() + chunk.size() > settings_.max_feed_bytes) {
          too_large = true;
          return false;
        }
        body.append(chunk);
        return true;
      });
  if (!answer) return answer.take_error();
  if (too_large) return err("the update feed's answer is too large");
  // 204 is itself a success status, so it must be handled before the general test; otherwise its
  // empty body would be parsed as a release document.
  if (answer->status == 204) return std::optional<Release>{};
  if (!answer->is_success())
    return err("the update feed answered " + http::status_text(answer->status) + ": no valid release document");
  if (answer->body_error) return err(*answer->body_error);

  VT_TRY_ASSIGN(release, read_feed_document(body, settings_.target));
  // Equal or lower precedence means no update: with 1.2.0 running, both 1.1.9 and 1.2.0+b yield
  // none.
  if (compare_precedence(release.version, *current) <= 0) return std::optional<Release>{};
  return std::optional<Release>(std::move(release));
}

// progress must hold a function here, because it is called without a test; install() also accepts
// an empty one.
Result<std::string> Updater::download(const Release& release, const ProgressSink& progress) const {
  if (!is_allowed_update_address(release.url)) return err("update downloads must use https");
  http::ClientOptions options;
  options.user_agent = user_agent();
  options.stall_timeout = settings_.download_stall_timeout;
  VT_TRY_ASSIGN(client, http::Client::create(options));
  http::Request request;
  request.url = release.url;
  request.headers = {{"Accept", "application/octet-stream"}};
  request.check_redirect = [](std::string_view next) {
    return is_allowed_update_address(next) ? Status() : Status(err("update downloads must use https"));
  };

  const std::uint64_t cap = settings_.max_download_bytes;
  std::string body;
  std::optional<std::uint64_t> announced;
  bool started = false;
  bool too_large = false;
  auto answer = client->stream(
      request,
      [&](const http::Response& head) {
        if (!head.is_success()) return false;
        announced = head.content_length();
        // An announced size over the cap ends the download before any body is kept. The size may
        // be missing, so the chunk handler counts the received bytes as well.
        if (announced && *announced > cap) too_large = true;
        return !too_large;
      },
      [&](std::string_view chunk) {
        if (body.size() + chunk.size() > cap) {
          too_large = true;
          return false;
        }
        // Started goes out with the first accepted chunk, not with the headers, so a refused or
        // empty answer sends no message at all.
        if (!started) {
          started = true;
          progress(
              {{"event", "Started"}, {"data", {{"contentLength", announced ? json(*announced) : json(nullptr)}}}});
        }
        body.append(chunk);
        // chunkLength is the size of this chunk alone; a receiver has to add the chunks up to show
        // a total.
        progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        return true;
      });
  if (!answer) return answer.take_error();
  if (!answer->is_success()) return err("Download request failed with status: " + http::status_text(answer->status));
  // Shifting by 20 turns bytes into whole MiB, so the default cap reads as 256.
  if (too_large) return err("the update is larger than " + std::to_string(cap >> 20) + " MiB");
  if (answer->body_error) return err(*answer->body_error);
  return body;
}

Status Updater::install(const Release& release, std::string_view bytes, const ProgressSink& progress) const {
  // Has to stay first: the payload is recognised, written and unpacked only after the signature
  // over these exact bytes holds.
  VT_TRY(verify_minisign(bytes, release.signature, settings_.public_key));
  // Finished reports only the verified download; whether an installer started is known from the
  // returned status.
  if (progress) progress({{"event", "Finished"}});
  VT_TRY_ASSIGN(payload, recognise_payload(bytes));

  VT_TRY_ASSIGN(folder, platform::make_private_temp_dir(kFolderPrefix));
  Status started = start_from(folder, payload, bytes);
  // Only a started installer still needs its folder.
  if (!started) {
    // The error_code form keeps a failed removal from throwing, so the caller still gets the
    // original failure. A folder left here is old enough for the cleanup in check() after an hour.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return started;
}

Status Updater::start_from(const fs::path& folder, Payload payload, std::string_view bytes) const {
  // A placeholder value: unpack_installer overwrites it for an archive, and the other branch sets
  // it from the payload.
  InstallerKind kind = InstallerKind::Nsis;
  fs::path installer;
  if (payload == Payload::Zip) {
    VT_TRY_ASSIGN(unpacked, unpack_installer(folder, bytes, kind));
    installer = unpacked;
  } else {
    kind = payload == Payload::Executable ? InstallerKind::Nsis : InstallerKind::Msi;
    // A bare payload has no file name of its own, so it gets one whose extension matches its kind.
    installer = folder / (kind == InstallerKind::Nsis ? "installer.exe" : "installer.msi");
    VT_TRY(platform::write_new_private_file(installer, bytes));
  }
  InstallerCommand command = installer_command(kind, installer, settings_.install);
  // The starter's status becomes the result of install() and so decides whether the folder is
  // kept.
  return starter_(command.program, command.args);
}

}  // namespace vt::update
