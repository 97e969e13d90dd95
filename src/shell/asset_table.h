#pragma once
// The page's files, built into the program: request path ("/index.html")
// to the file's Brotli-compressed bytes. Generated at build time, sorted by
// path, so a lookup needs no set-up at start.
#include <span>
#include <string_view>

namespace vt::shell {

struct Asset {
  std::string_view path;
  std::span<const unsigned char> brotli;
};

// Every entry, sorted by path.
std::span<const Asset> asset_table();

// "'sha256-BASE64'" of each page script (for a content-security policy;
// none is set, so nothing applies them).
std::span<const std::string_view> script_hashes();

}  // namespace vt::shell
