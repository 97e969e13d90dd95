#pragma once
// The body of launch_minecraft: session check, data folders, the modpack
// description and its change check, then every installation step and the
// game start, in one fixed order. The first failing step ends the launch
// with its text; what was written stays for the next launch.
#include <optional>
#include <string>
#include <vector>

#include "base/app.h"
#include "base/http_client.h"
#include "base/result.h"
#include "game/records.h"

namespace vt {

struct LaunchRequest {
  std::string api_base;  // used exactly as received
  std::vector<std::string> enabled_optional_mods;
  std::optional<std::string> selected_modpack_id;
  McSettings mc_settings;
  JavaSettings java_settings;
  LauncherSettings launcher_settings;
};

// The launch's one HTTP client: user agent "Vantorine-Launcher/1.0", no
// request time-out. Failure: "HTTP client error: {e}".
Result<std::unique_ptr<http::Client>> build_launch_client();

// "{apiBase}/api/modpack/info" with "?id={id}" (percent-encoded) when given.
std::string modpack_info_url(const std::string& api_base, const std::optional<std::string>& id);

// Whether the stored time stamp (trimmed) differs from updatedAt (trimmed).
bool modpack_changed(const std::string& stored, const std::string& updated_at);

// "Failed to save version JSON: {e}" for a failed write of the version file.
Status version_json_save_failure(Status write_outcome);

Result<std::string> launch_pipeline(App& app, const LaunchRequest& request);

}  // namespace vt
