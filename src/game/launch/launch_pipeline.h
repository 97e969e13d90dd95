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
#include "game/launch_context.h"
#include "game/target_platform.h"

namespace vt {

// The launch's one HTTP client: user agent "Vantorine-Launcher/1.0", no
// request time-out. Failure: "HTTP client error: {e}".
Result<std::unique_ptr<http::Client>> build_launch_client();

// "{apiBase}/api/modpack/info" with "?id={id}" (percent-encoded) when given.
std::string modpack_info_url(const std::string& api_base, const std::optional<std::string>& id);

// Whether the stored time stamp (trimmed) differs from updatedAt (trimmed).
bool modpack_changed(const std::string& stored, const std::string& updated_at);

// Every step for `target`, the platform the game runs on.
Result<std::string> launch_pipeline(App& app, const LaunchRequest& request, const TargetPlatform& target);

}  // namespace vt
