/*
 * Checks how a request path becomes served bytes: the path is decoded and resolved to a table key,
 * the entry is decompressed, and a content type is chosen. The key rules run against a small fixed
 * set of names, while the later tests walk the embedded table itself. The last test recomputes the
 * script hashes from the served bodies, so the listed hashes and the table must change together.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

#include "display.h"
#include "shell/asset_table.h"
#include "shell/assets.h"

namespace vt::shell {
namespace {

const std::set<std::string> kKeys = {"/index.html", "/logo.png",         "/assets/app.js",
                                     "/docs.html",  "/guide/index.html", "/a b.txt"};

// The rules take the lookup as a callback, so they run here without the embedded table. The key is
// copied to a std::string because this set can't search by string_view.
std::string resolve(std::string_view path) {
  return resolve_asset_key(path, [](std::string_view k) { return kKeys.count(std::string(k)) > 0; });
}

// A path that matches nothing still gets the start page, so a request for an absent script such as
// "/missing.js" resolves to the HTML page and not to an error.
TEST(AssetKey, RequestPathsFindTheirEntryOrTheStartPage) {
  struct Case {
    const char* request;
    const char* key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/settings", "/index.html"},  // a page route
      {"/snake/", "/index.html"},
      {"/logo.png", "/logo.png"},
      {"/logo.png/", "/logo.png"},      // one trailing slash dropped
      {"/a%20b.txt", "/a b.txt"},       // decoded before the lookup
      {"/docs", "/docs.html"},          // then path + ".html"
      {"/guide", "/guide/index.html"},  // then path + "/index.html"
      {"/assets\\app.js", "/assets/app.js"},
      {"/missing.js", "/index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.request), c.key) << c.request;
}

TEST(AssetKey, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode("%C3%B1"), "\xC3\xB1");
  // The expected literal is split because a "b" straight after \xBD would be read as another hex
  // digit.
  EXPECT_EQ(percent_decode("a%FFb"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");                                     // not an escape: kept
  // Each of the three bytes gets its own replacement character, not one for the whole sequence.
  EXPECT_EQ(percent_decode("%ED%A0%80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

// The PNG signature wins over the name, so "/image.bin" is an image. With neither a known
// signature nor a known extension the type falls back to application/octet-stream.
TEST(AssetContentType, SignatureFirstThenExtension) {
  struct Case {
    const char* key;
    std::string bytes;
    const char* type;
  } cases[] = {
      {"/x.png", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/image.bin", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-1.js", "export {}", "text/javascript"},
      {"/assets/index-1.css", "body{}", "text/css"},
      {"/assets/logo-1.svg", "<svg/>", "image/svg+xml"},
      {"/blob", "plain", "application/octet-stream"},
      {"/mod.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.key, c.bytes), c.type) << c.key;
}

TEST(AssetDecompress, RoundTripsAndRefusesGarbage) {
  std::string big(100000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
  test::TestAssets assets({{"/big", big}});
  auto out = brotli_decompress(assets.table()[0].brotli);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, big);

  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decompress(garbage).ok());
  // A cut-short stream is an error, not a short file.
  auto cut = assets.table()[0].brotli.first(assets.table()[0].brotli.size() / 2);
  EXPECT_FALSE(brotli_decompress(cut).ok());
}

TEST(EmbeddedTable, IsSortedHoldsTheStartPageAndEveryEntryDecompresses) {
  auto table = asset_table();
  ASSERT_FALSE(table.empty());
  // Strictly less, so two entries with the same path fail too.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  ASSERT_NE(find_asset(table, "/index.html"), nullptr);
  for (const auto& a : table) {
    EXPECT_EQ(a.path.substr(0, 1), "/");
    EXPECT_TRUE(brotli_decompress(a.brotli).ok()) << a.path;
  }
  auto served = serve_asset(table, "/no/such/route");
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->content_type, "text/html");
}

TEST(EmbeddedTable, ScriptHashesAreTheSha256OfTheServedScripts) {
  // sodium_init returns 1 when the library is already initialised, which is no failure.
  ASSERT_EQ(sodium_init() >= 0, true);
  std::set<std::string> expected;
  for (const auto& a : asset_table()) {
    // The prefix test comes first: it guarantees at least eight characters, so the subtraction in
    // the second test can't wrap around.
    if (a.path.rfind("/assets/", 0) != 0 || a.path.substr(a.path.size() - 3) != ".js") continue;
    auto served = serve_asset(asset_table(), a.path);
    ASSERT_TRUE(served.ok());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(served->body.data()), served->body.size());
    // A digest of 32 bytes makes 44 base64 characters, 45 with the terminator.
    char b64[64];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    expected.insert("'sha256-" + std::string(b64) + "'");
  }
  std::set<std::string> listed;
  for (auto h : script_hashes()) {
    // 53 is 8 for the opening quote and "sha256-", 44 for the base64 text and 1 for the closing
    // quote.
    EXPECT_EQ(h.size(), 53u);
    listed.insert(std::string(h));
  }
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace vt::shell
