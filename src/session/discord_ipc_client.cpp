/*
 * Talks to Discord over its local pipe, sending each message as a header followed by compact JSON.
 * connect() opens the pipe, sends the handshake and waits for one reply, which read_reply()
 * checks. set_activity() needs only an open pipe and does not wait for an answer. The encoding,
 * payload and reply functions do not touch the pipe themselves; read_reply() gets its bytes
 * through the callback it is given.
 */
#include "session/discord_ipc_client.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "base/utf8.h"
#include "platform/process.h"

namespace vt::discord {
namespace {

constexpr auto kHandshakeTimeout = std::chrono::seconds(2);
constexpr auto kWriteTimeout = std::chrono::seconds(2);

// Shifting fixes the byte order whatever the host's own: 258 is written as 02 01 00 00.
void put_u32(char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const char* in) {
  std::uint32_t v = 0;
  // The step through unsigned char matters where char is signed: byte 0xFF would otherwise widen
  // to 0xFFFFFFFF and set the higher bytes too.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return v;
}

}  // namespace

std::array<char, 8> encode_header(Opcode opcode, std::uint32_t length) {
  std::array<char, 8> out{};
  put_u32(out.data(), static_cast<std::uint32_t>(opcode));
  put_u32(out.data() + 4, length);
  return out;
}

FrameHeader decode_header(const std::array<char, 8>& bytes) {
  return {get_u32(bytes.data()), get_u32(bytes.data() + 4)};
}

Status read_reply(const ReadExact& read_exact) {
  std::array<char, 8> raw{};
  VT_TRY(read_exact(raw.data(), raw.size()));
  FrameHeader header = decode_header(raw);
  if (header.length > kMaxFrameLength)
    return err("Discord IPC frame of " + std::to_string(header.length) + " bytes exceeds the limit of " +
               std::to_string(kMaxFrameLength));
  std::string payload(header.length, '\0');
  VT_TRY(read_exact(payload.data(), payload.size()));
  if (auto bad = first_invalid_utf8(payload); bad != std::string::npos)
    return err("invalid utf-8 sequence at byte " + std::to_string(bad));
  // The answer's opcode and content do not matter; it must only be JSON.
  VT_TRY(parse_json(payload));
  return {};
}

// With the replace handler, text that is not valid UTF-8 gets replacement characters; the default
// handler would throw.
std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string handshake_payload(std::string_view app_id) {
  return compact({{"client_id", std::string(app_id)}, {"v", 1}});
}

std::string set_activity_payload(const Activity& activity, std::uint32_t pid, std::string_view nonce) {
  json payload = {{"args", {{"activity", activity_json(activity)}, {"pid", pid}}},
                  {"cmd", "SET_ACTIVITY"},
                  {"nonce", std::string(nonce)}};
  return compact(payload);
}

std::string new_nonce() {
  // One generator per thread, so concurrent callers need no lock.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::uint64_t hi = gen(), lo = gen();
  // Clears four bits and sets them to 4, which makes the third group start with "4".
  hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b; a top byte of FF
  // becomes BF.
  lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
  // 32 digits, 4 hyphens and the terminating NUL.
  char buf[37];
  std::snprintf(buf, sizeof(buf), "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
  return buf;
}

// Both writes share one deadline, so it limits the whole frame and not each part. A failed header
// write ends the call before the payload.
Status IpcClient::write_frame(Opcode opcode, const std::string& payload, platform::Deadline deadline,
                              bool discard_incoming) {
  auto header = encode_header(opcode, static_cast<std::uint32_t>(payload.size()));
  VT_TRY(pipe_->write_all(std::string_view(header.data(), header.size()), deadline, discard_incoming));
  return pipe_->write_all(payload, deadline, discard_incoming);
}

Status IpcClient::connect() {
  VT_TRY_ASSIGN(pipe, platform::DiscordPipe::open());
  // Stored before the handshake because write_frame() and the reader below work on pipe_.
  pipe_.emplace(std::move(pipe));

  // One limit for the whole exchange: if the write takes 1.5 s, the reply has 0.5 s left.
  auto deadline = std::chrono::steady_clock::now() + kHandshakeTimeout;
  // Incoming bytes must not be discarded here, since the reply read next is the answer to this
  // frame.
  VT_TRY(write_frame(Opcode::Handshake, handshake_payload(app_id_), deadline, false));

  return read_reply([&](char* out, std::size_t size) { return pipe_->read_exact(out, size, deadline); });
}

Status IpcClient::set_activity(const Activity& activity) {
  if (!pipe_) return err("Couldn't retrieve the Discord IPC socket");
  // Discord answers every frame; drop those answers so they never fill the pipe.
  pipe_->discard_pending();
  auto payload = set_activity_payload(activity, platform::current_process_id(), new_nonce());
  return write_frame(Opcode::Frame, payload, std::chrono::steady_clock::now() + kWriteTimeout, true);
}

}  // namespace vt::discord
