#include "game/launch/start_game.h"

#include "session/discord_presence.h"
#include "session/log_follower.h"
#include "session/play_state.h"
#include "game/status.h"

namespace vt {

std::string presence_text(const ModpackInfo& modpack) { return modpack.title.value_or(modpack.name); }

Result<std::string> start_game(App& app, const GameLaunchInputs& inputs, const ModpackInfo& modpack) {
  emit_status(app, "Launching Minecraft…");
  auto command = build_launch_command(inputs);
  if (!command) return command.take_error();
  auto pid = start_game_process(command.value());
  if (!pid) return pid.take_error();
  // The game runs even when the poll cannot see it.
  (void)record_game_start(pid.value());
  set_presence_modpack(app, presence_text(modpack));
  start_log_follower(app, pid.value(), inputs.dirs->latest_log());
  return std::string(kLaunched);
}

}  // namespace vt
