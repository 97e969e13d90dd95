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
// other users' access away from one that exists. Fails with "cannot create
// PATH: REASON", PATH the folder that could not be made (a parent, or `dir`
// when a file is in its place), or "cannot make PATH private: REASON" (a
// folder of another user included: it is never taken over).
Status make_private_dir(const std::filesystem::path& dir);

// Whether `dir` exists and belongs to another user than the one running this
// process; false when it is missing or cannot be looked at.
bool owned_by_another_user(const std::filesystem::path& dir);

// Whether `dir` belongs to another user and every user may write into it
// without the sticky bit: anyone may then rename what lies in it and put a
// folder of their own in its place. False when it cannot be looked at.
bool open_to_others_by_another_user(const std::filesystem::path& dir);

}  // namespace vt::platform
