#pragma once
// The last step of a launch: start the game and hand it over to the session
// (run state for the play-state poll, presence text, log follower).
#include <string>

#include "base/result.h"
#include "game/launch_context.h"
#include "game/records/modpack_info.h"

namespace vt {

inline constexpr std::string_view kLaunched = "Minecraft launched!";

// The presence text: the title when the description has one (even ""),
// else the name.
std::string presence_text(const ModpackInfo& modpack);

// The context's account, folders, modpack and the request's settings, with
// the installed runtime's executable.
Result<std::string> start_game(const LaunchContext& ctx, const std::string& java);

}  // namespace vt
