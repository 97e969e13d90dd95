#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/utf8.h"

namespace vt {
namespace {

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TEST(DecodeUtf8, TakesOnlyWellFormedCharacters) {
  struct Case {
    std::string bytes;
    std::size_t at;
    char32_t code;
    std::size_t length;  // 0: refused
  } cases[] = {
      {"A", 0, U'A', 1},
      {"\x7F", 0, 0x7F, 1},
      {"\xC2\x80", 0, 0x80, 2},        // smallest two-byte value
      {"a\xC3\xA9", 1, 0xE9, 2},       // read at an offset
      {"\xE0\xA0\x80", 0, 0x800, 3},   // smallest three-byte value
      {"\xED\x9F\xBF", 0, 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0, 0xE000, 3},  // just above them
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0, 0x10000, 4},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},  // the last code point
      // Overlong forms.
      {"\xC0\xAF", 0, 0, 0},
      {"\xC1\xBF", 0, 0, 0},
      {"\xE0\x9F\xBF", 0, 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0, 0},
      // Surrogates.
      {"\xED\xA0\x80", 0, 0, 0},
      {"\xED\xBF\xBF", 0, 0, 0},
      // Past U+10FFFF, and lead bytes no character starts with.
      {"\xF4\x90\x80\x80", 0, 0, 0},
      {"\xF5\x80\x80\x80", 0, 0, 0},
      {"\xF8\x88\x80\x80\x80", 0, 0, 0},
      {"\xFF", 0, 0, 0},
      // Cut short by the end, or by a byte that does not continue.
      {"\xC3", 0, 0, 0},
      {"\xE2\x82", 0, 0, 0},
      {"\xF0\x9F\x98", 0, 0, 0},
      {"\xC3\x41", 0, 0, 0},
      {"\xE2\x28\xA1", 0, 0, 0},
      {"\xF0\x9F\x98\xC3\xA9", 0, 0, 0},
      // A continuation byte on its own, also inside a valid character.
      {"\x80", 0, 0, 0},
      {"\xC3\xA9", 1, 0, 0},
      // Past the end.
      {"A", 1, 0, 0},
  };
  for (const auto& c : cases) {
    auto ch = decode_utf8(c.bytes, c.at);
    SCOPED_TRACE(hex_bytes(c.bytes) + "at " + std::to_string(c.at));
    if (c.length == 0) {
      EXPECT_FALSE(ch.has_value());
      continue;
    }
    ASSERT_TRUE(ch.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(ch->code), static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(ch->length, c.length);
  }
}

}  // namespace
}  // namespace vt
