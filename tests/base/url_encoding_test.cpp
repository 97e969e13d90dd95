/*
 * Checks two ways of escaping text for the web. `well_formed_url` takes a whole address and leaves
 * its delimiters alone, while `form_encode` and `percent_encode` take one piece of data and escape
 * delimiters too.
 */
#include "base/url_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vt::http {
namespace {

TEST(Encoding, WholeAddressesKeepTheirShapeAndLoseOnlyWhatCannotStandInThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://cdn.example/data/AbC/versions/1.0/My Mod.jar",
       "https://cdn.example/data/AbC/versions/1.0/My%20Mod.jar"},
      {"https://h/a%20b/c?x=1&y=2#frag", "https://h/a%20b/c?x=1&y=2#frag"},  // escapes and delimiters stay
      {"https://h/caf\xC3\xA9", "https://h/caf%C3%A9"},
      {"https://h/\"<>\\^`{|}", "https://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"https://h/a\tb\x7f", "https://h/a%09b%7F"},
      {"https://h/100%", "https://h/100%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(well_formed_url(in), out) << in;
}

TEST(Encoding, FormAndPercentEncodingKeepOnlyTheirSafeSets) {
  // A space becomes "+" here, so a real "+" must become %2B to stay distinct. The two encoders
  // also differ on "*" and "~": each keeps the one the other escapes.
  EXPECT_EQ(form_encode("a b*-._~&=+/ñ"), "a+b*-._%7E%26%3D%2B%2F%C3%B1");
  EXPECT_EQ(percent_encode("a b*-._~&=+/ñ"), "a%20b%2A-._~%26%3D%2B%2F%C3%B1");
  EXPECT_EQ(form_body({{"grant_type", "refresh_token"}, {"scope", "a b"}}), "grant_type=refresh_token&scope=a+b");
}

TEST(Encoding, PercentEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(percent_encode("a b+c/*:?&="), "a%20b%2Bc%2F%2A%3A%3F%26%3D");
  // Escaping goes byte by byte: the two UTF-8 bytes of one letter give two escapes.
  EXPECT_EQ(percent_encode("\xc3\xb1\x01"), "%C3%B1%01");
}

}  // namespace
}  // namespace vt::http
