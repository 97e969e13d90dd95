// The fixture itself: the real launcher window opens its embedded page with
// the seeded storage, and the page's commands reach the launcher's core.
#include "screens/launcher_window.h"

namespace vt::test {
namespace {

TEST(LauncherWindow, OpensThePageWithItsStorageAndReachesTheCore) {
  auto w = LauncherWindow::start({.setup_done = true, .storage = {{"vt_probe", "1"}}});
  ASSERT_TRUE(w);
  auto seeded = w->eval("return [localStorage.getItem('vt_setup_done'), localStorage.getItem('vt_probe')];");
  ASSERT_TRUE(seeded.ok) << seeded.error;
  EXPECT_EQ(seeded.value, json::parse(R"(["true","1"])"));
  auto greeted = w->eval("return await window.__VANTORINE__.invoke('greet', {name: 'Ana'});");
  ASSERT_TRUE(greeted.ok) << greeted.error;
  EXPECT_TRUE(greeted.value.is_string());
  EXPECT_FALSE(w->screenshot("launcher-window").empty());
}

}  // namespace
}  // namespace vt::test
