#pragma once
// An OS error as error texts show it: "<reason> (os error N)".
#include <cstring>
#include <string>
#include <system_error>

namespace vt {

inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

inline std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace vt
