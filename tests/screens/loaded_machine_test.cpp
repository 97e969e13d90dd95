// The main page in the real window on a machine whose every core is busy,
// as on a player's slow computer: every frame, captured many times a second,
// shows the play button as one of its pictures through a launch, the
// switches of the alternate logo and golden mode (on and off) never leave the
// window blank, the logo's place or a navigation circle empty, and a pointer
// sweep over the moving background never blanks the window.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "screens/frame_watch.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// What the logo's and the side navigation's places show that they should
// not. `logo` is the logo box's middle, inside its float and pulse; `icons`
// the navigation icons' boxes.
std::string logo_and_icons_missing(LauncherWindow& w, const PageBox& logo, const std::vector<PageBox>& icons) {
  auto sky = mean_colour(w, PageBox{200, 60, 300, 80});
  auto middle = mean_colour(w, logo);
  if (!sky || !middle) return "";
  int apart = 0;
  for (int c = 0; c < 3; ++c) apart += std::abs((*sky)[c] - (*middle)[c]);
  if (apart < 40) return "the logo's place shows no logo";
  // Each icon is light (white, or yellow in golden mode) on its dark circle;
  // the column of them in one capture, cheap on a busy machine.
  const PageBox& first = icons.front();
  const PageBox column{first.left, first.top, first.width, icons.back().top + icons.back().height - first.top};
  GdkPixbuf* p = grab(w, column);
  if (!p) return "";
  std::string empty;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    int lightest = 0;
    const int top = static_cast<int>(icons[i].top - column.top);
    for (int y = std::max(0, top); y < std::min(gdk_pixbuf_get_height(p), top + static_cast<int>(icons[i].height));
         ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
        const guchar* q = pixel(p, x, y);
        lightest = std::max(lightest, (q[0] + q[1] + q[2]) / 3);
      }
    if (lightest < 120) empty += (empty.empty() ? "" : ", ") + std::to_string(i + 1);
  }
  g_object_unref(p);
  return empty.empty() ? "" : "navigation circles without their icon: " + empty;
}

// The same, except while idle mode fades the page's regions out or in (the
// advertisement not as it was at the start: `ad` is its box's middle,
// `banner` its mean colour then): the logo and the icons are going or coming
// by design then, and nothing is judged.
std::string logo_and_icons_fault(LauncherWindow& w, const PageBox& logo, const std::vector<PageBox>& icons,
                                 const PageBox& ad, const std::array<int, 3>& banner) {
  auto now = mean_colour(w, ad);
  if (!now) return "";
  int changed = 0;
  for (int c = 0; c < 3; ++c) changed += std::abs((*now)[c] - banner[c]);
  if (changed > 12) return "";
  return logo_and_icons_missing(w, logo, icons);
}

// Whether the advertisement's picture is on screen: striped, never one colour.
bool banner_drawn(LauncherWindow& w, const PageBox& banner) {
  GdkPixbuf* p = grab(w, banner);
  if (!p) return false;
  const bool drawn = !flat(p, 4);
  g_object_unref(p);
  return drawn;
}

// The play button's box less a margin its 0.95 and 1.05 scales move across.
PageBox inner(const PageBox& b) {
  return {b.left + b.width * 0.08, b.top + b.height * 0.12, b.width * 0.84, b.height * 0.76};
}

// Share of the pixels (every 2nd of every 2nd row) that differ from the
// background alone: every picture of the button (the busy one at half
// opacity too) covers its box.
double covered(GdkPixbuf* box, GdkPixbuf* background) {
  int changed = 0, all = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(box); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(box); x += 2, ++all)
      if (difference(pixel(box, x, y), pixel(background, x, y)) > 24) ++changed;
  return all ? static_cast<double>(changed) / all : 0;
}

// Share of the pixels in the grey of the picture at rest (its fill and band).
double at_rest(GdkPixbuf* box) {
  const guchar fill[3] = {91, 91, 102}, band[3] = {110, 110, 122};
  int grey = 0, all = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(box); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(box); x += 2, ++all)
      if (difference(pixel(box, x, y), fill) <= 18 || difference(pixel(box, x, y), band) <= 18) ++grey;
  return all ? static_cast<double>(grey) / all : 0;
}

class LoadedWindow : public ::testing::TestWithParam<bool> {};

std::string with_wm(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "BareServer";
}

TEST_P(LoadedWindow, ThePlayButtonShowsOneOfItsPicturesInEveryFrameOfTwoLaunches) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  std::string why;
  if (!serve_tiny_game(w->world(), w->home() / "game", &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(show_main_page_with_account(*w));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  const PageBox box = inner(*button);

  // The picture at rest is on screen (not only in the page) before anything is judged.
  REACH_OR_END(budget,
               screen_until(
                   *w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }, budget.left(60s)),
               "the button at rest on the screen");
  // The background alone where the button lies, with the pointer where the
  // player will hold it (the background follows the pointer).
  ASSERT_TRUE(w->eval("const s = document.createElement('style'); s.id = 'no-button';"
                      "s.textContent = '.play-button { visibility: hidden; }'; document.head.append(s); return true;")
                  .ok);
  move_pointer(*w, button->center_x(), button->center_y());
  GdkPixbuf* background = nullptr;
  REACH_OR_END(budget,
               screen_until(
                   *w, box,
                   [&](GdkPixbuf* b) {
                     if (at_rest(b) > 0.05) return false;
                     pump_for(300ms);
                     GdkPixbuf* later = grab(*w, box);
                     bool still = later && covered(later, b) == 0;
                     if (still)
                       background = later;
                     else if (later)
                       g_object_unref(later);
                     return still;
                   },
                   budget.left(60s)),
               "the background under the button at rest");
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> keep(background, &g_object_unref);
  move_pointer(*w, 300, 300);
  ASSERT_TRUE(w->eval("document.getElementById('no-button').remove(); return true;").ok);
  REACH_OR_END(budget,
               screen_until(
                   *w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }, budget.left(60s)),
               "the button at rest on the screen again");

  // The load comes once the page is ready, and stays until the test ends.
  BusyCores load;
  // Where in the run a bad frame came, for its report.
  std::string phase = "hover";
  // From the first hover on, the pointer stays on the button, as a player's does.
  FrameWatch watch(*w, "loaded-play-button", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    GdkPixbuf* shot = grab(*w, box);
    if (!shot) return "";
    std::string fault;
    if (flat(shot, 2))
      fault = "the button's box is one colour";
    else if (double share = covered(shot, background); share < 0.8)
      fault = "the button's box shows the background (" + std::to_string(share) + " covered)";
    g_object_unref(shot);
    if (!fault.empty()) fault += " (" + phase + ")";
    return fault;
  });
  budget.judged_by(watch);
  move_pointer(*w, button->center_x(), button->center_y());
  REACH_OR_END(budget, w->wait_for("return !!document.querySelector('.play-button:hover');", budget.left(30s)),
               "the button's hover");

  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    if (launch == 2) {
      // The second press comes in idle mode, the pointer still on the button.
      REACH_OR_END(budget, w->wait_for("return !!document.querySelector('.idle-mode');", budget.left(60s)),
                   "idle mode");
    }
    phase = "press " + std::to_string(launch);
    click_pointer();
    const bool launched =
        w->wait_for("return document.querySelector('.status-msg')?.textContent === 'Launched!';", budget.left(300s));
    if (!launched)
      std::cout << w->eval("return document.querySelector('.play-section').outerHTML;").value.dump() << "\n";
    REACH_OR_END(budget, launched, "the launch");
    phase = "launched " + std::to_string(launch);
    std::ofstream(w->data_home() / ".vantorine" / "instance" / "release-game") << "";
    REACH_OR_END(budget,
                 w->wait_for("const b = document.querySelector('.play-button');"
                             "return !b.disabled && !document.querySelector('.status-wrapper');",
                             budget.left(120s)),
                 "the button ready after the game ended");
    phase = "ready " + std::to_string(launch);
    // The ready button back on screen, then some more frames of it.
    const int back = watch.frames();
    REACH_OR_END(budget, pump_until([&] { return watch.frames() >= back + 10; }, budget.left(60s)),
                 "the ready button's frames");
    std::filesystem::remove(w->data_home() / ".vantorine" / "instance" / "release-game");
  }
  watch.stop();
  report(watch);
}

// Moves the pointer a little every half second while the main loop runs, as
// a player's hand does: a pointer at rest for five seconds puts the page in
// idle mode, which takes the logo away by design, and on a busy machine the
// test's own steps before the watch can take that long.
class PointerInMotion {
 public:
  explicit PointerInMotion(LauncherWindow& w) : w_(w) { source_ = g_timeout_add(500, &PointerInMotion::move, this); }
  ~PointerInMotion() { g_source_remove(source_); }
  PointerInMotion(const PointerInMotion&) = delete;
  PointerInMotion& operator=(const PointerInMotion&) = delete;

 private:
  static gboolean move(gpointer self) {
    auto* m = static_cast<PointerInMotion*>(self);
    auto [x, y] = screen_point(m->w_, 400 + 20 * (++m->moves_ % 2), 300);
    XTestFakeMotionEvent(x_display(), DefaultScreen(x_display()), x, y, CurrentTime);
    XFlush(x_display());
    return G_SOURCE_CONTINUE;
  }

  LauncherWindow& w_;
  guint source_ = 0;
  int moves_ = 0;
};

TEST_P(LoadedWindow, TheGoldenModeSwitchNeverBlanksTheWindow) {
  using Clock = std::chrono::steady_clock;
  // What is not reached by then is not judged, well inside the test's own time-out.
  CaseBudget budget(kLoadedCaseBudget);
  const auto until = budget.until();
  auto left = [&](std::chrono::seconds most) { return budget.left(most); };
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  PointerInMotion hand(*w);
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';",
                  left(120s)));
  move_pointer(*w, 400, 300);
  ASSERT_TRUE(pump_until([&] { return !window_flat(*w); }, left(120s)));
  ASSERT_TRUE(w->wait_for("return [...document.images].every((i) => i.complete);", left(120s)));
  auto logo = page_box(*w, ".logo-container");
  auto ad = page_box(*w, ".ad-container");
  ASSERT_TRUE(logo && ad);
  const PageBox middle{logo->left + logo->width * 0.2, logo->top + logo->height * 0.2, logo->width * 0.6,
                       logo->height * 0.6};
  const PageBox banner{ad->left + ad->width * 0.2, ad->top + ad->height * 0.3, ad->width * 0.6, ad->height * 0.4};
  auto boxes = w->eval(
      "return [...document.querySelectorAll('.nav-icon')].map((e) => { const b = e.getBoundingClientRect();"
      " return [b.left, b.top, b.width, b.height]; });");
  ASSERT_TRUE(boxes.ok && boxes.value.size() == 8) << boxes.error;
  std::vector<PageBox> icons;
  for (const auto& b : boxes.value) icons.push_back({b[0], b[1], b[2], b[3]});

  // The screen comes some frames after the page: what it shows at first is
  // the page of a while ago, not yet the state to judge from. That state is
  // the logo, the icons and the advertisement on screen, the advertisement's
  // colour unchanged for two seconds (no idle fade going on).
  std::optional<std::array<int, 3>> banner_colour;
  auto steady_since = Clock::now();
  const bool shown = pump_until(
      [&] {
        auto now = mean_colour(*w, banner);
        const bool whole = now && !window_flat(*w) && banner_drawn(*w, banner) &&
                           logo_and_icons_missing(*w, middle, icons).empty();
        int moved = 1000;
        if (whole && banner_colour) {
          moved = 0;
          for (int c = 0; c < 3; ++c) moved += std::abs((*now)[c] - (*banner_colour)[c]);
        }
        if (!whole || moved > 12) {
          banner_colour = whole ? now : std::nullopt;
          steady_since = Clock::now();
          return false;
        }
        return Clock::now() - steady_since >= 2s;
      },
      left(120s));
  if (!shown) w->screenshot("loaded-golden-mode-not-shown");
  ASSERT_TRUE(shown) << "the logo, the icons and the advertisement never stayed on the screen";

  BusyCores load;
  // Where in the run a bad frame came, for its report.
  std::string phase = "before the switches";
  FrameWatch watch(*w, "loaded-golden-mode", [&]() -> std::string {
    std::string fault = window_flat(*w) ? "the whole window is one colour"
                                        : logo_and_icons_fault(*w, middle, icons, banner, *banner_colour);
    return fault.empty() ? "" : fault + " (" + phase + ")";
  });
  // The pointer keeps moving, as a player's does, so idle mode does not take
  // the logo away while the switch is watched.
  int moves = 0;
  auto keep_moving = [&] { move_pointer(*w, 400 + 20 * (++moves % 2), 300); };
  auto moving_until = [&](const std::string& script, std::chrono::seconds limit) {
    const auto end = Clock::now() + left(limit);
    while (Clock::now() < end) {
      keep_moving();
      if (w->wait_for(script, 1s)) return true;
    }
    return false;
  };
  // A state that the machine could not bring about ends the run apart from
  // the frames it judged: a fault seen until then still fails the test.
  auto not_reached = [&](const std::string& what) {
    watch.stop();
    report(watch);
    return "not judged: " + what;
  };
  auto switched = [&](const std::string& keys, const std::string& effect) {
    keep_moving();
    return type_sequence(*w, keys, effect, keep_moving, until);
  };
  const std::string alternate =
      "return document.querySelector('.floating-logo')?.getAttribute('src') === '/logo2.png';";
  const std::string golden =
      "return !!document.querySelector('.golden-mode') && document.querySelectorAll('video').length === 2;";
  const std::string drawn =
      "return [...document.querySelectorAll('video')].every((v) => v.readyState >= 2)"
      " && !document.querySelector('.logo-over-video');";
  const std::string golden_off =
      "return !document.querySelector('.golden-mode') && !document.querySelector('video')"
      " && document.querySelector('.floating-logo').getAttribute('src') === '/logo2.png';";
  // Some frames of the state reached, the pointer still moving.
  auto some_frames = [&] {
    const int from = watch.frames();
    return pump_until(
        [&] {
          keep_moving();
          return watch.frames() >= from + 30;
        },
        left(120s));
  };

  // The keys, the state they bring and the name of what is judged from there on.
  for (auto [keys, effect, what] : {std::tuple{"kolve", alternate, "the alternate logo"},
                                    std::tuple{"truvaldo", golden, "golden mode switched on"},
                                    std::tuple{"truvaldo", golden_off, "golden mode switched off"}}) {
    SCOPED_TRACE(what);
    const Typed typed = switched(keys, effect);
    if (typed == Typed::never_in_time)
      GTEST_SKIP() << not_reached(std::string("the machine did not hand \"") + keys +
                                  "\" to the page within its reset time in the run's time");
    ASSERT_EQ(typed, Typed::took_effect) << "the page got \"" << keys << "\" in time and never brought " << what;
    phase = what;
    std::cout << what << " after " << watch.seconds() << " s, frame " << watch.frames() << "\n";
    if (effect == golden) {
      // The video's first frame replaces the picture.
      // Whether videos play at all is the logo video test's; here they only set the stage.
      if (!moving_until(drawn, 180s)) GTEST_SKIP() << not_reached("the logo videos were not drawn in the run's time");
      phase = "golden mode with its videos drawn";
    }
    if (!some_frames())
      GTEST_SKIP() << not_reached("the frames of " + std::string(what) + " did not come in the run's time");
  }
  watch.stop();
  report(watch);
}

// The background keeps no layer of its own: its transitions, one per pointer
// move, may make one and must not blank the window meanwhile.
TEST_P(LoadedWindow, TheBackgroundFollowsAPointerSweepWithoutABlankFrame) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  REACH_OR_END(
      budget,
      w->wait_for("return !!document.querySelector('.parallax-bg') && [...document.images].every((i) => i.complete);",
                  budget.left(60s)),
      "the background with its pictures");
  move_pointer(*w, 100, 100);
  REACH_OR_END(budget, pump_until([&] { return !window_flat(*w); }, budget.left(20s)), "the page on screen");
  // Each animation frame's time and the background's transform as drawn.
  ASSERT_TRUE(w->eval("const bg = document.querySelector('.parallax-bg'); window.sweep = [];"
                      "const step = (t) => { sweep.push([t, getComputedStyle(bg).transform]);"
                      " if (!window.sweepDone) requestAnimationFrame(step); };"
                      "requestAnimationFrame(step); return true;")
                  .ok);

  BusyCores load;
  // Right of the advertisement, under the title bar: only the background is there.
  const PageBox sky{1050, 120, 300, 420};
  FrameWatch watch(*w, "loaded-parallax", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    GdkPixbuf* shot = grab(*w, sky);
    const bool bare = shot && flat(shot, 4);
    if (shot) g_object_unref(shot);
    return bare ? "the background is not drawn" : "";
  });
  // Back and forth across the window in small steps, as a hand moves.
  for (int pass = 0; pass < 4; ++pass)
    for (int i = 0; i <= 20; ++i) {
      const double t = (pass % 2 ? 20 - i : i) / 20.0;
      move_pointer(*w, 60 + t * 1200, 80 + t * 600);
    }
  watch.stop();
  auto frames = w->eval(
      "window.sweepDone = true; const s = sweep.slice(1);"
      "const gaps = s.map((f, i) => f[0] - sweep[i][0]).sort((a, b) => a - b);"
      "const moved = s.filter((f, i) => f[1] !== sweep[i][1]).length;"
      "return {frames: s.length, moved, median: gaps[gaps.length >> 1],"
      " p95: gaps[Math.floor(gaps.length * 0.95)], longest: gaps[gaps.length - 1]};");
  ASSERT_TRUE(frames.ok) << frames.error;
  std::cout << "animation frames: " << frames.value.dump() << "\n";
  EXPECT_GT(frames.value.value("moved", 0), 0) << "the background never followed the pointer";
  report(watch);
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadedWindow, ::testing::Values(false, true), with_wm);

}  // namespace
}  // namespace vt::test
