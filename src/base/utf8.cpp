/*
 * Decodes UTF-8 one character at a time and builds validation, trimming and splitting on that one
 * decoder. The trimming and splitting results are views into the caller's text, so that text must
 * outlive them. complete_utf8_prefix() looks at lead bytes alone, which lets a reader of chunks
 * hold back a character whose end has not arrived.
 */
#include "base/utf8.h"

namespace vt {

std::optional<Utf8Char> decode_utf8(std::string_view s, std::size_t at) {
  if (at >= s.size()) return std::nullopt;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(at);
  if (c < 0x80) return Utf8Char{c, 1};
  std::size_t len;
  char32_t cp, min;
  // The lead byte's high bits give the length, and its low bits start the code point. E2 82 AC
  // starts with 2, becomes 0x82, then 0x20AC. min is the smallest value that needs this length, so
  // C0 80, which yields 0, is refused.
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // at is below the size here, so the subtraction cannot wrap.
  if (len > s.size() - at) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(at + k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b(at + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Utf8Char{cp, len};
}

namespace {

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto ch = decode_utf8(bytes, i);
    if (!ch) return i;
    i += ch->length;
  }
  return std::string_view::npos;
}

bool is_valid_utf8(std::string_view bytes) { return first_invalid_utf8(bytes) == std::string_view::npos; }

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto ch = decode_utf8(text, begin);
    if (!ch || !is_space(ch->code)) break;
    begin += ch->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto ch = decode_utf8(text, start);
    // The decoded length must reach exactly to end. Otherwise stray continuation bytes follow the
    // character, and trimming stops there.
    if (!ch || ch->length != end - start || !is_space(ch->code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    auto ch = decode_utf8(text, i);
    if (ch && is_space(ch->code)) {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      i += ch->length;
      start = i;
    } else {
      // A byte that does not decode is stepped over alone, so a space right after it is still
      // found.
      i += ch ? ch->length : 1;
    }
  }
  if (i > start) pieces.push_back(text.substr(start, i - start));
  return pieces;
}

std::size_t complete_utf8_prefix(std::string_view bytes) {
  // A character is at most 4 bytes: only the last 3 can be an unfinished one.
  std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned char c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
    std::size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // For 'a' E2 82 the lead byte is found at back = 2 but needs 3 bytes, so the prefix is 1 byte
    // long. An invalid lead byte counts as 1 and is kept.
    return need > back ? n - back : n;
  }
  return n;
}

}  // namespace vt
