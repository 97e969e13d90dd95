// The token grant's request bodies.
#include <gtest/gtest.h>

#include "auth/login/token_grant.h"

namespace vt::login {
namespace {

TEST(RequestBodies, GrantFormsFollowTheFormEncoding) {
  EXPECT_EQ(refresh_grant_body("M.R3_a+b/c="),
            "client_id=00000000402b5328&refresh_token=M.R3_a%2Bb%2Fc%3D&grant_type=refresh_token"
            "&scope=XboxLive.signin+XboxLive.offline_access");
}

}  // namespace
}  // namespace vt::login
