// The Discord peer's reply frame over any bytes, read the way the pipe
// hands them out: a read past the end fails as a closed pipe does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/discord_ipc_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  (void)vt::discord::read_reply([&](char* out, std::size_t want) -> vt::Status {
    if (want > size - at) return vt::err("closed");
    if (want > 0) std::memcpy(out, data + at, want);
    at += want;
    return {};
  });
  return 0;
}
