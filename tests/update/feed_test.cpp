/*
 * Checks the update feed from request to decision: filling the endpoint template, parsing and
 * ordering versions, and reading the returned document into a download. The tests share no mutable
 * state and can run in any order. Most are tables whose rows carry an input and its expected
 * outcome, with the row's text streamed into the failure message. Results are tested with ok()
 * before they are dereferenced.
 */
#include <gtest/gtest.h>

#include "update/feed.h"
#include "update/semver.h"

namespace vt::update {
namespace {

TEST(Feed, EndpointCarriesVersionTargetAndArchInOrder) {
  const std::string templ =
      "https://api.example/api/update?version={{current_version}}&target={{target}}&arch={{arch}}";
  // A default Target supplies windows and x86_64 here, and nsis as the bundle type below.
  EXPECT_EQ(fill_endpoint(templ, "0.1.8", Target{}),
            "https://api.example/api/update?version=0.1.8&target=windows&arch=x86_64");
  // Placeholders are also recognised when their braces arrive percent-encoded, in the path as well
  // as the query. The plus sign must become %2B, since many servers decode a bare plus in a query
  // as a space.
  EXPECT_EQ(fill_endpoint("x/%7B%7Btarget%7D%7D/{{bundle_type}}?v=%7B%7Bcurrent_version%7D%7D", "1.0.0+b", Target{}),
            "x/windows/nsis?v=1.0.0%2Bb");
  // Encoding works byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9 and the control byte 01
  // keeps its leading zero as %01, while letters, digits, dots and hyphens pass through.
  EXPECT_EQ(encode_version("1.0.0-r\xC3\xA9\x01+x"), "1.0.0-r%C3%A9%01%2Bx");
}

TEST(Feed, VersionOrderDecidesWhetherAnUpdateIsDue) {
  const struct {
    const char* offered;
    bool newer_than_running;
  } cases[] = {
      {"0.1.9", true},
      {"0.2.0", true},
      {"1.0.0", true},
      {"0.1.10", true},
      {"0.1.8", false},
      {"0.1.7", false},
      {"0.1.8-rc.1", false},
      {"0.1.9-rc.1", true},
      // A build of the running version is that version.
      {"0.1.8+build.7", false},
      {"0.1.9+build.1", true},
  };
  auto running = parse_semver("0.1.8");
  ASSERT_TRUE(running.ok());
  for (const auto& c : cases) {
    auto v = parse_semver(c.offered);
    ASSERT_TRUE(v.ok()) << c.offered << ": " << v.error();
    // Only a strictly positive result makes an update due. 0.1.10 beats 0.1.8 because 10 and 8
    // compare as numbers, whereas 0.1.8+build.7 compares equal and so offers nothing.
    EXPECT_EQ(compare_precedence(*v, *running) > 0, c.newer_than_running) << c.offered;
  }
}

TEST(Feed, PreReleasesOrderByTheirIdentifiers) {
  // Neighbours differ by one rule each: alpha.1 has an extra identifier, so it follows alpha; a
  // number sorts below a word; 2 precedes 11 numerically; and the plain release comes last. Keep
  // the list sorted when adding entries.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  // Stopping one short keeps i + 1 in range, so eight versions give seven adjacent comparisons.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_semver(ascending[i]), b = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_LT(compare_precedence(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
  }
}

TEST(Feed, MalformedVersionsAreRefused) {
  // Parsing neither trims nor repairs: a leading space, a missing or fourth number, a leading
  // zero, an empty identifier and a non-ASCII letter each cause refusal.
  for (const char* bad :
       {"", "0.1", "0.1.8.1", "01.1.8", "0.1.x", "0.1.8-", "0.1.8-01", "0.1.8+", "0.1.8-a..b", " 0.1.8", "0.1.8-é"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

// Holds members without surrounding braces, so a row can splice it in last, after its own trailing
// comma.
const std::string kDownload = R"("url": "https://cdn.example/setup.zip", "signature": "c2ln")";

TEST(Feed, DocumentsAreReadStrictly) {
  const struct {
    const char* name;
    std::string body;
    const char* url;  // null: the read fails
    // Rows that succeed rely on this default, so vv0.1.9 must come out as 0.1.9, and a version
    // given under name must land in the same field.
    const char* version = "0.1.9";
  } cases[] = {
      {"top-level download", R"({"version": "0.1.9", )" + kDownload + "}", "https://cdn.example/setup.zip"},
      {"leading v characters dropped", R"({"version": "vv0.1.9", )" + kDownload + "}",
       "https://cdn.example/setup.zip"},
      {"name in place of version", R"({"name": "0.1.9", )" + kDownload + "}", "https://cdn.example/setup.zip"},
      {"unknown keys ignored", R"({"version": "0.1.9", "extra": [1, {"a": 2}], )" + kDownload + "}",
       "https://cdn.example/setup.zip"},
      {"the three-part platform key first",
       R"({"version": "0.1.9", "platforms": {"windows-x86_64": {"url": "https://a/2", "signature": "s"},
           "windows-x86_64-nsis": {"url": "https://a/3", "signature": "s"}}})",
       "https://a/3"},
      {"then the two-part key",
       R"({"version": "0.1.9", "platforms": {"windows-x86_64": {"url": "https://a/2", "signature": "s"}}})",
       "https://a/2"},
      {"another system only",
       R"({"version": "0.1.7", "platforms": {"linux-x86_64": {"url": "https://a/l", "signature": "s"}}})", nullptr},
      {"a key given twice", R"({"version": "0.1.9", "version": "0.2.0", )" + kDownload + "}", nullptr},
      {"a key given twice inside a platform",
       R"({"version": "0.1.9", "platforms": {"windows-x86_64": {"url": "https://a/2", "url": "https://a/3", "signature": "s"}}})",
       nullptr},
      {"both version and name", R"({"version": "0.1.9", "name": "0.1.9", )" + kDownload + "}", nullptr},
      {"no version", "{" + kDownload + "}", nullptr},
      {"version not text", R"({"version": 19, )" + kDownload + "}", nullptr},
      {"no signature without platforms", R"({"version": "0.1.9", "url": "https://a/1"})", nullptr},
      {"platform entry without signature",
       R"({"version": "0.1.9", "platforms": {"windows-x86_64": {"url": "https://a/2"}}})", nullptr},
      {"relative url", R"({"version": "0.1.9", "url": "/setup.zip", "signature": "s"})", nullptr},
      {"valid date", R"({"version": "0.1.9", "pub_date": "2026-02-28T23:59:60.5+01:00", )" + kDownload + "}",
       "https://cdn.example/setup.zip"},
      {"date without zone", R"({"version": "0.1.9", "pub_date": "2026-12-01T10:00:00", )" + kDownload + "}", nullptr},
      {"no such day", R"({"version": "0.1.9", "pub_date": "2025-02-29T10:00:00Z", )" + kDownload + "}", nullptr},
      {"a leap day", R"({"version": "0.1.9", "pub_date": "2028-02-29T10:00:00Z", )" + kDownload + "}",
       "https://cdn.example/setup.zip"},
      {"a leap day every 400 years", R"({"version": "0.1.9", "pub_date": "2000-02-29T10:00:00Z", )" + kDownload + "}",
       "https://cdn.example/setup.zip"},
      {"no leap day in a century year",
       R"({"version": "0.1.9", "pub_date": "2100-02-29T10:00:00Z", )" + kDownload + "}", nullptr},
      {"notes not text", R"({"version": "0.1.9", "notes": null, )" + kDownload + "}", nullptr},
      {"not an object", "[]", nullptr},
      {"empty body", "", nullptr},
      {"cut short", R"({"version": "0.1.9",)", nullptr},
  };
  for (const auto& c : cases) {
    auto r = read_feed_document(c.body, Target{});
    // A refused document has no value to inspect, so the row ends here.
    if (!c.url) {
      EXPECT_FALSE(r.ok()) << c.name;
      continue;
    }
    // A fatal assertion leaves the whole test, which protects the dereferences below but also
    // skips the remaining rows.
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(r->url, c.url) << c.name;
    EXPECT_EQ(r->version_text, c.version) << c.name;
  }
}

TEST(Feed, KeepsNotesDateAndTheWholeDocument) {
  auto r =
      read_feed_document(R"({"version": "0.1.9", "notes": "Mejoras", "pub_date": "2026-12-01T10:00:00Z", "x": 1, )" +
                             kDownload + "}",
                         Target{});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->notes, "Mejoras");
  EXPECT_EQ(r->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(r->signature, "c2ln");
  // The fallback 0 differs from the stored 1, so this passes only if the unknown key survived in
  // the kept document.
  EXPECT_EQ(r->document.value("x", 0), 1);
}

}  // namespace
}  // namespace vt::update
