/*
 * Ties each resource to a scope: constructors create the folder, override the variable or open the
 * socket, and destructors undo it, so a TempDir must be declared before whatever uses its path.
 * FakeDiscord serves its connection on its own thread, which reads a frame, stores it under a
 * mutex, wakes waiters and then answers if told to. Tests see the frames only as copies or through
 * a timed wait.
 */
#pragma once
// Shared fixtures of the session tests: temporary folders, environment
// overrides and a fake Discord desktop application on a unix socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace vt::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vt-session-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied, because the setenv below may invalidate getenv's pointer. An unset variable leaves
    // old_ empty, which the destructor tells apart from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Polls every 10 ms and asks once more after the deadline, so a condition met during the last
// sleep still counts and a zero limit still checks once.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

using ::vt::test::file_bytes;

using ::vt::test::put_file;

struct PeerFrame {
  std::uint32_t opcode;
  std::string payload;
};

// How the fake Discord answers the handshake.
enum class HandshakeReply { Ready, Silent, HugeLength, JustOverCap, InvalidUtf8, NotJson, Hangup };

// Listens on <dir>/discord-ipc-<slot>, takes one connection and records
// every frame. With `reply_to_frames` it answers each activity frame with a
// 4 KiB frame, as Discord answers every command.
class FakeDiscord {
 public:
  struct Options {
    int slot = 0;
    HandshakeReply handshake = HandshakeReply::Ready;
    bool reply_to_frames = false;
    bool stop_reading_after_handshake = false;
  };

  FakeDiscord(const fs::path& dir, Options options) : options_(options) {
    path_ = dir / ("discord-ipc-" + std::to_string(options.slot));
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path_.c_str());
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listen_fd_, 4) != 0)
      throw std::runtime_error("fake Discord cannot listen on " + path_.string());
    // The socket already listens when the constructor returns, so a client can connect at once,
    // even before the thread reaches accept4.
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeDiscord() {
    // The flag is set before conn_fd_ is read, while serve() stores conn_fd_ before it reads the
    // flag. Whichever comes first, either the connection is shut down here or serve() returns by
    // itself, so join() cannot hang on a fresh connection.
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (int c = conn_fd_.load(); c >= 0) ::shutdown(c, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
    if (conn_fd_ >= 0) ::close(conn_fd_);
    std::error_code ec;
    // bind() fails on an existing path, so the socket file must go before the slot can be used
    // again.
    fs::remove(path_, ec);
  }

  std::vector<PeerFrame> frames() const {
    std::lock_guard lock(mu_);
    return frames_;
  }
  // The count starts with the handshake: waiting for 2 means the handshake and one more frame.
  bool wait_frames(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return frames_.size() >= n; });
  }

 private:
  bool read_exact(int fd, char* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::recv(fd, out + got, n - got, 0);
      // Zero means the peer closed or the destructor shut the socket down; both end serve().
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }
  bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // With MSG_NOSIGNAL a client that has gone gives an error here instead of a SIGPIPE that
      // would kill the test process.
      ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (w <= 0) return false;
      done += static_cast<std::size_t>(w);
    }
    return true;
  }
  // Both numbers go out low byte first: opcode 1 with length 5 gives 01 00 00 00 05 00 00 00. The
  // length is separate from any payload so that a reply can announce bytes it never sends.
  static std::string header(std::uint32_t op, std::uint32_t len) {
    std::string h(8, '\0');
    for (int i = 0; i < 4; ++i) {
      h[i] = static_cast<char>((op >> (8 * i)) & 0xFF);
      h[4 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
    }
    return h;
  }
  static std::string frame(std::uint32_t op, const std::string& payload) {
    return header(op, static_cast<std::uint32_t>(payload.size())) + payload;
  }

  void serve() {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    conn_fd_ = fd;
    if (stopping_) return;
    for (std::size_t index = 0;; ++index) {
      char h[8];
      if (!read_exact(fd, h, 8)) return;
      std::uint32_t op = 0, len = 0;
      for (int i = 0; i < 4; ++i) {
        // Without the unsigned char step, a byte such as 0xC8 could be sign-extended and set all
        // the higher bits.
        op |= static_cast<std::uint32_t>(static_cast<unsigned char>(h[i])) << (8 * i);
        len |= static_cast<std::uint32_t>(static_cast<unsigned char>(h[4 + i])) << (8 * i);
      }
      std::string payload(len, '\0');
      if (!read_exact(fd, payload.data(), len)) return;
      {
        // Stored before any answer is sent, so a client that has its reply can rely on the frame
        // being in frames().
        std::lock_guard lock(mu_);
        frames_.push_back({op, payload});
      }
      cv_.notify_all();
      if (index == 0) {
        if (!answer_handshake(fd)) return;
        if (options_.stop_reading_after_handshake) {
          while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return;
        }
      } else if (options_.reply_to_frames) {
        std::string data = R"({"cmd":"SET_ACTIVITY","data":")" + std::string(4000, 'x') + R"("})";
        if (!write_all(fd, frame(1, data))) return;
      }
    }
  }

  // Returning false ends serve(); Silent returns true, so later frames are still recorded.
  bool answer_handshake(int fd) {
    switch (options_.handshake) {
      case HandshakeReply::Ready:
        return write_all(fd, frame(1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})"));
      case HandshakeReply::Silent: return true;
      case HandshakeReply::HugeLength: return write_all(fd, header(1, 0xFFFFFFFFu));
      case HandshakeReply::JustOverCap:
        // The announced 65537 bytes really follow, so the reply is complete and only its size is
        // unusual.
        return write_all(fd, header(1, 64 * 1024 + 1) + std::string(64 * 1024 + 1, ' '));
      case HandshakeReply::InvalidUtf8: return write_all(fd, frame(1, "{\"evt\":\"\xff\"}"));
      case HandshakeReply::NotJson: return write_all(fd, frame(1, "READY"));
      // Only shuts down; the destructor still owns the descriptor and closes it.
      case HandshakeReply::Hangup: ::shutdown(fd, SHUT_RDWR); return false;
    }
    return false;
  }

  Options options_;
  fs::path path_;
  int listen_fd_ = -1;
  std::atomic<int> conn_fd_{-1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<PeerFrame> frames_;
};

}  // namespace vt::test
