#pragma once
// An exclusive advisory lock on a file, shared by every process of the
// user: held until the object goes, and released by the system when the
// process dies, so a crashed launcher never leaves it taken.
#include <filesystem>

#include "core/result.h"

namespace vt::platform {

class AdvisoryLock {
 public:
  // Waits for the lock on `path`, creating the file (and its folders) when
  // missing; a file that exists but cannot be written is still locked.
  static Result<AdvisoryLock> acquire(const std::filesystem::path& path);

  AdvisoryLock(AdvisoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  AdvisoryLock& operator=(AdvisoryLock&& other) noexcept;
  AdvisoryLock(const AdvisoryLock&) = delete;
  AdvisoryLock& operator=(const AdvisoryLock&) = delete;
  ~AdvisoryLock();

 private:
  explicit AdvisoryLock(int fd) : fd_(fd) {}
  void release();
  int fd_ = -1;
};

}  // namespace vt::platform
