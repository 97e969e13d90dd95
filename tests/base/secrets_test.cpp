#include <gtest/gtest.h>

#include "base/secrets.h"

namespace vt {
namespace {

// Secrets as short as the register hides are hidden; one character
// shorter stays (a user hash, an empty token), every copy of a secret goes.
TEST(Redact, HidesEverySecretFromTheShortestLengthOn) {
  remember_secret("8chars!!");
  remember_secret("7chars!");
  EXPECT_EQ(redact("a 8chars!! b 8chars!!8chars!! c 7chars!"), "a [redacted] b [redacted][redacted] c 7chars!");
}

// JSON is masked string by string, keys included, at any depth; a renamed
// key keeps its place in an ordered answer; numbers, booleans and texts
// without a secret stay as they are.
TEST(Redact, MasksEveryStringOfAJsonValue) {
  remember_secret("json-secret-91");
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {
           Case{R"("json-secret-91")", R"("[redacted]")"},
           Case{R"([1,["a json-secret-91 b"],{"k":"json-secret-91"}])",
                R"([1,["a [redacted] b"],{"k":"[redacted]"}])"},
           Case{R"({"z":1,"json-secret-91":{"x json-secret-91":true},"a":[null,"json-secret-9"]})",
                R"({"z":1,"[redacted]":{"x [redacted]":true},"a":[null,"json-secret-9"]})"},
           Case{R"({"plain":["text",2.5,false]})", R"({"plain":["text",2.5,false]})"},
       }) {
    auto value = ordered_json::parse(c.in);
    redact_json(value);
    EXPECT_EQ(value.dump(), c.out) << c.in;
    json unordered = json::parse(c.in);
    EXPECT_EQ(holds_secret(unordered), std::string(c.in) != c.out) << c.in;
    redact_json(unordered);
    EXPECT_EQ(unordered, json::parse(c.out)) << c.in;
  }
}

// The register keeps the newest 256: past that the oldest goes, and the
// token just received is always hidden.
TEST(Redact, AFullRegisterForgetsItsOldestSecret) {
  auto secret = [](int i) {
    std::string n = std::to_string(i);
    return "evict-" + std::string(3 - n.size(), '0') + n + "-token";
  };
  for (int i = 0; i <= 256; ++i) remember_secret(secret(i));
  EXPECT_EQ(redact(secret(256)), "[redacted]");
  EXPECT_EQ(redact(secret(1)), "[redacted]");
  EXPECT_EQ(redact(secret(0)), secret(0));
}

}  // namespace
}  // namespace vt
