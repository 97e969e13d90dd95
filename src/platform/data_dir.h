#pragma once
// The roaming application-data folder (Windows: the RoamingAppData known
// folder; Linux: $XDG_DATA_HOME, else $HOME/.local/share).
#include <filesystem>
#include <optional>

namespace vt::platform {

// None when the system does not know it.
std::optional<std::filesystem::path> roaming_data_dir();

}  // namespace vt::platform
