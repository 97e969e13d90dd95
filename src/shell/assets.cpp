/*
 * Answers a page request from the files built into the program. serve_asset settles which table
 * key a request path means, looks the entry up, unpacks it and names its content type from the
 * unpacked bytes or, failing that, the key. Nothing is kept between requests, so each one unpacks
 * its file again. A path that matches no entry is answered with the start page, so a request fails
 * only when that page is missing too or the data does not unpack.
 */
#include "shell/assets.h"

#include "base/http_client.h"
#include "base/url_encoding.h"
#include "base/utf8.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace vt::shell {

// The binary search relies on the table being sorted by path. lower_bound stops at the first path
// not less than the key, which may be a mere neighbour, hence the equality test.
const Asset* find_asset(std::span<const Asset> table, std::string_view key) {
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const Asset& a, std::string_view k) { return a.path < k; });
  if (it == table.end() || it->path != key) return nullptr;
  return &*it;
}

namespace {

// Replaces every ill-formed UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(const std::string& in) {
  static const std::string kReplacement = "\xEF\xBF\xBD";
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    if (auto ch = decode_utf8(in, i)) {
      out.append(in, i, ch->length);
      i += ch->length;
    } else {
      out += kReplacement;  // one for each byte no character starts at
      ++i;
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a suffix longer than
  // the text.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// The repair has to follow the decoding: "%FF" is plain ASCII until it is decoded into a byte that
// is not UTF-8.
std::string percent_decode(std::string_view text) { return to_valid_utf8(http::percent_decode(text)); }

// For "/about/" the keys tried are "/about", "/about.html" and "/about/index.html", in that order,
// before the start page.
std::string resolve_asset_key(std::string_view request_path, const std::function<bool(std::string_view)>& has_key) {
  std::string_view raw = request_path;
  // Only one slash goes, and before decoding, so an escaped "%2F" at the end stays. "/" becomes
  // empty and so means the start page.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty())
    path = "index.html";
  else
    path.erase(0, 1);
  // Done after decoding, so that "%5C" is turned into a slash as well.
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string key = "/" + path;
  if (has_key(key)) return key;
  for (const std::string& candidate : {key + ".html", key + "/index.html"})
    if (has_key(candidate)) return candidate;
  // Returned without asking has_key, which is why serve_asset must still check its own lookup.
  return "/index.html";
}

Result<std::string> brotli_decompress(std::span<const unsigned char> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return err("cannot start the Brotli decoder");
  std::string out;
  out.reserve(packed.size());
  std::array<uint8_t, 4096> buffer;
  std::size_t avail_in = 0;
  const uint8_t* next_in = packed.data();
  std::size_t offset = 0;
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // New input is handed over only once the last piece is used up and the decoder asks for more;
    // when it wants output room instead, the loop just comes round with an emptied buffer. 10000
    // packed bytes go in as 4096, 4096 and 1808.
    if (avail_in == 0 && r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      // Data that is cut short, or empty, ends here with `r` still asking for input, which the
      // check after the loop reports as an error.
      if (offset >= packed.size()) break;
      avail_in = std::min<std::size_t>(4096, packed.size() - offset);
      next_in = packed.data() + offset;
      offset += avail_in;
    }
    std::size_t avail_out = buffer.size();
    uint8_t* next_out = buffer.data();
    r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Appended before the result is looked at, since the last piece can arrive together with
    // success.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS || r == BROTLI_DECODER_RESULT_ERROR) break;
  }
  BrotliDecoderDestroyInstance(state);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return err("embedded file is not valid Brotli data");
  return out;
}

// The bytes outrank the name: PNG data under a key ending in ".jpg" is served as image/png.
std::string content_type_for(std::string_view key, std::string_view bytes) {
  struct Signature {
    std::string_view magic;
    std::string_view type;
  };
  // The wasm mark begins with a NUL, so its length is spelt out; as a plain literal it would be
  // empty and match every file that reached it.
  static constexpr Signature kSignatures[] = {
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"wOF2", "font/woff2"},
      {"wOFF", "font/woff"},
      {"%PDF-", "application/pdf"},
      {std::string_view("\0asm", 4), "application/wasm"},
  };
  for (const auto& s : kSignatures)
    if (bytes.substr(0, s.magic.size()) == s.magic) return std::string(s.type);
  // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped. The length test also keeps
  // substr from throwing on short data.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "image/webp";

  struct Extension {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr Extension kExtensions[] = {
      {".html", "text/html"},        {".htm", "text/html"},         {".css", "text/css"},
      {".js", "text/javascript"},    {".mjs", "text/javascript"},   {".svg", "image/svg+xml"},
      {".json", "application/json"}, {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".webp", "image/webp"},       {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},        {".ttf", "font/ttf"},
      {".txt", "text/plain"},        {".wasm", "application/wasm"}, {".map", "application/json"},
  };
  for (const auto& e : kExtensions)
    if (ends_with(key, e.ext)) return std::string(e.type);
  return "application/octet-stream";
}

Result<ServedAsset> serve_asset(std::span<const Asset> table, std::string_view request_path) {
  std::string key =
      resolve_asset_key(request_path, [&](std::string_view k) { return find_asset(table, k) != nullptr; });
  const Asset* asset = find_asset(table, key);
  if (!asset) return err("the page has no " + key);
  VT_TRY_ASSIGN(body, brotli_decompress(asset->brotli));
  // Braces evaluate from left to right, so the type is read from `body` before it is moved away.
  ServedAsset out{key, content_type_for(key, body), std::move(body)};
  return out;
}

}  // namespace vt::shell
