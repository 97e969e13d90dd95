#pragma once
// URL encoding: values put into a query, a path segment or a form body,
// whole addresses taken from outside, and decoding.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::http {

// Percent-encoding by a rule of the caller's: each byte for which
// `should_encode` holds becomes %XX (upper case), every other byte stays.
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

// application/x-www-form-urlencoded: letters, digits, '*', '-', '.', '_'
// kept, space as '+', every other byte as %XX (upper case).
std::string form_encode(std::string_view value);
std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs);

// Percent-encoding that keeps letters, digits, '-', '.', '_', '~': for one
// value put into a query or a path segment.
std::string percent_encode(std::string_view value);

// A whole address taken from outside, made sendable: space, controls,
// non-ASCII bytes and " < > \ ^ ` { | } percent-encoded; everything else,
// "%XX" sequences included, kept. Every request's address goes through it.
std::string well_formed_url(std::string_view url);

// %XX becomes its byte (a broken escape stays as it is); with
// `plus_as_space`, '+' becomes a space (form decoding).
std::string percent_decode(std::string_view value, bool plus_as_space = false);

}  // namespace vt::http
