#pragma once
// The launcher's own folder (accounts, the token key, the store plug-in's
// files): roaming folder / application identifier / .vantorine. Apart from
// the game data folder, which the player may move.
#include <filesystem>
#include <optional>

namespace vt {

std::optional<std::filesystem::path> launcher_data_dir();

}  // namespace vt
