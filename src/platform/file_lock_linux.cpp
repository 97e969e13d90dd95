#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vt::platform {
namespace {

Err failed(const std::filesystem::path& file, int code) { return err(file.string() + ": " + std::strerror(code)); }

}  // namespace

Result<std::optional<FileLock>> FileLock::try_lock(const std::filesystem::path& file) {
  // Not inherited by the game or any other child, which would hold it on.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return failed(file, errno);
  // Each open is its own holder, so two callers in one process exclude each other too.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return std::optional<FileLock>();
    return failed(file, code);
  }
  return std::optional<FileLock>(FileLock(fd));
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    int refused = errno;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // No file to fall back on: the reason is why it could not be created.
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0) return failed(file, errno);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    ::close(fd);
    return failed(file, code);
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (handle_ >= 0) ::close(handle_);  // closing the only descriptor drops the lock
  handle_ = -1;
}

}  // namespace vt::platform
