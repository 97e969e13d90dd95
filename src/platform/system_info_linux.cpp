/*
 * Asks the kernel for the machine's total memory.
 */
#include <sys/sysinfo.h>

#include "platform/system_info.h"

namespace vt::platform {

std::uint64_t total_memory_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes; widening it first keeps the product in 64 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace vt::platform
