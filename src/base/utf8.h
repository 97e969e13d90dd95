#pragma once
// UTF-8 checks and Unicode white-space trimming for text that comes from
// outside (a game log, a peer's reply).
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vt {

// One character: its code point and the bytes it takes.
struct Utf8Char {
  char32_t code;
  std::size_t length;
};

// The character that starts at byte `at`; none when `at` is past the end or
// the bytes there are not UTF-8 (a continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short).
std::optional<Utf8Char> decode_utf8(std::string_view bytes, std::size_t at);

bool is_valid_utf8(std::string_view bytes);

// Offset of the first byte that breaks UTF-8, or npos when all is valid.
std::size_t first_invalid_utf8(std::string_view bytes);

// Cuts white space in the Unicode sense (ASCII blanks and controls 9-13,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) from both ends. Expects valid UTF-8.
std::string_view trim_unicode_space(std::string_view text);

// The pieces between runs of Unicode white space (the set above); empty
// pieces dropped. Bytes that are not UTF-8 count as non-space.
std::vector<std::string_view> split_unicode_space(std::string_view text);

// The longest prefix of `bytes` that does not end inside a character.
std::size_t complete_utf8_prefix(std::string_view bytes);

}  // namespace vt
