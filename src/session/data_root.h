#pragma once
// The data root: the folder under which the whole game installation lives,
// from the player's game-directory setting.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vt {

inline constexpr const char* kAppdataUnknown = "Failed to get APPDATA directory";
inline constexpr const char* kDefaultGameDirectory = "%appdata%/.vantorine";

// The roaming folder joined with ".vantorine"; fails when the roaming
// folder is unknown.
Result<std::filesystem::path> default_data_folder();

// Blank or exactly "%appdata%/.vantorine": the default data folder. Any
// other value is taken as it is (untrimmed, relative to the working
// directory when not absolute) with every "%appdata%" (lower case only)
// replaced by the roaming folder. The roaming folder is looked up first,
// whatever the value. Touches nothing on disk.
Result<std::filesystem::path> resolve_data_root(const std::string& game_directory);

}  // namespace vt
