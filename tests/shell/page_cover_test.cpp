// The page's cover in a window of its own on the private X server, judged on
// what the screen shows: across a change of the window's size the page is
// on screen to the window's right and bottom edges in every frame (its last
// picture, then its own at the new size), however late the page draws there;
// and where the page draws no background the page's colour shows, never
// WebKit's white.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "display.h"
#include "shell/page_cover.h"
#include "view_window.h"

namespace vt::shell {
namespace {

using namespace std::chrono_literals;
using test::pump_for;
using test::pump_until;

// A page that is late at a new size, as a busy one is: its box keeps its old
// size for `lag` ms after each resize. At "height" it takes the new width at
// once and only its height late, drawing short of the bottom edge over the
// page's own colour; at "width" it also answers its old width as its window's
// (laid out at an older size still), over a grey document the cover cannot
// tell from a drawn page. Its right edge is red, its bottom edge green, and
// a square in it changes every frame.
std::string late_page(const std::string& mode, int lag_ms) {
  const std::string document = mode == "width" ? "#404048" : "#09090b";
  return "<!doctype html><html><head><style>"
         "html { background: " +
         document +
         "; } body { margin: 0; }"
         "#box { position: fixed; left: 0; top: 0; background: #3050a0; }"
         "#right { position: absolute; right: 0; top: 0; width: 24px; height: 100%; background: #e03030; }"
         "#bottom { position: absolute; left: 0; bottom: 0; height: 24px; width: 100%; background: #30e030; }"
         "#tick { position: absolute; left: 100px; top: 100px; width: 40px; height: 40px; }"
         "</style></head><body><div id=\"box\"><div id=\"right\"></div><div id=\"bottom\"></div>"
         "<div id=\"tick\"></div></div><script>"
         "const mode = '" +
         mode + "', lag = " + std::to_string(lag_ms) +
         ";"
         "const real = () => [document.documentElement.clientWidth, document.documentElement.clientHeight];"
         "let shown = real(), timer = 0;"
         "window.caughtUp = true;"
         "const box = document.getElementById('box');"
         "const lay = () => { box.style.width = shown[0] + 'px'; box.style.height = shown[1] + 'px'; };"
         "lay();"
         // Drawn anew every frame, as the launcher's page is (its background follows the pointer, its
         // logo floats).
         "const tick = document.getElementById('tick');"
         "const turn = (t) => { tick.style.background = Math.floor(t / 100) % 2 ? '#c0c0c0' : '#606060';"
         "  requestAnimationFrame(turn); };"
         "requestAnimationFrame(turn);"
         // The width it answers is the one it has drawn a frame at.
         "let answered = shown[0];"
         "if (mode === 'width') Object.defineProperty(window, 'innerWidth', { get: () => answered });"
         "addEventListener('resize', () => {"
         "  if (mode === 'height') shown[0] = real()[0];"
         "  lay(); window.caughtUp = false; clearTimeout(timer);"
         "  timer = setTimeout(() => { shown = real(); lay();"
         "    requestAnimationFrame(() => requestAnimationFrame(() => {"
         "      answered = shown[0]; window.caughtUp = true; })); }, lag);"
         "});"
         "</script></body></html>";
}

class PageCover : public ::testing::Test {
 public:
  static void SetUpTestSuite() { ASSERT_TRUE(test::start_gtk()); }

  void SetUp() override {
    auto made = test::view_window(800, 500);
    window = made.window;
    view = made.view;
    gtk_container_add(GTK_CONTAINER(window), wrap_in_page_cover(window, view));
    gtk_widget_show_all(GTK_WIDGET(window));
  }

  void TearDown() override {
    if (watch) g_source_remove(watch);
    gtk_widget_destroy(GTK_WIDGET(window));
    pump_for(50ms);
  }

  bool load(const std::string& html) {
    webkit_web_view_load_html(view, html.c_str(), "http://127.0.0.1/");
    return pump_until([&] {
      auto r = test::run_page_script(view, "return document.readyState === 'complete' && !!window.caughtUp;");
      return r.ok && r.value == true;
    });
  }

  bool page(const std::string& condition) {
    return pump_until([&] {
      auto r = test::run_page_script(view, "return " + condition + ";");
      return r.ok && r.value == true;
    });
  }

  // What the screen shows of the window, once the window has the size GTK
  // laid it out at (a frame between the server's resize and GTK's is the
  // server's, not the page's).
  GdkPixbuf* settled_shot() {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
    const int width = gdk_window_get_width(g), height = gdk_window_get_height(g);
    if (width != gtk_widget_get_allocated_width(GTK_WIDGET(window)) ||
        height != gtk_widget_get_allocated_height(GTK_WIDGET(window)))
      return nullptr;
    int x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  }

  static const guchar* at(GdkPixbuf* p, int x, int y) {
    return gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
  }

  // Share of the points along a line of the picture that `match`.
  static double share(GdkPixbuf* p, int x0, int y0, int x1, int y1, const std::function<bool(const guchar*)>& match) {
    int hits = 0, all = 0;
    for (int i = 0; i <= 50; ++i, ++all)
      if (match(at(p, x0 + (x1 - x0) * i / 50, y0 + (y1 - y0) * i / 50))) ++hits;
    return static_cast<double>(hits) / all;
  }

  // The page's red right edge and green bottom edge lie along the window's.
  static std::string edges_missing(GdkPixbuf* p) {
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    auto red = [](const guchar* q) { return q[0] > 160 && q[1] < 110 && q[2] < 110; };
    auto green = [](const guchar* q) { return q[1] > 160 && q[0] < 110 && q[2] < 110; };
    std::string missing;
    if (share(p, w - 6, 10, w - 6, h - 40, red) < 0.9) missing = "the page's right edge";
    if (share(p, 10, h - 6, w - 40, h - 6, green) < 0.9)
      missing += (missing.empty() ? "" : " and ") + std::string("the page's bottom edge");
    return missing.empty() ? "" : missing + " not at the window's";
  }

  // Judges every frame the screen shows from now on.
  void watch_edges() {
    watch = g_timeout_add_full(
        G_PRIORITY_DEFAULT_IDLE, 40,
        [](gpointer self) -> gboolean {
          auto* t = static_cast<PageCover*>(self);
          if (GdkPixbuf* shot = t->settled_shot()) {
            ++t->frames;
            std::string fault = edges_missing(shot);
            if (!fault.empty())
              t->faults.push_back(std::to_string(gdk_pixbuf_get_width(shot)) + "x" +
                                  std::to_string(gdk_pixbuf_get_height(shot)) + ": " + fault);
            g_object_unref(shot);
          }
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
  }

  // A change of size as the page's own window operations ask it.
  void resize(int width, int height) {
    hold_page_picture(window);
    gtk_window_resize(window, width, height);
  }

  bool sized(int width, int height) {
    return pump_until([&] {
      return gtk_widget_get_allocated_width(GTK_WIDGET(view)) == width &&
             gtk_widget_get_allocated_height(GTK_WIDGET(view)) == height;
    });
  }

  void expect_no_faults() {
    std::cout << frames << " frames judged, " << faults.size() << " with a fault\n";
    EXPECT_GT(frames, 20) << "too few frames were judged";
    for (std::size_t i = 0; i < faults.size() && i < 5; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << frames << " frames";
  }

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  guint watch = 0;
  int frames = 0;
  std::vector<std::string> faults;
};

// The page's own whole picture on screen before anything is judged: its
// square changing, so not a cover's still picture left from a change before,
// and well before the longest hold (10 s) would have lifted that.
bool whole_on_screen(PageCover& t, const std::function<GdkPixbuf*()>& shot) {
  int last_tick = -1;
  return pump_until(
      [&] {
        GdkPixbuf* p = shot();
        if (!p) return false;
        const int tick = PageCover::at(p, 120, 120)[0];
        const bool whole = t.faults.empty() && PageCover::edges_missing(p).empty();
        g_object_unref(p);
        const bool live = whole && last_tick >= 0 && std::abs(tick - last_tick) > 64;
        last_tick = whole ? tick : -1;
        return live;
      },
      8s);
}

// Growing, the page draws at the new width at once and at the new height
// late: the cover stays until both edges are drawn, not only the right one.
// Laid out at its old, smaller width for a while, the page is still covered
// though its drawing reaches both edges.
TEST_F(PageCover, TheWindowsEdgesShowThePageWhileItDrawsLateAtTheNewSize) {
  for (const char* mode : {"height", "width"}) {
    SCOPED_TRACE(mode);
    faults.clear();
    frames = 0;
    gtk_window_resize(window, 800, 500);
    ASSERT_TRUE(sized(800, 500));
    ASSERT_TRUE(load(late_page(mode, 2500)));
    ASSERT_TRUE(whole_on_screen(*this, [&] { return settled_shot(); }));
    watch_edges();
    resize(1000, 650);
    ASSERT_TRUE(sized(1000, 650));
    ASSERT_TRUE(page("window.caughtUp"));
    pump_for(1500ms);
    g_source_remove(watch);
    watch = 0;
    expect_no_faults();
  }
}

// A second change while the first is held, before the page drew at the
// first one's size: the cover keeps the page's last whole picture, not the
// view's half-drawn one, whose bottom is bare.
TEST_F(PageCover, ASecondChangeWithinOneHoldKeepsThePagesLastWholePicture) {
  ASSERT_TRUE(load(late_page("height", 4000)));
  ASSERT_TRUE(whole_on_screen(*this, [&] { return settled_shot(); }));
  watch_edges();
  resize(1000, 650);
  ASSERT_TRUE(sized(1000, 650));
  // Laid out at the new width, its bottom not yet drawn.
  ASSERT_TRUE(page("document.getElementById('box').style.width === '1000px'"));
  pump_for(300ms);
  auto late = test::run_page_script(view, "return !window.caughtUp;");
  if (!(late.ok && late.value == true)) GTEST_SKIP() << "not judged: the page caught up before the second change";
  resize(1100, 700);
  ASSERT_TRUE(sized(1100, 700));
  ASSERT_TRUE(page("window.caughtUp"));
  pump_for(1500ms);
  expect_no_faults();
}

// A page loaded in while the cover is up: the page it replaces may answer
// at the new size just before it goes (and the new page, still, sends no
// frame after), or its question fails as it goes. Once the new page has
// drawn the player sees it, not the old page's picture for the longest hold
// (10 s).
TEST_F(PageCover, APageLoadedInDuringAChangeLiftsTheCoverOnceDrawn) {
  ASSERT_TRUE(load(late_page("height", 0)));
  ASSERT_TRUE(whole_on_screen(*this, [&] { return settled_shot(); }));
  resize(1000, 650);
  webkit_web_view_load_html(view, "<!doctype html><html style=\"background: #d08020\"></html>", "http://127.0.0.1/");
  auto orange = [&] {
    GdkPixbuf* shot = settled_shot();
    if (!shot) return false;
    const guchar* p = at(shot, gdk_pixbuf_get_width(shot) / 2, gdk_pixbuf_get_height(shot) / 2);
    const bool shown = std::abs(p[0] - 0xd0) + std::abs(p[1] - 0x80) + std::abs(p[2] - 0x20) <= 12;
    g_object_unref(shot);
    return shown;
  };
  EXPECT_TRUE(pump_until(orange, 8s)) << "the new page was not on screen before the longest hold ended";
}

// A page that draws no background of its own shows the page's colour, as
// every screen of the launcher does behind its pictures.
TEST_F(PageCover, WhereThePageDrawsNoBackgroundThePagesColourShows) {
  ASSERT_TRUE(
      load("<!doctype html><html><body><p style=\"color: #e0e0e0\">Hola</p><script>"
           "window.caughtUp = true;</script></body></html>"));
  // Two of the page's frames drawn, and the window's after them.
  ASSERT_TRUE(page("true"));
  ASSERT_TRUE(test::run_page_script(view,
                                    "await new Promise((r) => requestAnimationFrame(() => "
                                    "requestAnimationFrame(r))); return true;")
                  .ok);
  pump_for(500ms);
  GdkPixbuf* shot = nullptr;
  ASSERT_TRUE(pump_until([&] { return (shot = settled_shot()) != nullptr; }));
  const guchar* middle = at(shot, 400, 300);
  EXPECT_LE(std::abs(middle[0] - 9) + std::abs(middle[1] - 9) + std::abs(middle[2] - 11), 6)
      << "the middle shows rgb(" << int(middle[0]) << ", " << int(middle[1]) << ", " << int(middle[2]) << ")";
  g_object_unref(shot);
}

}  // namespace
}  // namespace vt::shell
