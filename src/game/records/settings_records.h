#pragma once
// The three settings records the page sends with a launch.
#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace vt {

struct McSettings {
  std::uint32_t resolution_width = 0;   // "resolutionWidth"
  std::uint32_t resolution_height = 0;  // "resolutionHeight"
  bool fullscreen = false;
  bool auto_connect = false;     // "autoConnect"
  bool allow_user_mods = false;  // "allowUserMods"
};

struct JavaSettings {
  std::uint32_t ram_min = 0;  // "ramMin", MiB
  std::uint32_t ram_max = 0;  // "ramMax", MiB
  std::string jvm_args;       // "jvmArgs"
};

struct LauncherSettings {
  std::string game_directory;  // "gameDirectory"
};

// From a parsed JSON value; the error is the reader's message, e.g.
// "missing field `ramMin`", "invalid type: null, expected struct McSettings",
// "invalid length 3, expected struct McSettings with 5 elements".
Result<McSettings> read_mc_settings(const json& value);
Result<JavaSettings> read_java_settings(const json& value);
Result<LauncherSettings> read_launcher_settings(const json& value);

}  // namespace vt
