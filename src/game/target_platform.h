#pragma once
// The platform the game runs on, as a value: game-facing code (library
// rules, natives, the Java executable) is handed this instead of asking the
// host, so the Windows behaviour is the one built and tested on every system.
// The class path joins with the host's separator, which lives in src/platform.
#include <string_view>

namespace vt {

struct TargetPlatform {
  std::string_view os_name;             // matched against a library rule's os.name
  std::string_view natives_classifier;  // key under downloads.classifiers
  std::string_view java_executable;     // inside a Java runtime folder
};

// The launcher installs and starts the Windows game.
inline constexpr TargetPlatform kWindowsTarget{"windows", "natives-windows", "bin/javaw.exe"};

}  // namespace vt
