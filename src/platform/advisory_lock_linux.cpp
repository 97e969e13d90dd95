/*
 * Takes the lock with flock on a descriptor that the AdvisoryLock object then owns, blocking until
 * it is free. An fd_ of -1 means the object owns nothing, which is how a moved-from object passes
 * through release without effect.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/advisory_lock.h"

namespace vt::platform {

Result<AdvisoryLock> AdvisoryLock::acquire(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock needs an open descriptor but no write access, so a file that may only be read can still
  // be locked.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err("Failed to lock " + path.string() + ": " + std::strerror(errno));
  // flock belongs to the open file, so threads and forked children each
  // holding their own descriptor exclude each other too.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    auto reason = std::strerror(errno);
    ::close(fd);
    return err("Failed to lock " + path.string() + ": " + reason);
  }
  return AdvisoryLock(fd);
}

AdvisoryLock& AdvisoryLock::operator=(AdvisoryLock&& other) noexcept {
  // Without this test a self-move would release the lock and lose the descriptor.
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

AdvisoryLock::~AdvisoryLock() { release(); }

void AdvisoryLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vt::platform
