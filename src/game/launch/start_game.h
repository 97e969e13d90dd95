#pragma once
// The last step of a launch: start the game and hand it over to the session
// (run state for the play-state poll, presence text, log follower).
#include <string>

#include "base/app.h"
#include "base/result.h"
#include "game/launch/launch_command_line.h"
#include "game/records.h"

namespace vt {

inline constexpr std::string_view kLaunched = "Minecraft launched!";

// The presence text: the title when the description has one (even ""),
// else the name.
std::string presence_text(const ModpackInfo& modpack);

Result<std::string> start_game(App& app, const GameLaunchInputs& inputs, const ModpackInfo& modpack);

}  // namespace vt
