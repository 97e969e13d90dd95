// The main window's changes of size on a machine whose every core is busy:
// from its first paint, through the full-screen wizard, to the centred main
// window after it, no frame shows a light-grey band or an empty window.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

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

// `main_page_frames`: how many frames of the main page to watch once it is
// the only screen in the configured window.
void watch_the_wizard_window(int main_page_frames) {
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
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/setup' && !!document.querySelector('.modpack-card.active');",
                  120s));
  ASSERT_TRUE(pump_until([&] { return fullscreen(window); }, 60s)) << "the wizard never went full screen";
  ASSERT_TRUE(w->wait_for("return innerWidth === 1920 && innerHeight === 1080;", 60s));
  phase = "wizard";
  int seen = watch.frames();
  ASSERT_TRUE(pump_until([&] { return watch.frames() >= seen + 40; }, 60s));

  // A sequence typed while the busy page was not yet listening is typed again.
  bool finishing = false;
  for (int i = 0; i < 10 && !finishing; ++i) {
    type_on_keyboard(*w, "skip");
    finishing = w->wait_for("return !!document.querySelector('.step-finish');", 10s);
  }
  ASSERT_TRUE(finishing) << "the wizard never finished";
  phase = "finishing";
  ASSERT_TRUE(pump_until([&] { return !fullscreen(window); }, 60s)) << "the wizard's window never came back";
  phase = "back to the window";
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/' && innerWidth === 1375 && innerHeight === 775 &&"
                  " document.querySelectorAll('.app-container > *').length === 1;",
                  60s));
  phase = "main page";
  seen = watch.frames();
  ASSERT_TRUE(pump_until([&] { return watch.frames() >= seen + main_page_frames; }, 60s));
  watch.stop();
  report(watch);
}

TEST(LoadedWindowChange, TheWizardsFullScreenAndItsEndShowNoGreyBandNorAnEmptyWindow) { watch_the_wizard_window(0); }

// The main page's first seconds after the wizard: a screen that lost its
// own layer at its fade's end left only the document's background on screen
// until it was painted anew, for up to 2 s.
TEST(LoadedWindowChange, TheMainPageAfterTheWizardIsNeverEmpty) { watch_the_wizard_window(60); }

}  // namespace
}  // namespace vt::test
