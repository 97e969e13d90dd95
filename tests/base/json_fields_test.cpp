/*
 * Checks the field readers, which look up a key in a parsed JSON value and give back a value or an
 * error text. The `outcome` overloads flatten both result types to one string, so a single table
 * can hold what the required and the optional reader make of the same document.
 */
#include <gtest/gtest.h>

#include "base/json_fields.h"

namespace vt {
namespace {

std::string outcome(const Result<std::string>& r) { return r ? "= " + *r : r.error(); }
std::string outcome(const Result<std::optional<std::string>>& r) {
  if (!r) return r.error();
  // The "= " mark keeps a field whose text is "none" ("= none") apart from an absent one ("none").
  return *r ? "= " + **r : "none";
}

TEST(JsonFields, AbsentNullAndWrongTypeAreToldApart) {
  struct Case {
    const char* doc;
    const char* required;  // required_string(doc, "k")
    const char* optional;  // optional_string(doc, "k")
  } cases[] = {
      {R"({"k":"v"})", "= v", "= v"},
      {R"({})", "missing field `k`", "none"},
      {R"({"K":"v"})", "missing field `k`", "none"},  // keys match exactly
      {R"({"k":null})", "invalid type: null, expected a string", "none"},
      {R"({"k":5})", "invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string"},
      {R"(["k"])", "missing field `k`", "none"},  // no object: no field
  };
  for (const auto& c : cases) {
    json doc = json::parse(c.doc);
    EXPECT_EQ(outcome(required_string(doc, "k")), c.required) << c.doc;
    EXPECT_EQ(outcome(optional_string(doc, "k")), c.optional) << c.doc;
  }
}

TEST(JsonFields, AnAbsentKeyGivesTheFallbackAndAPresentOneIsRead) {
  json doc = json::parse(R"({"n":7,"s":"x"})");
  EXPECT_EQ(read_field_or(doc, "m", read_u32, 3u).value(), 3u);
  EXPECT_EQ(read_field_or(doc, "n", read_u32, 3u).value(), 7u);
  // The fallback covers absence only: "s" is present, so its wrong type is an error and not 3.
  EXPECT_EQ(read_field_or(doc, "s", read_u32, 3u).error(), "invalid type: string \"x\", expected u32");
}

}  // namespace
}  // namespace vt
