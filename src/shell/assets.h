#pragma once
// Serving the embedded page: which entry answers a request path, its
// decompressed bytes and its content type.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/asset_table.h"

namespace vt::shell {

// Exact lookup in a table sorted by path; null when absent.
const Asset* find_asset(std::span<const Asset> table, std::string_view key);

// The key that answers `request_path` (the path part of the URL, still
// percent-encoded): the path itself, then path + ".html", path +
// "/index.html", and finally "/index.html".
std::string resolve_asset_key(std::string_view request_path, const std::function<bool(std::string_view)>& has_key);

// Percent-decoding; invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode(std::string_view text);

Result<std::string> brotli_decompress(std::span<const unsigned char> packed);

// By file signature first, then by the key's extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

struct ServedAsset {
  std::string key;
  std::string content_type;
  std::string body;
};

Result<ServedAsset> serve_asset(std::span<const Asset> table, std::string_view request_path);

}  // namespace vt::shell
