#pragma once
// A folder of this fuzzing process's own under the temporary folder,
// removed when the process exits.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::fuzz {

inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vt-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_dir(), ec);
    });
    return d;
  }();
  return dir;
}

}  // namespace vt::fuzz
