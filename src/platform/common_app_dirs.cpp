#include "platform/app_dirs.h"

#include "build_settings.h"
#include "platform/data_dir.h"

namespace vt {

std::optional<std::filesystem::path> launcher_data_dir() {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return std::nullopt;
  return *roaming / build::kAppIdentifier / ".vantorine";
}

}  // namespace vt
