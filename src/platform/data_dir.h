#pragma once
// The roaming application-data folder (Windows: the RoamingAppData known
// folder; Linux: $XDG_DATA_HOME, else $HOME/.local/share).
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace vt::platform {

// None when the system does not know it.
std::optional<std::filesystem::path> roaming_data_dir();

// Creates `dir` (and its parents) readable by this user only, or takes the
// other users' access away from one that exists. Fails with "PATH: REASON".
Status make_private_dir(const std::filesystem::path& dir);

}  // namespace vt::platform
