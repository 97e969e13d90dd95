#pragma once
// Test helper: whether a program can be run from PATH.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace vt::test {

inline bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((std::filesystem::path(d) / program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace vt::test
