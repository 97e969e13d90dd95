// A screen change in the real launcher window when the fade never runs, so
// no end event comes (as on a busy machine): the new screen still ends up
// alone, and the player's next click reaches it.
#include "screens/launcher_window.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// True once `screen` is the only screen and its fade classes are gone.
std::string alone(const std::string& screen) {
  return "const kids = document.querySelectorAll('.app-container > *');"
         "return kids.length === 1 && kids[0].getAttribute('data-screen') === '" +
         screen + "' && !/page-fade/.test(kids[0].className);";
}

TEST(ScreenChange, AFadeThatNeverRunsLeavesTheNewScreenAloneUnderThePointer) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->wait_for(alone("MainPage"), 20s));
  // Through the style sheet's own rules: the page's policy refuses inline styles.
  auto styled = w->eval(
      "const sheet = document.styleSheets[document.styleSheets.length - 1];"
      "sheet.insertRule('.page-fade-enter-active, .page-fade-exit-active { transition: none !important; }',"
      " sheet.cssRules.length);"
      "return getComputedStyle(document.querySelector('.app-container > *')).transitionDuration;");
  ASSERT_TRUE(styled.ok) << styled.error;

  auto settings = page_box(*w, ".nav-item");
  ASSERT_TRUE(settings);
  move_pointer(*w, settings->center_x(), settings->center_y());
  click_pointer();
  EXPECT_TRUE(w->wait_for(alone("SettingsPage"), 10s))
      << w->eval(
              "return [...document.querySelectorAll('.app-container > *')]"
              ".map((k) => k.getAttribute('data-screen') + ' [' + k.className + ']').join(' | ');")
             .value;

  auto tab = page_box(*w, ".settings-tab-button[data-tab-id=\"java\"]");
  ASSERT_TRUE(tab);
  move_pointer(*w, tab->center_x(), tab->center_y());
  click_pointer();
  EXPECT_TRUE(w->wait_for("return !!document.querySelector('.settings-tab[data-tab=\"java\"]');", 10s))
      << "the click did not reach the settings page";
  w->screenshot("screen-change-without-fade");
}

}  // namespace
}  // namespace vt::test
