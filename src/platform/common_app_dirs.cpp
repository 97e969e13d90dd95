/*
 * Builds the path of the launcher's data folder and refuses a folder that another user owns or
 * could replace. Neither function creates anything itself.
 */
#include "platform/app_dirs.h"

#include "build_settings.h"
#include "platform/data_dir.h"

namespace vt {

std::optional<std::filesystem::path> launcher_data_dir() {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return std::nullopt;
  return *roaming / build::kAppIdentifier / ".vantorine";
}

// A folder that does not exist yet passes the ownership test, but its parent is still examined.
Status check_launcher_dir(const std::filesystem::path& dir) {
  if (platform::owned_by_another_user(dir))
    return err("The launcher's folder " + dir.string() + " belongs to another user");
  // Whoever may write there can swap the folder for one of their own.
  if (const auto parent = dir.parent_path(); !parent.empty() && platform::open_to_others_by_another_user(parent))
    return err("The launcher's folder " + dir.string() + " lies in " + parent.string() +
               ", which belongs to another user and which every user may write to");
  return {};
}

}  // namespace vt
