#pragma once
// Our client of Discord's local IPC: 8-byte frame header (opcode, payload
// length, both little-endian u32) and a compact JSON payload.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/discord_pipe.h"
#include "session/discord_activity.h"

namespace vt::discord {

enum class Opcode : std::uint32_t { Handshake = 0, Frame = 1 };

// A longer frame from the peer is refused rather than allocated.
inline constexpr std::uint32_t kMaxFrameLength = 64 * 1024;

std::array<char, 8> encode_header(Opcode opcode, std::uint32_t length);
struct FrameHeader {
  std::uint32_t opcode;
  std::uint32_t length;
};
FrameHeader decode_header(const std::array<char, 8>& bytes);

// Reads one frame the peer sent and checks it: a payload longer than
// kMaxFrameLength is refused before it is read, and it must be UTF-8 JSON.
using ReadExact = std::function<Status(char* out, std::size_t size)>;
Status read_reply(const ReadExact& read_exact);

// Compact JSON, keys sorted, non-ASCII written as UTF-8.
std::string compact(const json& value);
std::string handshake_payload(std::string_view app_id);
std::string set_activity_payload(const Activity& activity, std::uint32_t pid, std::string_view nonce);
// A random version-4 UUID, lower-case, 36 characters.
std::string new_nonce();

class IpcClient {
 public:
  explicit IpcClient(std::string app_id) : app_id_(std::move(app_id)) {}

  // Opens the pipe and performs the handshake. Once opened, the pipe stays
  // open even when the handshake fails; it is never reopened.
  Status connect();
  // One SET_ACTIVITY frame; the peer's replies are read and dropped.
  Status set_activity(const Activity& activity);

  bool has_pipe() const { return pipe_.has_value(); }

 private:
  Status write_frame(Opcode opcode, const std::string& payload, platform::Deadline deadline, bool discard_incoming);

  std::string app_id_;
  std::optional<platform::DiscordPipe> pipe_;
};

}  // namespace vt::discord
