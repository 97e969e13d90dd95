/*
 * Connects to the first Discord socket that accepts and moves bytes over it with deadlines. The
 * socket is non-blocking, so reads and writes first try the system call and wait in poll only when
 * it would block. A write can drain incoming data while it waits, using the same routine that
 * callers use to drop pending input. Each object owns one descriptor, and -1 marks an object that
 * was moved from.
 */
#include "base/os_error.h"
#include "platform/discord_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vt::platform {
namespace {

constexpr int kSlots = 10;
// A flood of replies is dropped in bounded steps; the rest waits for the next call.
constexpr std::size_t kMaxDiscardPerCall = 1 << 20;

int connect_unix(const std::filesystem::path& path) {
  const std::string& p = path.native();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so one that exactly fills sun_path is refused
  // rather than cut short, which would name another socket.
  if (p.size() >= sizeof(addr.sun_path)) return -1;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Non-blocking: a listener with a full backlog is skipped instead of waited on.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits until the socket is ready for `events` (or has input, when asked
// for) or the deadline passes.
Result<short> wait_ready(int fd, short events, Deadline deadline, const char* what) {
  // The time left is worked out afresh on each pass, so interrupted polls cannot stretch the
  // deadline. A poll that runs out returns 0 and the next pass reports the timeout; less than a
  // whole millisecond left counts as none.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return err(std::string("Timed out ") + what + " the Discord IPC socket");
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    // This may hold only POLLERR or POLLHUP. The caller's next send or recv then reports the
    // actual failure.
    if (rc > 0) return p.revents;
    if (rc < 0 && errno != EINTR) return err(os_error_text(errno));
  }
}

}  // namespace

std::vector<std::filesystem::path> discord_pipe_candidates() {
  std::filesystem::path dir = "/tmp";
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) dir = run;
  std::vector<std::filesystem::path> out;
  for (int n = 0; n < kSlots; ++n) out.push_back(dir / ("discord-ipc-" + std::to_string(n)));
  return out;
}

Result<DiscordPipe> DiscordPipe::open() {
  for (const auto& path : discord_pipe_candidates()) {
    int fd = connect_unix(path);
    if (fd >= 0) return DiscordPipe(fd);
  }
  return err("Couldn't connect to the Discord IPC socket");
}

DiscordPipe::DiscordPipe(DiscordPipe&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DiscordPipe& DiscordPipe::operator=(DiscordPipe&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DiscordPipe::~DiscordPipe() {
  if (fd_ >= 0) ::close(fd_);
}

// The deadline is consulted only when the socket's buffer is full, so bytes that fit at once are
// sent even after it has passed. On failure, part of the data may already have gone out.
Status DiscordPipe::write_all(std::string_view bytes, Deadline deadline, bool discard_incoming) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a closed peer gives EPIPE, not a signal that ends the launcher.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return err(os_error_text(errno));
    VT_TRY_ASSIGN(ready, wait_ready(fd_, discard_incoming ? POLLOUT | POLLIN : POLLOUT, deadline, "writing to"));
    // Dropping the input lets a peer stuck on its own sends carry on and read ours, after which
    // the send is tried again.
    if (ready & POLLIN) discard_pending();
  }
  return {};
}

// Succeeds only with exactly `size` bytes. On failure `out` may be partly filled, and those bytes
// are already gone from the socket.
Status DiscordPipe::read_exact(char* out, std::size_t size, Deadline deadline) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::recv(fd_, out + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return err("The Discord IPC socket was closed by the peer");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return err(os_error_text(errno));
    VT_TRY(wait_ready(fd_, POLLIN, deadline, "reading from"));
  }
  return {};
}

// Stops when nothing is waiting, on an error or at the end of the stream. It reports none of
// these; the next read or write meets them.
void DiscordPipe::discard_pending() {
  char buf[4096];
  std::size_t dropped = 0;
  while (dropped < kMaxDiscardPerCall) {
    ssize_t n = ::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
      dropped += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace vt::platform
