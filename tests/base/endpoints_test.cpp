/*
 * Checks that an environment variable replaces a service's default address, while the public host
 * stays fixed.
 */
#include <gtest/gtest.h>

#include "base/endpoints.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

TEST(Endpoints, EnvironmentOverridesThePublicDefault) {
  {
    test::ScopedEnv env("VANTORINE_XSTS_URL", std::nullopt);
    EXPECT_EQ(service_url(Service::Xsts), "https://xsts.auth.xboxlive.com");
  }
  {
    // Both trailing slashes are dropped from the override.
    test::ScopedEnv env("VANTORINE_XSTS_URL", "http://127.0.0.1:9000/xsts//");
    EXPECT_EQ(service_url(Service::Xsts), "http://127.0.0.1:9000/xsts");
    // Values derived from hosts stay the public ones.
    EXPECT_EQ(public_host(Service::Xsts), "xsts.auth.xboxlive.com");
  }
  {
    // An empty variable counts as unset, so the default comes back.
    test::ScopedEnv env("VANTORINE_CORRETTO_URL", "");
    EXPECT_EQ(service_url(Service::Corretto), "https://corretto.aws");
  }
}

}  // namespace
}  // namespace vt
