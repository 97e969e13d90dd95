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

}  // namespace
}  // namespace vt
