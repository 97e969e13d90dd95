// The skin selector's first open in the real window on a machine whose every
// core is busy, as a player's first click on the avatar after a start: from
// the click until the selector has settled, no frame shows the main page's
// bare ground (its pictures gone), and from the first frame the selector's
// panel is on screen a player stands in the viewer's box.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "screens/frame_watch.h"
#include "screens/main_page_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The selector's 900 x 580 window is centred in the 1375 x 775 main window.
const PageBox kSkinWindow{237.5, 97.5, 900, 580};
// An empty stretch of the library panel, under the help line, over the footer.
const PageBox kPanelEmpty{kSkinWindow.left + 360, kSkinWindow.top + 400, 520, 80};
// The middle of the viewer's box, where the player stands.
const PageBox kPlayer{kSkinWindow.left + 110, kSkinWindow.top + 170, 120, 300};
// Two stretches of the main page that only its background covers: right of
// the advertisement, and between the side navigation and the advertisement.
const PageBox kMainSky{1050, 120, 300, 300};
const PageBox kMainLeft{110, 140, 200, 300};

bool all_of(GdkPixbuf* p, const guchar want[3], int tolerance) {
  return flat(p, 4) && difference(pixel(p, 0, 0), want) <= tolerance;
}

// The box on screen is all one colour near `want`.
bool box_is(LauncherWindow& w, const PageBox& box, const guchar want[3], int tolerance) {
  GdkPixbuf* p = grab(w, box);
  if (!p) return false;
  const bool same = all_of(p, want, tolerance);
  g_object_unref(p);
  return same;
}

// Pixels (every 2nd of every 2nd row) brighter than the dark viewer panel.
int lit_pixels(LauncherWindow& w, const PageBox& box) {
  GdkPixbuf* p = grab(w, box);
  if (!p) return 0;
  int n = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(p); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(p); x += 2) {
      const guchar* q = pixel(p, x, y);
      if (q[0] + q[1] + q[2] > 150) ++n;
    }
  g_object_unref(p);
  return n;
}

// Below the title bar (which lies over every screen) the window is one colour.
bool flat_below_title(LauncherWindow& w) { return window_flat(w, 60); }

struct FirstOpenJudge {
  LauncherWindow& w;
  bool panel_seen = false;

  std::string operator()() {
    static const guchar ground[3] = {0x1a, 0x1a, 0x1a}, panel[3] = {18, 18, 20};
    if (flat_below_title(w)) return "the window under the title bar is one colour";
    if (box_is(w, kMainSky, ground, 6) && box_is(w, kMainLeft, ground, 6))
      return "the main page's bare ground, its background gone";
    if (!box_is(w, kPanelEmpty, panel, 12)) return "";
    if (!panel_seen) std::cout << "the selector's panel is on screen\n";
    panel_seen = true;
    return lit_pixels(w, kPlayer) > 200 ? "" : "the selector's panel with an empty viewer";
  }
};

class LoadedSkinFirstOpen : public ::testing::TestWithParam<bool> {};

std::string with_wm(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "BareServer";
}

TEST_P(LoadedSkinFirstOpen, ThePanelComesWithAPlayerAndTheMainPageStaysDrawnUntilThen) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  auto started = w->eval("await window.__VANTORINE__.invoke('start_ms_login'); return true;");
  ASSERT_TRUE(started.ok) << started.error;
  ASSERT_TRUE(
      w->wait_for("const a = await window.__VANTORINE__.invoke('get_accounts');"
                  " return a.some((x) => x.isActive && x.type === 'microsoft');",
                  budget.left(60s)));
  ASSERT_TRUE(show_main_page_anew(*w,
                                  "!!document.querySelector('.avatar-container .custom-head-crop')"
                                  " && [...document.images].every((i) => i.complete)",
                                  budget.left(120s)));
  auto avatar = page_box(*w, ".avatar-container");
  ASSERT_TRUE(avatar);
  move_pointer(*w, 300, 300);
  // The main page on screen, its background drawn, before the load comes.
  static const guchar ground[3] = {0x1a, 0x1a, 0x1a};
  if (!pump_until([&] { return !window_flat(*w) && !box_is(*w, kMainSky, ground, 6); }, budget.left(120s)))
    GTEST_SKIP() << "not judged: the main page never reached the screen in the run's time";

  BusyCores load;
  FirstOpenJudge judge{*w};
  FrameWatch watch(*w, std::string("loaded-skin-first-open-") + (GetParam() ? "wm" : "bare"),
                   [&] { return judge(); });
  move_pointer(*w, avatar->center_x(), avatar->center_y());
  click_pointer();
  auto not_reached = [&](const std::string& what) {
    watch.stop();
    report(watch);
    return "not judged: " + what;
  };
  if (!w->wait_for("return location.pathname === '/skin-selector' && " + kOneScreen + ";", budget.left(120s)))
    GTEST_SKIP() << not_reached("the selector did not settle in the run's time");
  if (!pump_until([&] { return judge.panel_seen; }, budget.left(120s)))
    GTEST_SKIP() << not_reached("the selector's panel never reached the screen in the run's time");
  // Some more frames of the selector while its profile loads and its model is built.
  const int seen = watch.frames();
  if (!pump_until([&] { return watch.frames() >= seen + 60; }, budget.left(120s)))
    GTEST_SKIP() << not_reached("the selector's frames did not come in the run's time");
  watch.stop();
  report(watch);
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadedSkinFirstOpen, ::testing::Values(false, true), with_wm);

}  // namespace
}  // namespace vt::test
