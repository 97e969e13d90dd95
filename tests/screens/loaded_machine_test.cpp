// The main page in the real window on a machine whose every core is busy,
// as on a player's slow computer: every frame, captured many times a second,
// shows the play button as one of its pictures through a launch, and the
// golden-mode switch and a pointer sweep over the moving background never
// leave the window blank nor, in golden mode, the logo's place empty.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "screens/frame_watch.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// Once golden mode is on screen (its filter turns the purple sky brown), the
// logo's box shows a logo, never only that sky. `logo` is the box's middle,
// inside the logo's float and pulse.
std::string golden_logo_fault(LauncherWindow& w, const PageBox& logo) {
  auto sky = mean_colour(w, PageBox{200, 60, 300, 80});
  auto middle = mean_colour(w, logo);
  if (!sky || !middle || (*sky)[0] <= (*sky)[2]) return "";
  int apart = 0;
  for (int c = 0; c < 3; ++c) apart += std::abs((*sky)[c] - (*middle)[c]);
  return apart < 40 ? "golden mode shows no logo" : "";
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
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  std::string why;
  if (!serve_tiny_game(w->world(), w->home() / "game", &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(show_main_page_with_account(*w));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  const PageBox box = inner(*button);

  // The picture at rest is on screen (not only in the page) before anything is judged.
  ASSERT_TRUE(screen_until(*w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }))
      << "the button at rest never reached the screen";
  // The background alone where the button lies, with the pointer where the
  // player will hold it (the background follows the pointer).
  ASSERT_TRUE(w->eval("const s = document.createElement('style'); s.id = 'no-button';"
                      "s.textContent = '.play-button { visibility: hidden; }'; document.head.append(s); return true;")
                  .ok);
  move_pointer(*w, button->center_x(), button->center_y());
  GdkPixbuf* background = nullptr;
  ASSERT_TRUE(screen_until(*w, box, [&](GdkPixbuf* b) {
    if (at_rest(b) > 0.05) return false;
    pump_for(300ms);
    GdkPixbuf* later = grab(*w, box);
    bool still = later && covered(later, b) == 0;
    if (still)
      background = later;
    else if (later)
      g_object_unref(later);
    return still;
  })) << "the background under the button never came to rest";
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> keep(background, &g_object_unref);
  move_pointer(*w, 300, 300);
  ASSERT_TRUE(w->eval("document.getElementById('no-button').remove(); return true;").ok);
  ASSERT_TRUE(screen_until(*w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }));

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
  move_pointer(*w, button->center_x(), button->center_y());
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play-button:hover');", 30s));

  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    if (launch == 2) {
      // The second press comes in idle mode, the pointer still on the button.
      ASSERT_TRUE(w->wait_for("return !!document.querySelector('.idle-mode');", 60s));
    }
    phase = "press " + std::to_string(launch);
    click_pointer();
    ASSERT_TRUE(w->wait_for("return document.querySelector('.status-msg')?.textContent === 'Launched!';", 300s))
        << w->eval("return document.querySelector('.play-section').outerHTML;").value.dump();
    phase = "launched " + std::to_string(launch);
    std::ofstream(w->data_home() / ".vantorine" / "instance" / "release-game") << "";
    ASSERT_TRUE(
        w->wait_for("const b = document.querySelector('.play-button');"
                    "return !b.disabled && !document.querySelector('.status-wrapper');",
                    120s));
    phase = "ready " + std::to_string(launch);
    // The ready button back on screen, then some more frames of it.
    const int back = watch.frames();
    ASSERT_TRUE(pump_until([&] { return watch.frames() >= back + 10; }, 60s));
    std::filesystem::remove(w->data_home() / ".vantorine" / "instance" / "release-game");
  }
  watch.stop();
  report(watch);
}

TEST_P(LoadedWindow, TheGoldenModeSwitchNeverBlanksTheWindow) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';",
                  60s));
  move_pointer(*w, 400, 300);
  ASSERT_TRUE(pump_until([&] { return !window_flat(*w); }));
  auto logo = page_box(*w, ".logo-container");
  ASSERT_TRUE(logo);
  const PageBox middle{logo->left + logo->width * 0.2, logo->top + logo->height * 0.2, logo->width * 0.6,
                       logo->height * 0.6};

  BusyCores load;
  FrameWatch watch(*w, "loaded-golden-mode", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    return golden_logo_fault(*w, middle);
  });
  // The pointer keeps moving, as a player's does, so idle mode never takes
  // the logo away while the switch is watched.
  int moves = 0;
  auto wait_moving = [&](const std::string& script) {
    for (int i = 0; i < 60; ++i) {
      move_pointer(*w, 400 + 20 * (++moves % 2), 300);
      if (w->wait_for(script, 1s)) return true;
    }
    return false;
  };
  move_pointer(*w, 420, 310);
  type_on_keyboard(*w, "kolve");
  ASSERT_TRUE(wait_moving("return document.querySelector('.floating-logo')?.getAttribute('src') === '/logo2.png';"));
  move_pointer(*w, 420, 310);
  type_on_keyboard(*w, "truvaldo");
  ASSERT_TRUE(
      wait_moving("return !!document.querySelector('.golden-mode') &&"
                  " [...document.querySelectorAll('video')].every((v) => v.readyState >= 2);"));
  // The player moves the pointer: idle mode, if it came, ends.
  move_pointer(*w, 600, 350);
  ASSERT_TRUE(w->wait_for("return !document.querySelector('.idle-mode');", 30s));
  const int painted = watch.frames();
  ASSERT_TRUE(pump_until([&] { return watch.frames() >= painted + 30; }, 60s));
  watch.stop();
  report(watch);
}

// The background keeps no layer of its own: its transitions, one per pointer
// move, may make one and must not blank the window meanwhile.
TEST_P(LoadedWindow, TheBackgroundFollowsAPointerSweepWithoutABlankFrame) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  ASSERT_TRUE(
      w->wait_for("return !!document.querySelector('.parallax-bg') && [...document.images].every((i) => i.complete);",
                  60s));
  move_pointer(*w, 100, 100);
  ASSERT_TRUE(pump_until([&] { return !window_flat(*w); }));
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
