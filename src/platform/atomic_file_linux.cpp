/*
 * Replaces files whole and reads them back through raw descriptors. A write goes to a temporary
 * file beside its target, is synced and closed, and only then renamed over it, so a reader of the
 * path finds the old content or the new. The temporary's name comes from with_name_suffix, and
 * remove_stale_temporaries recognises the same pattern later, so both must agree on the mark and
 * tail. Error texts rest on errno, which is saved before any clean-up call can change it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/os_error.h"
#include "base/sha1.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

// Keeps the temporary names of concurrent writes in one process apart, as the process id does
// between processes.
std::atomic<unsigned> g_counter{0};
std::string sys_error() { return std::strerror(errno); }

// The file systems whose files the kernel makes up as they are read (the
// environment, memory, settings): told by the open file itself, wherever
// they are mounted and whatever path led there.
bool kernel_made(int fd) {
  struct statfs info {};
  // When the file system cannot be told, the answer is true and the caller refuses the file.
  if (::fstatfs(fd, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC: return true;
    default: return false;
  }
}

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kTemporaryMark = ".tmp-";

// "<pid>-<n>", the rest of a temporary file's name.
bool is_temporary_tail(std::string_view tail) {
  // "12-3" passes; "12-" fails on its empty second part and "12-3-4" because "3-4" is not all
  // digits.
  const auto dash = tail.find('-');
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

}  // namespace

fs::path with_name_suffix(const fs::path& path, std::string_view suffix) {
  const std::string name = path.filename().string();
  if (name.size() + suffix.size() <= kNameMax) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
  }
  const std::string mark = "~" + sha1_hex(name).substr(0, 16);
  // With the 11-byte suffix ".tmp-1234-0" and the 17-byte mark, 227 bytes of the name are kept:
  // 227 + 17 + 11 = 255. The inner min stops the unsigned subtraction from wrapping when suffix
  // and mark alone pass the limit. This branch is reached only by names longer than `keep`, so
  // name[keep] below is in range.
  std::size_t keep = kNameMax - std::min(kNameMax, suffix.size() + mark.size());
  // Never inside a character: the cut name stays valid UTF-8.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return path.parent_path() / (name.substr(0, keep) + mark + std::string(suffix));
}

void remove_stale_temporaries(const fs::path& path, std::chrono::seconds age) {
  const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
  const auto folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const auto oldest = fs::file_time_type::clock::now() - age;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets `ec`, and the loop does not start.
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Both ends of the name must match: for "a.json", "a.json.tmp-12-0" is a candidate and
    // "a.json.tmp-old" is left alone.
    if (name.rfind(prefix, 0) != 0 || !is_temporary_tail(std::string_view(name).substr(prefix.size()))) continue;
    std::error_code file_ec;
    // symlink_status does not follow links, so a link with a matching name is kept.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), file_ec))) continue;
    const auto written = fs::last_write_time(it->path(), file_ec);
    if (!file_ec && written < oldest) fs::remove(it->path(), file_ec);
  }
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  // A failure here is not reported on its own; it shows in the open below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Staying in the target's folder keeps both names on one file system, which rename needs.
  const auto tmp = with_name_suffix(path, std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                                              std::to_string(g_counter++));
  // The rename puts this new file in the old one's place, so the result has mode 0600 at most,
  // whatever the old file had, and other hard links to the old file keep the old content.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return err("Failed to write " + path.string() + ": " + sys_error());
  const char* p = content.data();
  std::size_t left = content.size();
  // write may take fewer bytes than asked: if 60 of 100 go out, `p` moves on 60 and 40 are left.
  // Empty content skips the loop and gives an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto e = sys_error();
      ::close(fd);
      std::filesystem::remove(tmp, ec);
      return err("Failed to write " + path.string() + ": " + e);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Closed whether or not the sync worked, so a failing disk leaks no descriptor.
  bool synced = ::fsync(fd) == 0;
  // Taken before close, which may overwrite errno.
  auto sync_error = synced ? std::string() : sys_error();
  bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    // If the sync worked, close is what failed and errno still holds its reason; a sync failure
    // comes first otherwise.
    auto e = synced ? sys_error() : sync_error;
    std::filesystem::remove(tmp, ec);
    return err("Failed to write " + path.string() + ": " + e);
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // Taken before the clean-up, which reuses the code.
    auto e = ec.message();
    std::filesystem::remove(tmp, ec);
    return err("Failed to write " + path.string() + ": " + e);
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  auto failed = [&](int code) { return err("Failed to read " + path.string() + ": " + std::strerror(code)); };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  // A folder opens for reading here and reads as nothing: it is no file.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // After a failed fstat `st` is still all zero, so S_ISDIR is false and errno gives the reason.
    int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return failed(code);
  }
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return failed(code);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::optional<FileId> file_id(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<std::string> read_plain_file(const std::filesystem::path& path, std::size_t max_bytes, FileId* id) {
  auto too_large = [&] { return err("Larger than " + std::to_string(max_bytes) + " bytes"); };
  // Non-blocking, so a pipe's open does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return err(os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int code = errno;
    ::close(fd);
    return err(os_error_text(code));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return err("Not a regular file");
  }
  if (kernel_made(fd)) {
    ::close(fd);
    return err("A file the system makes up, not a regular file");
  }
  // Refuses a file already too large before any of it is read; the loop below covers one that
  // grows afterwards.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return too_large();
  }
  // Set before the reading starts, so `id` may be filled even when the call then fails.
  if (id) *id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  std::string out;
  char buffer[64 * 1024];
  // One byte past the limit tells a file that grew since the check.
  while (out.size() <= max_bytes) {
    // With max_bytes 10 the first read asks for 11. A 10-byte file then ends on a read of nothing
    // and is returned; an 11th byte ends the loop and makes it too large.
    std::size_t want = std::min(sizeof buffer, max_bytes + 1 - out.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return err(os_error_text(code));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (out.size() > max_bytes) return too_large();
  return out;
}

}  // namespace vt
