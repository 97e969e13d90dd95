#pragma once
// The stand-in game for the tests that launch it, built by the one builder
// dev.sh's demo uses too (tests/tools/launch_e2e/game/tiny_game.py).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "support/programs.h"

namespace vt::test {

// Builds tinygame.jar into `fixtures` and answers the world state that
// serves it as the client jar of 1.20.1 with its class as the loader's main
// class; nothing (and `why`) when it cannot be built or run here.
inline std::optional<json> build_tiny_game(const std::filesystem::path& fixtures, std::string* why) {
  if (!on_path("javac") || !on_path("jar") || !on_path("java")) {
    *why = "javac, jar and java are needed to build and run the stand-in game";
    return std::nullopt;
  }
  const std::string command = "python3 '" VT_SOURCE_DIR "/tests/tools/launch_e2e/game/tiny_game.py' '" +
                              fixtures.string() + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) == 0) {
      json state = json::parse(out, nullptr, false);
      if (state.is_object()) return state;
    }
  }
  *why = "the stand-in game could not be built";
  return std::nullopt;
}

}  // namespace vt::test
