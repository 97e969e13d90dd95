// Reading the services' answers: only well-formed records, and texts that name the field, never the value.
#include <gtest/gtest.h>

#include "auth/login/profile.h"
#include "auth/login/token_grant.h"
#include "auth/login/xbox_live.h"

namespace vt::login {
namespace {

// Literal JSON goes straight to the parsers here, with no service involved, to pin what counts as
// a well-formed record. Unknown keys such as extra and a null cape state are accepted. A missing
// capes list, a skin with only a url, a repeated id or a numeric id makes the whole profile fail.
TEST(ServiceAnswers, ReadOnlyWellFormedRecords) {
  struct {
    const char* body;
    bool ok;
  } profiles[] = {
      {R"({"id":"i","name":"n","skins":[],"capes":[],"extra":1})", true},
      {R"({"id":"i","name":"n","skins":[],"capes":[{"id":"c","alias":"a","url":"u","state":null}]})", true},
      {R"({"id":"i","name":"n","skins":[]})", false},
      {R"({"id":"i","name":"n","skins":[{"url":"u"}],"capes":[]})", false},
      {R"({"id":"i","id":"j","name":"n","skins":[],"capes":[]})", false},
      {R"({"id":5,"name":"n","skins":[],"capes":[]})", false},
  };
  for (const auto& c : profiles) EXPECT_EQ(parse_mc_profile(c.body).ok(), c.ok) << c.body;

  auto xbl = parse_xbl_auth_response(R"({"Token":"t","DisplayClaims":{"xui":[{"uhs":"1"},{"uhs":"2"}]}})");
  ASSERT_TRUE(xbl);
  // Each xui entry gives one hash, in the order of the answer. An entry without uhs, or an xui
  // that is not a list, is refused below.
  EXPECT_EQ(xbl->user_hashes, (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(parse_xbl_auth_response(R"({"Token":"t","DisplayClaims":{"xui":[{}]}})"));
  EXPECT_FALSE(parse_xbl_auth_response(R"({"Token":"t","DisplayClaims":{"xui":{}}})"));
}

// A wrongly typed string is reported by its type alone, since it may be a token: M.R3_secret must
// not show. A number is still quoted, as in integer `5`.
TEST(ServiceAnswers, TokenAnswerTextsNameTheFieldNotTheValue) {
  auto ok = parse_ms_token_response(R"({"access_token":"a","refresh_token":null,"x":1})");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->refresh_token);
  EXPECT_EQ(parse_ms_token_response(R"({"access_token":5})").error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(parse_ms_token_response(R"({"access_token":"a","refresh_token":[]})").error(),
            "invalid type: sequence, expected a string");
  EXPECT_EQ(parse_ms_token_response(R"("M.R3_secret")").error(),
            "invalid type: string, expected struct MsTokenResponse");
  EXPECT_EQ(parse_mc_profile(R"({"id":"i","name":"n","skins":"M.R3_secret","capes":[]})").error(),
            "invalid type: string, expected a sequence");
}

}  // namespace
}  // namespace vt::login
