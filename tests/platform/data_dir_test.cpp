/*
 * Checks where user data goes: XDG_DATA_HOME wins, then .local/share under HOME, and with neither
 * there is no folder at all. The launcher's own folder hangs beneath the result, so it is absent
 * in the same case.
 */
#include <gtest/gtest.h>

#include "platform/app_dirs.h"
#include "platform/data_dir.h"
#include "support/temp_dir.h"

namespace vt::platform {
namespace {

TEST(RoamingDataDir, XdgThenHomeThenNone) {
  using test::ScopedEnv;
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/x/data");
    ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(roaming_data_dir(), std::filesystem::path("/x/data"));
    EXPECT_EQ(launcher_data_dir(), std::filesystem::path("/x/data/net.hollowfen.vantorine/.vantorine"));
  }
  {
    // Set but empty has to count as unset, so HOME decides here.
    ScopedEnv xdg("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(roaming_data_dir(), std::filesystem::path("/home/p/.local/share"));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_FALSE(roaming_data_dir().has_value());
    EXPECT_FALSE(launcher_data_dir().has_value());
  }
}

}  // namespace
}  // namespace vt::platform
