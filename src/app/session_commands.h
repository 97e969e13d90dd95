#pragma once
// Command bodies of the game session.
#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

// No arguments; answers {"is_running":B,"total_seconds":N}.
Result<json> cmd_refresh_play_state(App& app, const json& args);
// `gameDirectory` (text); creates <data root>/instance/mods when missing and
// opens it with the system's opener; answers null.
Result<json> cmd_open_mods_folder(App& app, const json& args);

}  // namespace vt
