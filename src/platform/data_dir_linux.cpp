/*
 * Finds the per-user data folder from the environment, creates folders closed to other users, and
 * answers ownership questions through stat. Creation runs from the topmost missing ancestor down
 * to the folder itself, and only that last folder is made private. Ownership is judged against the
 * effective user id, and stat follows links, so a link is judged by its target.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/os_error.h"
#include "platform/data_dir.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;

Err not_created(const fs::path& dir, int code) {
  return err("cannot create " + dir.string() + ": " + os_error_text(code));
}

// The missing ancestors one by one, so a failure names the folder that
// could not be made rather than the one below it.
Status make_parents(const fs::path& dir) {
  std::vector<fs::path> missing;
  // Walks upwards until something exists. For /a/b/c with only /a present, the list becomes
  // /a/b/c, /a/b, so it is created in reverse.
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return not_created(p, ENOTDIR);
      break;
    }
    if (errno != ENOENT) return not_created(p, errno);
    missing.push_back(p);
    // The root is its own parent, so without this the walk would never end.
    if (p == p.parent_path()) break;
  }
  // EEXIST is accepted because another process may have made the folder since the stat.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return not_created(*it, errno);
  return {};
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

Status make_private_dir(const std::filesystem::path& dir) {
  auto not_private = [&](const std::string& reason) {
    return err("cannot make " + dir.string() + " private: " + reason);
  };
  if (dir.has_parent_path()) VT_TRY(make_parents(dir.parent_path()));
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return not_created(dir, errno);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return not_private(os_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return not_created(dir, ENOTDIR);
  // Even root must not take another user's folder over by tightening it.
  if (st.st_uid != ::geteuid()) return not_private("it belongs to another user");
  // Only the owner's bits survive and none are added: 0755 becomes 0700, 0550 becomes 0500.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), st.st_mode & 0700) != 0)
    return not_private(os_error_text(errno));
  return {};
}

bool owned_by_another_user(const std::filesystem::path& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid != ::geteuid();
}

// A root-owned folder with mode 1777 gives false because of the sticky bit; with mode 0777 it
// gives true.
bool open_to_others_by_another_user(const std::filesystem::path& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid != ::geteuid() && (st.st_mode & S_IWOTH) != 0 &&
         (st.st_mode & S_ISVTX) == 0;
}

}  // namespace vt::platform
