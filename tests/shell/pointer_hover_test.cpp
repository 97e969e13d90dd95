// A crossing the web view gets late, placed where the pointer was in the
// window's old coordinates (the server's after a change of size or place,
// GDK's own as the page's cover hides): the page hears of the pointer only
// where it is, so no box under the old place takes the hover look.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "display.h"
#include "shell/pointer_hover.h"
#include "view_window.h"
// Last: Xlib's macros clash with names above.
#include <gdk/gdkx.h>
#include "x_windows.h"

namespace vt::shell {
namespace {

using namespace std::chrono_literals;
using test::pump_for;
using test::pump_until;

// Two boxes, each recording what the page hears of the pointer over it.
constexpr const char* kBoxes =
    "<!doctype html><html><head><style>body { margin: 0; background: #09090b; }"
    ".box { position: fixed; top: 100px; width: 200px; height: 200px; background: #303038; }"
    ".box:hover { background: #f0f000; }"
    "</style></head><body><div class=\"box\" id=\"here\" style=\"left: 100px\"></div>"
    "<div class=\"box\" id=\"there\" style=\"left: 500px\"></div><script>"
    "window.heard = [];"
    "for (const type of ['pointerover', 'mouseover', 'mousemove'])"
    "  document.addEventListener(type, (e) => heard.push([type, e.target.id, e.clientX, e.clientY]), true);"
    "</script></body></html>";

class LateCrossing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::start_gtk()); }

  void SetUp() override {
    auto made = test::view_window(800, 400);
    window = made.window;
    view = made.view;
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    follow_pointer_across_window_changes(window, view);
    gtk_widget_show_all(GTK_WIDGET(window));
  }

  void TearDown() override {
    gtk_widget_destroy(GTK_WIDGET(window));
    pump_for(50ms);
  }

  bool page(const std::string& condition, std::chrono::milliseconds limit = 20s) {
    return pump_until(
        [&] {
          auto r = test::run_page_script(view, "return " + condition + ";");
          return r.ok && r.value == true;
        },
        limit);
  }

  // The pointer to the view's point (x, y), as a player's hand moves it.
  void warp_pointer(int x, int y) {
    Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &ox, &oy);
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, ox + x, oy + y);
    XFlush(dpy);
  }

  // A crossing into the view placed at (x, y), as the server or GDK sends it.
  void cross_at(int x, int y) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    GdkEvent* e = gdk_event_new(GDK_ENTER_NOTIFY);
    e->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    e->crossing.time = GDK_CURRENT_TIME;
    e->crossing.x = x, e->crossing.y = y;
    int ox = 0, oy = 0;
    gdk_window_get_origin(e->crossing.window, &ox, &oy);
    e->crossing.x_root = ox + x, e->crossing.y_root = oy + y;
    e->crossing.mode = GDK_CROSSING_NORMAL;
    e->crossing.detail = GDK_NOTIFY_NONLINEAR;
    gdk_event_set_device(e, pointer);
    gdk_event_set_source_device(e, pointer);
    gtk_widget_event(widget, e);
    gdk_event_free(e);
  }

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

TEST_F(LateCrossing, ThePageHearsOfThePointerOnlyWhereItIs) {
  webkit_web_view_load_html(view, kBoxes, "http://127.0.0.1/");
  ASSERT_TRUE(page("document.readyState === 'complete' && !!window.heard"));
  warp_pointer(200, 200);
  ASSERT_TRUE(page("!!document.querySelector('#here:hover')")) << "the page never heard of the pointer";
  ASSERT_TRUE(page("(heard.length = 0, true)"));

  // The pointer rests on the first box; the crossing says the second.
  cross_at(600, 200);
  pump_for(1500ms);
  warp_pointer(203, 203);
  ASSERT_TRUE(page("heard.some(([t, id, x, y]) => t === 'mousemove' && x === 203 && y === 203)"));
  auto heard = test::run_page_script(view, "return heard;");
  ASSERT_TRUE(heard.ok);
  for (const auto& e : heard.value)
    EXPECT_NE(e[1].get<std::string>(), "there")
        << e[0].get<std::string>() << " over the second box at (" << e[2].get<int>() << ", " << e[3].get<int>()
        << "), the pointer resting on the first";
  EXPECT_EQ(test::run_page_script(view, "return !!document.querySelector('#here:hover');").value, true);
}

}  // namespace
}  // namespace vt::shell
