/*
 * Checks that manifest text becomes a list of version entries, with keys outside the records
 * ignored.
 */
#include "game/records/version_manifest.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(VersionManifest, ReadsEntriesAndIgnoresOtherKeys) {
  auto m = parse_version_manifest(
      R"({"latest":{"release":"1.21"},"versions":[{"id":"1.21","type":"release","url":"http://x/1.21.json","time":"t"}]})");
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->versions.size(), 1u);
  EXPECT_EQ(m->versions[0].url, "http://x/1.21.json");
  // An empty list is a valid manifest, but an entry holding just an id fails the whole parse.
  EXPECT_TRUE(parse_version_manifest(R"({"versions":[]})").ok());
  EXPECT_FALSE(parse_version_manifest(R"({"versions":[{"id":"1.21"}]})").ok());
  EXPECT_FALSE(parse_version_manifest(R"({"versions":[{"id":"a","url":"u","url":"v"}]})").ok());
}

}  // namespace
}  // namespace vt
