#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vt {
namespace {
std::atomic<unsigned> g_counter{0};
std::string sys_error() { return std::strerror(errno); }
}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  auto tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return err("Failed to write " + path.string() + ": " + sys_error());
  const char* p = content.data();
  std::size_t left = content.size();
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
  auto sync_error = synced ? std::string() : sys_error();
  bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    auto e = synced ? sys_error() : sync_error;
    std::filesystem::remove(tmp, ec);
    return err("Failed to write " + path.string() + ": " + e);
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return err("Failed to write " + path.string() + ": " + ec.message());
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return err("Failed to read " + path.string() + ": " + sys_error());
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return err("Failed to read " + path.string() + ": " + sys_error());
  return ss.str();
}

}  // namespace vt
