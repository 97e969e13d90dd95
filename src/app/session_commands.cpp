/*
 * Reports the play state and opens the mods folder of the data root resolved from the page's game
 * directory.
 */
#include "app/session_commands.h"

#include <filesystem>

#include "base/args.h"
#include "base/json_read.h"
#include "game/game_dirs.h"
#include "platform/opener.h"
#include "session/data_root.h"
#include "session/play_state.h"

namespace vt {

Result<json> cmd_refresh_play_state(App& app, const json&) {
  VT_TRY_ASSIGN(state, refresh_play_state(app));
  return play_state_json(state);
}

Result<json> cmd_open_mods_folder(App&, const json& args) {
  VT_TRY_ASSIGN(game_directory, take_arg(args, "open_mods_folder", "gameDirectory", read_string));
  VT_TRY_ASSIGN(root, resolve_data_root(game_directory));
  auto mods = GameDirs(root).mods();
  std::error_code ec;
  // Also true when the check itself fails; creation then decides, and it resets ec, so an error
  // from the check is not reported.
  if (!std::filesystem::is_directory(mods, ec)) {
    std::filesystem::create_directories(mods, ec);
    if (ec) return err(ec.message());
  }
  VT_TRY(platform::open_folder(mods));
  return json(nullptr);
}

}  // namespace vt
