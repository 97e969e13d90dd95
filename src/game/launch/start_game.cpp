#include "game/launch/start_game.h"

#include "build_settings.h"
#include "game/launch/launch_command_line.h"
#include "game/launch_status_texts.h"
#include "session/discord_presence.h"
#include "session/log_follower.h"
#include "session/play_state.h"

namespace vt {

std::string presence_text(const ModpackInfo& modpack) { return modpack.title.value_or(modpack.name); }

Result<std::string> start_game(const LaunchContext& ctx, const std::string& java) {
  emit_status(ctx.app, "Launching Minecraft…");
  GameLaunchInputs inputs;
  inputs.java = java;
  inputs.dirs = &ctx.dirs;
  inputs.mc_version = ctx.modpack.mc_version;
  inputs.loader = ctx.modpack.loader;
  inputs.account = &*ctx.account;
  inputs.mc_settings = ctx.request.mc_settings;
  inputs.java_settings = ctx.request.java_settings;
  inputs.server_host = build::kGameServerHost;
  VT_TRY_ASSIGN(command, build_launch_command(inputs));
  VT_TRY_ASSIGN(pid, start_game_process(command));
  // The game runs even when its run state cannot be written: the failure is
  // said on standard error and the game kept in this process instead.
  (void)record_game_start(pid);
  set_presence_modpack(ctx.app, presence_text(ctx.modpack));
  start_log_follower(ctx.app, pid, ctx.dirs.latest_log());
  return std::string(kLaunched);
}

}  // namespace vt
