#pragma once
// The launcher's own folder (accounts, the token key, the store plug-in's
// files): roaming folder / application identifier / .vantorine. Apart from
// the game data folder, which the player may move.
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace vt {

std::optional<std::filesystem::path> launcher_data_dir();

// The folder is used only when it belongs to the user running the launcher:
// another user could read and replace the accounts, the key and the locks
// kept in it. Fails with "The launcher's folder PATH belongs to another
// user"; a missing folder passes (reading creates nothing). It is refused
// too, made or not, when its parent belongs to another user and every user
// may write there without the sticky bit: "The launcher's folder PATH lies
// in PARENT, which belongs to another user and which every user may write
// to".
Status check_launcher_dir(const std::filesystem::path& dir);

}  // namespace vt
