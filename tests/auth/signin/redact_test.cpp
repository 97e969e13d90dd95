#include <gtest/gtest.h>

#include "auth/login/redact.h"

namespace vt {
namespace {

// Secrets as short as the choke point hides are hidden; one character
// shorter stays (a user hash, an empty token), every copy of a secret goes.
TEST(Redact, HidesEverySecretFromTheShortestLengthOn) {
  login::remember_secret("8chars!!");
  login::remember_secret("7chars!");
  EXPECT_EQ(login::redact("a 8chars!! b 8chars!!8chars!! c 7chars!"),
            "a [redacted] b [redacted][redacted] c 7chars!");
}

}  // namespace
}  // namespace vt
