#pragma once
// The self-updater: asks the feed, downloads the offered update into memory
// with progress, checks its minisign signature and starts its installer.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "update/feed.h"
#include "update/installer_plan.h"

namespace vt::update {

struct UpdaterSettings {
  std::string endpoint;  // the feed address template
  std::string public_key;
  std::string current_version;
  Target target;
  InstallOptions install;
  // A stalled feed must not hold the check: limits on the connection and
  // on the whole request.
  std::chrono::milliseconds feed_connect_timeout{15'000};
  std::chrono::milliseconds feed_total_timeout{60'000};
  std::chrono::seconds download_stall_timeout{60};
  std::uint64_t max_feed_bytes = 1u << 20;
  // The update is held in memory until it is verified.
  std::uint64_t max_download_bytes = 256ull << 20;
};

// https, or plain http to this machine only (the local stand-in services).
bool is_allowed_update_address(std::string_view url);

// One progress message of an update: {"event":"Started","data":{"contentLength":N|null}},
// {"event":"Progress","data":{"chunkLength":N}}, then {"event":"Finished"} once
// the whole download verified.
using ProgressSink = std::function<void(const json& message)>;

using InstallerStarter =
    std::function<Status(const std::filesystem::path& program, const std::vector<std::string>& args)>;

class Updater {
 public:
  Updater(UpdaterSettings settings, InstallerStarter starter);

  // The release to install, or none when no update is due. Folders that
  // earlier updates left behind go first.
  Result<std::optional<Release>> check() const;

  // The whole download, with its start and chunk messages; the announced
  // size and the received bytes are held to max_download_bytes.
  Result<std::string> download(const Release& release, const ProgressSink& progress) const;

  // Checks the signature and only then sends the end message, so the page
  // never reports a restart for an update that is refused; then unpacks and
  // starts the installer from a new private temporary folder. Nothing starts
  // when any check fails, and then the folder is removed again.
  Status install(const Release& release, std::string_view bytes, const ProgressSink& progress = {}) const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  Status start_from(const std::filesystem::path& folder, Payload payload, std::string_view bytes) const;

  UpdaterSettings settings_;
  InstallerStarter starter_;
};

}  // namespace vt::update
