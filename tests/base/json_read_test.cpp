/*
 * Checks how JSON text becomes typed results: the value readers, the lenient and strict parsers,
 * and the argument takers, which are handed a reader to apply to the value they find. Failures
 * come back as results and most tests compare their exact text, so rewording a message breaks
 * them. A reader's own message reappears behind the command prefix of an argument error.
 */
#include <gtest/gtest.h>

#include "base/args.h"
#include "base/json.h"
#include "base/json_read.h"

namespace vt {
namespace {

TEST(JsonRead, WrongTypesAreNamedAsTheReaderDoes) {
  struct Case {
    const char* doc;
    const char* expected;
  } cases[] = {
      {"5", "invalid type: integer `5`, expected a string"},
      {"-3", "invalid type: integer `-3`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"null", "invalid type: null, expected a string"},
      {"{}", "invalid type: map, expected a string"},
      {"[]", "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = read_string(json::parse(c.doc));
    // ASSERT leaves the test here, so error() is not asked of a result that succeeded.
    ASSERT_FALSE(r.ok()) << c.doc;
    EXPECT_EQ(r.error(), c.expected) << c.doc;
  }
  // This builds a JSON string holding mods; json::parse would reject the bare word.
  EXPECT_EQ(read_string_list(json("mods")).error(), "invalid type: string \"mods\", expected a sequence");
  EXPECT_EQ(read_string_list(json::parse(R"(["a", 1])")).error(), "invalid type: integer `1`, expected a string");
}

TEST(JsonRead, U32AcceptsOnlyWholeNumbersInRange) {
  EXPECT_EQ(read_u32(json::parse("0")).value(), 0u);
  EXPECT_EQ(read_u32(json::parse("4294967295")).value(), 4294967295u);
  // One past the largest u32 (2^32 - 1) is still an integer, so the value is blamed; 2.0 below is
  // whole but stored as floating point, so its type is.
  EXPECT_EQ(read_u32(json::parse("4294967296")).error(), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_u32(json::parse("-1")).error(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_u32(json::parse("2.0")).error(), "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(read_u32(json("8")).error(), "invalid type: string \"8\", expected u32");
}

TEST(JsonParse, DuplicateKeysFailOnlyTheStrictReader) {
  const char* doc = R"({"a":{"b":1,"b":2},"c":3})";
  EXPECT_TRUE(parse_json(doc).ok());
  auto strict = parse_json_strict(doc);
  ASSERT_FALSE(strict.ok());
  // The repeat sits one level down, and the error gives the bare key without its path.
  EXPECT_EQ(strict.error(), "duplicate field `b`");
  // The same key in sibling objects is not a duplicate.
  EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2}])").ok());
}

TEST(JsonParse, ErrorNeverQuotesTheInput) {
  // The string is never closed, so parsing fails while the token is being read, just where a
  // parser message could quote it.
  auto r = parse_json(R"({"access_token":"SECRET-abc)");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().find("SECRET"), std::string::npos) << r.error();
}

TEST(Args, TakesKeysByExactNameWithTheIntakeText) {
  json args = {{"name", "Ana"}, {"Count", 2}};
  EXPECT_EQ(take_arg(args, "greet", "name", read_string).value(), "Ana");
  // The object holds "Count", so "count" is missing although only the case differs.
  EXPECT_EQ(take_arg(args, "greet", "count", read_u32).error(),
            "invalid args `count` for command `greet`: command greet missing required key count");
  EXPECT_EQ(take_arg(args, "open_mods_folder", "Count", read_string).error(),
            "invalid args `Count` for command `open_mods_folder`: invalid type: integer `2`, expected a string");
  // Optional: absent and null are none; a wrong type still fails.
  EXPECT_FALSE(take_optional_arg<std::string>(json::object(), "c", "id", read_string).value().has_value());
  EXPECT_FALSE(take_optional_arg<std::string>(json{{"id", nullptr}}, "c", "id", read_string).value().has_value());
  // An empty string is a present value, not none.
  EXPECT_EQ(take_optional_arg<std::string>(json{{"id", ""}}, "c", "id", read_string).value(), std::string());
  EXPECT_FALSE(take_optional_arg<std::string>(json{{"id", 4}}, "c", "id", read_string).ok());
}

}  // namespace
}  // namespace vt
