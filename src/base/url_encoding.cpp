/*
 * Encodes and decodes URL text byte by byte. Form values and single URL parts share encode() and
 * differ in the characters kept and in how a space is written, while whole addresses go through
 * the header's percent_encode_if() with a list of bytes to replace. percent_decode() reverses
 * either form, depending on its flag.
 */
#include "base/url_encoding.h"

namespace vt::http {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string encode(std::string_view value, std::string_view keep, bool space_as_plus) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Unsigned, so that a byte from 0x80 up gives a table index of 8 to 15 and not a negative one.
  for (unsigned char c : value) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || keep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ' && space_as_plus) {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view value, bool plus_as_space) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (plus_as_space && c == '+') {
      out.push_back(' ');
      continue;
    }
    // Both digits must lie inside the value: "%4" at the end is copied as it stands. "%2F" gives 2
    // * 16 + 15 = 47, a slash.
    if (c == '%' && i + 2 < value.size()) {
      int hi = hex_value(value[i + 1]), lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string form_encode(std::string_view value) { return encode(value, "*-._", true); }

std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    // A pair adds at least its "=", so an empty string here means the first pair.
    if (!out.empty()) out += '&';
    out += form_encode(k);
    out += '=';
    out += form_encode(v);
  }
  return out;
}

std::string percent_encode(std::string_view value) { return encode(value, "-._~", false); }

std::string well_formed_url(std::string_view url) {
  // '%' is not listed, so an existing "%20" is not encoded a second time.
  constexpr std::string_view forbidden = " \"<>\\^`{|}";
  return percent_encode_if(url, [&](unsigned char c) {
    return c < 0x20 || c >= 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

}  // namespace vt::http
