#pragma once
// The game's command line: the main class and class path from the version
// file (and the Fabric profile), the account, and the page's Minecraft and
// Java settings. The list holds the access token: it is never printed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/account.h"
#include "base/result.h"
#include "game/game_dirs.h"
#include "game/records/settings_records.h"

namespace vt {

inline constexpr std::string_view kVanillaMainClass = "net.minecraft.client.main.Main";
inline constexpr std::string_view kFabricMainClass = "net.fabricmc.loader.impl.launch.knot.KnotClient";
inline constexpr int kQuickPlayPort = 25565;

struct GameLaunchInputs {
  std::string java;  // javaw.exe of the installed runtime
  const GameDirs* dirs = nullptr;
  std::string mc_version;
  std::string loader;
  const MinecraftAccount* account = nullptr;
  McSettings mc_settings;
  JavaSettings java_settings;
  std::string server_host;  // quick play joins server_host:25565
};

struct GameCommand {
  std::string program;
  std::vector<std::string> args;  // without the program
  std::filesystem::path working_dir;
};

// An installed Fabric profile for the game version: the first
// fabric-{mc}-*.json the listing yields, else fabric-{mc}.json when it exists.
std::optional<std::filesystem::path> find_fabric_profile(const std::filesystem::path& versions,
                                                         std::string_view mc_version);

// Reads the version file (and the Fabric profile) and lists what is on disk.
// Failures: "Read version JSON: {e}", "Parse version JSON: {e}",
// "Read fabric JSON: {e}", "Parse fabric JSON: {e}".
Result<GameCommand> build_launch_command(const GameLaunchInputs& in);

// Starts the game in its instance folder without a shell; answers its pid.
// Failure: "Failed to launch Minecraft: {e}".
Result<std::uint32_t> start_game_process(const GameCommand& command);

}  // namespace vt
