#include "base/json.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::string nested(std::size_t levels, const std::string& open = "[", const std::string& close = "]") {
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) out += open;
  out += "0";
  for (std::size_t i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(JsonParse, NestingBeyondTheLimitFailsInBothReaders) {
  const std::size_t limit = kMaxJsonDepth;
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"arrays at the limit", nested(limit), true},
      {"arrays one deeper", nested(limit + 1), false},
      {"objects at the limit", nested(limit, "{\"a\":", "}"), true},
      {"objects one deeper", nested(limit + 1, "{\"a\":", "}"), false},
      {"mixed, one deeper", "{\"k\":" + nested(limit) + "}", false},
      // Unclosed: the limit fails it before the missing ends are found.
      {"a million opening brackets", std::string(1000000, '['), false},
  };
  for (const auto& c : cases) {
    for (bool strict : {false, true}) {
      auto r = strict ? parse_json_strict(c.text) : parse_json(c.text);
      EXPECT_EQ(r.ok(), c.ok) << c.name << (strict ? " (strict)" : "");
      if (!c.ok && !r.ok()) {
        EXPECT_EQ(r.error(), "JSON nested deeper than 512 levels") << c.name;
      }
    }
  }
}

TEST(JsonParse, StrictReaderRefusesARepeatedKeyOnlyWithinOneObject) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"a":{"b":1},"a":2})", false},  // the inner object ended; the outer one still has "a"
      {R"({"a":{"b":1},"b":2})", true},   // "b" of the inner object is not the outer one's
      {R"({"a":{"b":1,"b":2}})", false},
      {R"([{"a":1},{"a":2}])", true},
      {R"({"a":[{"a":1}],"b":{"a":{"a":3}}})", true},
  };
  for (const auto& c : cases) {
    auto r = parse_json_strict(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    if (!c.ok && !r.ok()) {
      EXPECT_EQ(r.error().rfind("duplicate field `", 0), 0u) << r.error();
    }
    EXPECT_TRUE(parse_json(c.text).ok()) << c.text << ": the lenient reader keeps the last value";
  }
}

// A shape names where a repeat counts: only the keys a record reads, in
// values found by key, by position (a record given as an array) or as list
// elements.
TEST(JsonParse, ShapedStrictReaderCountsOnlyTheKeysTheShapeNames) {
  const KeyShape inner = KeyShape::record({"id"});
  const KeyShape list{KeyShape::List, {}, &inner};
  const KeyShape root{KeyShape::Record, {{"one", &inner}, {"many", &list}}, nullptr};
  struct Case {
    const char* text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {R"({"one":{"id":1},"one":{"id":2}})", "duplicate field `one`"},
      {R"({"one":{"id":1,"id":2}})", "duplicate field `id`"},
      {R"({"one":{"id":1,"x":1,"x":2}})", nullptr},           // a key the record does not read
      {R"({"other":{"id":1,"id":2},"x":1,"x":2})", nullptr},  // under such a key: anything
      {R"({"many":[{"id":1},{"id":2,"id":3}]})", "duplicate field `id`"},
      {R"({"many":{"id":1,"id":2}})", nullptr},          // a list shape holds no keys itself
      {R"([{"id":1,"id":2}])", "duplicate field `id`"},  // first value in array form: "one"
      {R"([{"id":1},[{"id":2,"id":3}]])", "duplicate field `id`"},
      {R"([{"id":1},[],{"id":2,"id":3}])", nullptr},                   // past the named fields
      {R"([1,{"id":1,"id":2}])", nullptr},                             // second place is "many", no record
      {R"({"one":{"id":1,"id":2},"one":3})", "duplicate field `id`"},  // the first repeat is named
  };
  for (const auto& c : cases) {
    auto r = parse_json_strict(c.text, root);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.text << ": " << r.error();
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error(), c.error) << c.text;
    }
  }
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"a":2})", KeyShape::none()).ok());
}

}  // namespace
}  // namespace vt
