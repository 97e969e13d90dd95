#include "base/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// Known answers (FIPS 180 examples and the lengths around the padding's edges).
TEST(Sha1, KnownAnswers) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'x'), "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
      {std::string(56, 'x'), "901305367c259952f4e7af8323f480d59f81335b"},
      {std::string(63, 'x'), "0ddc4e0cccd9a12850deb5abb0853a4425559fec"},
      {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
      {std::string(65, 'x'), "78c741ddc482e4cdf8c474a0876347a0905b6233"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [data, hex] : cases) EXPECT_EQ(sha1_hex(data), hex) << data.size();
}

// A file is hashed piece by piece as it is read: any split gives the same digest.
TEST(Sha1, PiecesGiveTheDigestOfTheWhole) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  for (std::size_t step : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Sha1 s;
    for (std::size_t at = 0; at < data.size(); at += step) s.update(std::string_view(data).substr(at, step));
    EXPECT_EQ(hex_digest(s.finish()), sha1_hex(data)) << step;
  }
  EXPECT_EQ(sha1_hex(data), "38f3aa587f4aa04965a359f9151092759b3a4c2a");
}

}  // namespace
}  // namespace vt
