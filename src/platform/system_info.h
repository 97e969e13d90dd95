#pragma once
#include <cstdint>

namespace vt::platform {

// Total physical memory in bytes (0 when it cannot be read).
std::uint64_t total_memory_bytes();

}  // namespace vt::platform
