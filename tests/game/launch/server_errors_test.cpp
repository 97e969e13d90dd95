// A server error on any document the launch reads is named as one, never
// read as a body that does not parse.
#include <gtest/gtest.h>

#include "game/launch/launch_command_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct LaunchServerErrorTest : test::LaunchCommandTest {
  void SetUp() override {
    world.point_core_services();
    LaunchCommandTest::SetUp();
  }
};

TEST_F(LaunchServerErrorTest, A500OnEachDocumentEndsTheLaunchWithItsStatus) {
  const std::string fabric = "/fabric/meta/v2/versions/loader/1.20.1";
  struct Case {
    std::string path;
    std::string prefix;  // before "HTTP 500 Internal Server Error for {url}"
  };
  // In launch order on one game folder: each step gets as far as the one before let it.
  const Case cases[] = {
      {"/server/api/modpack/info", ""},
      {"/mojang/meta/mc/game/version_manifest_v2.json", ""},
      {"/mojang/meta/v1/packages/1.20.1.json", ""},
      {"/mojang/meta/v1/packages/indexes/17.json", ""},
      // Fabric's metadata is fetched with retries: four attempts, then the last error.
      {fabric, "Fabric loaders fetch: Failed after 4 attempts: "},
      {fabric + "/0.16.10/profile/json", "Fabric profile fetch: Failed after 4 attempts: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    world.reset();
    // No pin among the modpack's files: the loader list decides.
    world.set_state({{"modpack_mods", json::array()}});
    world.script({{"path", c.path}, {"status", 500}, {"body", "<html>Internal Server Error</html>"}});
    auto r = cmd_launch_minecraft(app, args(home / "game"));
    ASSERT_FALSE(r.ok()) << r.value().dump();
    EXPECT_EQ(r.error(), c.prefix + "HTTP 500 Internal Server Error for " + world.url(c.path));
    std::size_t asked = 0;
    for (const auto& e : world.log()) asked += e["path"] == c.path;
    EXPECT_EQ(asked, c.prefix.empty() ? 1u : 4u);
  }
}

// A description that never ends stops at the document ceiling and ends the
// launch with its text, before anything else is asked.
TEST_F(LaunchServerErrorTest, AModpackDescriptionThatNeverEndsEndsTheLaunch) {
  const std::string path = "/server/api/modpack/info";
  world.script({{"path", path}, {"endless", true}});
  auto r = cmd_launch_minecraft(app, args(home / "game"));
  ASSERT_FALSE(r.ok()) << r.value().dump();
  EXPECT_EQ(r.error(), "Failed to reach server: The document at " + world.url(path) + " is larger than 16 MiB");
  auto log = world.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back()["path"], path);
}

}  // namespace
}  // namespace vt
