#pragma once
// An advisory lock on a file, across processes: held until the object goes,
// and released by the system when the holding process dies.
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace vt::platform {

class FileLock {
 public:
  // Takes the lock without waiting, creating the file when missing. None
  // when another holder has it; a failure when the file cannot be opened.
  // Failures read "PATH: REASON", for the caller to say what was refused.
  static Result<std::optional<FileLock>> try_lock(const std::filesystem::path& file);

  // Waits for the lock, creating the file and its folders when missing; a
  // file that exists but cannot be written is still locked.
  static Result<FileLock> acquire(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int handle) : handle_(handle) {}
  void release();
  int handle_ = -1;
};

}  // namespace vt::platform
