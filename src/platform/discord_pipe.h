#pragma once
// The local pipe of the Discord desktop application (Windows: the named pipe
// \\?\pipe\discord-ipc-N; Linux: the unix socket discord-ipc-N in
// $XDG_RUNTIME_DIR, else /tmp), N = 0..9. Every read and write has a
// deadline, so a peer that stops answering cannot hold the caller.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::platform {

using Deadline = std::chrono::steady_clock::time_point;

// The places tried, in order.
std::vector<std::filesystem::path> discord_pipe_candidates();

class DiscordPipe {
 public:
  // The first candidate that opens; none: "Couldn't connect to the Discord IPC socket".
  static Result<DiscordPipe> open();

  DiscordPipe(DiscordPipe&& other) noexcept;
  DiscordPipe& operator=(DiscordPipe&& other) noexcept;
  DiscordPipe(const DiscordPipe&) = delete;
  DiscordPipe& operator=(const DiscordPipe&) = delete;
  ~DiscordPipe();

  // With `discard_incoming`, what the peer sends while the write waits is
  // dropped, so a peer blocked on its own answers cannot stall us both.
  Status write_all(std::string_view bytes, Deadline deadline, bool discard_incoming = false);
  Status read_exact(char* out, std::size_t size, Deadline deadline);
  // Reads and drops whatever the peer has sent so far, without waiting.
  void discard_pending();

 private:
  explicit DiscordPipe(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vt::platform
