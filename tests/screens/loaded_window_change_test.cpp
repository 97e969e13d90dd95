// The main window's changes of size on a machine whose every core is busy:
// from its first paint, through the full-screen wizard, to the centred main
// window after it, no frame shows a light-grey band or an empty window; and
// as the player maximises it and back, or its edge is dragged smaller or
// larger, no frame shows a dark band or the old picture in a corner.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <tuple>

#include "screens/frame_watch.h"
#include "screens/player_input.h"
#include "screens/window_state.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

bool light_grey(const guchar* p) {
  const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
  return lo >= 170 && hi - lo <= 12;
}

// A row of the window's top (where the band showed) that is light grey
// nearly all across: GTK's own window colour, not the page's.
std::string grey_band(LauncherWindow& w) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  const double width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  for (double y : {2.0, 12.0, 30.0, height / 2, height - 4}) {
    GdkPixbuf* row = grab(w, PageBox{0, y, width, 1});
    if (!row) continue;
    int grey = 0, all = 0;
    for (int x = 0; x < gdk_pixbuf_get_width(row); x += 4, ++all)
      if (light_grey(pixel(row, x, 0))) ++grey;
    g_object_unref(row);
    if (all && grey * 10 > all * 8) return "a light-grey band at y " + std::to_string(static_cast<int>(y));
  }
  return "";
}

// The page's own background, the web view's where the page has not drawn.
bool page_background(const guchar* p) { return std::abs(p[0] - 9) + std::abs(p[1] - 9) + std::abs(p[2] - 11) <= 12; }

// A row across the window's top or bottom, or a column down its right side,
// that is the page's bare background nearly all along: the web view at a new
// size before the page drew there (the old picture pushed down under a band,
// or in the top-left corner with the rest dark). The main page is drawn to
// every edge.
std::string dark_band(LauncherWindow& w) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  const double width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  auto bare = [&](const PageBox& line) {
    GdkPixbuf* p = grab(w, line);
    if (!p) return false;
    int dark = 0, all = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(p); y += 3)
      for (int x = 0; x < gdk_pixbuf_get_width(p); x += 3, ++all)
        if (page_background(pixel(p, x, y))) ++dark;
    g_object_unref(p);
    return all && dark * 10 > all * 9;
  };
  for (double y : {40.0, 100.0, height - 40})
    if (bare(PageBox{0, y, width, 1})) return "a dark band across y " + std::to_string(static_cast<int>(y));
  for (double x : {width - 40, width / 2 + 100})
    if (bare(PageBox{x, 0, 1, height})) return "a dark band down x " + std::to_string(static_cast<int>(x));
  return "";
}

// `main_page_frames`: how many frames of the main page to watch once it is
// the only screen in the configured window.
void watch_the_wizard_window(int main_page_frames) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = false, .window_manager = true});
  ASSERT_TRUE(w);
  // From the page's load on: its first paint comes after it.
  BusyCores load;
  GtkWindow* window = w->shell().gtk_window("main");
  // Until the page first draws, the page's own colour is all there may be.
  bool drawn = false;
  std::string phase = "first paint";
  FrameWatch watch(*w, "loaded-window-change", [&]() -> std::string {
    std::string fault = grey_band(*w);
    if (fault.empty() && window_flat(*w)) {
      if (!drawn && mean_colour(*w, PageBox{0, 0, 40, 40}).value_or(std::array<int, 3>{255, 255, 255})[0] < 20)
        return "";
      fault = "the whole window is one colour";
    }
    if (fault.empty()) drawn = true;
    return fault.empty() ? fault : fault + " (" + phase + ")";
  });
  budget.judged_by(watch);
  REACH_OR_END(
      budget,
      w->wait_for("return location.pathname === '/setup' && !!document.querySelector('.modpack-card.active');",
                  budget.left(120s)),
      "the wizard's first step");
  REACH_OR_END(budget, pump_until([&] { return fullscreen(window); }, budget.left(60s)), "the wizard's full screen");
  REACH_OR_END(budget, w->wait_for("return innerWidth === 1920 && innerHeight === 1080;", budget.left(60s)),
               "the page at the full screen's size");
  phase = "wizard";
  int seen = watch.frames();
  REACH_OR_END(budget, pump_until([&] { return watch.frames() >= seen + 40; }, budget.left(60s)),
               "the wizard's frames");

  // A sequence typed while the busy page was not yet listening is typed again.
  bool finishing = false;
  for (int i = 0; i < 10 && !finishing && !budget.spent(); ++i) {
    type_on_keyboard(*w, "skip");
    finishing = w->wait_for("return !!document.querySelector('.step-finish');", budget.left(10s));
  }
  REACH_OR_END(budget, finishing, "the wizard's finishing step");
  phase = "finishing";
  REACH_OR_END(budget, pump_until([&] { return !fullscreen(window); }, budget.left(60s)),
               "the window back from full screen");
  phase = "back to the window";
  REACH_OR_END(budget,
               w->wait_for("return location.pathname === '/' && innerWidth === 1375 && innerHeight === 775 &&"
                           " document.querySelectorAll('.app-container > *').length === 1;",
                           budget.left(60s)),
               "the main page alone in the configured window");
  phase = "main page";
  seen = watch.frames();
  REACH_OR_END(budget, pump_until([&] { return watch.frames() >= seen + main_page_frames; }, budget.left(60s)),
               "the main page's frames");
  watch.stop();
  report(watch);
}

TEST(LoadedWindowChange, TheWizardsFullScreenAndItsEndShowNoGreyBandNorAnEmptyWindow) { watch_the_wizard_window(0); }

// The main page's first seconds after the wizard: a screen that lost its
// own layer at its fade's end left only the document's background on screen
// until it was painted anew, for up to 2 s.
TEST(LoadedWindowChange, TheMainPageAfterTheWizardIsNeverEmpty) { watch_the_wizard_window(60); }

// The main page under load while its window changes size as a player has it
// change: maximised from the title bar's button and back, then its edge
// dragged smaller and larger (as the window manager does, from outside the
// page). Every frame shows the page over the whole window: its last picture
// across the new size until the page has drawn there.
TEST(LoadedWindowChange, TheMainPageKeepsTheWholeWindowAsItsSizeChanges) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = true});
  ASSERT_TRUE(w);
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(show_main_page_with_account(*w));
  REACH_OR_END(budget, pump_until([&] { return normal_and_centred(window); }, budget.left(60s)),
               "the centred window");
  REACH_OR_END(budget, pump_until([&] { return !window_flat(*w) && dark_band(*w).empty(); }, budget.left(120s)),
               "the main page on screen");

  BusyCores load;
  std::string phase = "before the changes";
  FrameWatch watch(*w, "loaded-window-size", [&]() -> std::string {
    std::string fault = window_flat(*w) ? "the whole window is one colour" : dark_band(*w);
    return fault.empty() ? fault : fault + " (" + phase + ")";
  });
  budget.judged_by(watch);
  auto some_frames = [&] {
    const int from = watch.frames();
    return pump_until([&] { return watch.frames() >= from + 40; }, budget.left(90s));
  };
  auto inner_is = [&](int width, int height) {
    return "return innerWidth === " + std::to_string(width) + " && innerHeight === " + std::to_string(height) + ";";
  };
  auto click_maximise = [&] {
    auto button = page_box(*w, ".titlebar-btn[title='Maximizar']");
    if (!button) return false;
    move_pointer(*w, button->center_x(), button->center_y());
    click_pointer();
    // Off the title bar, so its hover does not count as a change.
    move_pointer(*w, 600, 300);
    return true;
  };

  REACH_OR_END(budget, some_frames(), "the frames of the main page");
  phase = "maximised";
  ASSERT_TRUE(click_maximise());
  REACH_OR_END(budget, pump_until([&] { return gtk_window_is_maximized(window); }, budget.left(60s)),
               "the maximised window");
  REACH_OR_END(budget, w->wait_for("return innerWidth === 1920;", budget.left(60s)), "the page maximised");
  REACH_OR_END(budget, some_frames(), "the frames of the maximised window");
  phase = "back from maximised";
  ASSERT_TRUE(click_maximise());
  REACH_OR_END(budget, w->wait_for(inner_is(kNormalWidth, kNormalHeight), budget.left(60s)),
               "the page back in the configured window");
  REACH_OR_END(budget, some_frames(), "the frames of the window back from maximised");
  for (auto [what, width, height] : {std::tuple{"shrunk", 1100, 640}, std::tuple{"grown", 1500, 860}}) {
    phase = what;
    gtk_window_resize(window, width, height);
    REACH_OR_END(budget, w->wait_for(inner_is(width, height), budget.left(60s)),
                 std::string("the page in the window ") + what);
    REACH_OR_END(budget, some_frames(), std::string("the frames of the window ") + what);
  }
  watch.stop();
  report(watch);
}

}  // namespace
}  // namespace vt::test
