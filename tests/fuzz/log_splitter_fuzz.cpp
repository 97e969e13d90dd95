// The log splitter over any bytes, fed in pieces the input chooses. Every
// line handed out is valid UTF-8, trimmed, non-empty and holds no line
// feed; and for valid UTF-8 the pieces never change the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "session/log_follower.h"

namespace {

void check_line(const std::string& line) {
  if (line.empty() || !vt::is_valid_utf8(line) || vt::trim_unicode_space(line).size() != line.size() ||
      line.find('\n') != std::string::npos)
    std::abort();
}

std::vector<std::string> split(std::string_view text, std::size_t piece) {
  vt::LogLineSplitter splitter;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size(); at += piece)
    for (auto& line : splitter.feed(text.substr(at, piece))) lines.push_back(std::move(line));
  if (auto rest = splitter.finish(); !rest.empty()) lines.push_back(std::move(rest));
  for (const auto& line : lines) check_line(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto in_pieces = split(text, piece);
  auto whole = split(text, text.size() + 1);
  if (vt::is_valid_utf8(text) && in_pieces != whole) std::abort();
  return 0;
}
