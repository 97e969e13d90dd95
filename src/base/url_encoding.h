#pragma once
// Percent-encoding by a rule of the caller's: each byte for which
// `should_encode` holds becomes %XX (upper case), every other byte stays.
#include <string>
#include <string_view>

namespace vt::http {

template <typename Rule>
std::string percent_encode_if(std::string_view text, Rule should_encode) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (should_encode(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vt::http
