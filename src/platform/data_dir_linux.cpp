#include <cstdlib>

#include "platform/data_dir.h"

namespace vt::platform {

std::optional<std::filesystem::path> roaming_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace vt::platform
