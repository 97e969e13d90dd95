#include "app/session_commands.h"

#include <filesystem>

#include "base/args.h"
#include "session/data_root.h"
#include "base/json_read.h"
#include "game/game_dirs.h"
#include "session/play_state.h"
#include "platform/opener.h"

namespace vt {

Result<json> cmd_refresh_play_state(App& app, const json&) {
  auto state = refresh_play_state(app);
  if (!state) return state.take_error();
  return play_state_json(*state);
}

Result<json> cmd_open_mods_folder(App&, const json& args) {
  auto game_directory = take_arg(args, "open_mods_folder", "gameDirectory", read_string);
  if (!game_directory) return game_directory.take_error();
  auto root = resolve_data_root(*game_directory);
  if (!root) return root.take_error();
  auto mods = GameDirs(*root).mods();
  std::error_code ec;
  if (!std::filesystem::is_directory(mods, ec)) {
    std::filesystem::create_directories(mods, ec);
    if (ec) return err(ec.message());
  }
  VT_TRY(platform::open_folder(mods));
  return json(nullptr);
}

}  // namespace vt
