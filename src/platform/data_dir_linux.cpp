#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "base/os_error.h"
#include "platform/data_dir.h"

namespace vt::platform {

std::optional<std::filesystem::path> roaming_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

Status make_private_dir(const std::filesystem::path& dir) {
  auto failed = [&](int code) { return err(dir.string() + ": " + os_error_text(code)); };
  std::error_code ec;
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return failed(errno);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return failed(errno);
  if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), st.st_mode & 0700) != 0) return failed(errno);
  return {};
}

}  // namespace vt::platform
