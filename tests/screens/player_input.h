#pragma once
// The player's own keyboard and pointer on the private X server (XTest): the
// page gets its events as a player's, with hover, focus and the default
// actions of keys, which scripted events do not have.
#include <optional>
#include <string>
#include <vector>

#include "screens/launcher_window.h"
// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vt::test {

inline Display* x_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Gives the main window and its web view the keyboard.
inline void focus_page(LauncherWindow& w) {
  GtkWidget* window = GTK_WIDGET(w.shell().gtk_window("main"));
  XSetInputFocus(x_display(), gdk_x11_window_get_xid(gtk_widget_get_window(window)), RevertToParent, CurrentTime);
  gtk_widget_grab_focus(GTK_WIDGET(w.view()));
  pump_for(std::chrono::milliseconds(200));
}

// Presses and releases each key, named as X names them ("space", "a").
inline void press_keys(LauncherWindow& w, const std::vector<std::string>& keys) {
  focus_page(w);
  for (const auto& key : keys) {
    KeyCode code = XKeysymToKeycode(x_display(), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(x_display(), code, True, CurrentTime);
    XTestFakeKeyEvent(x_display(), code, False, CurrentTime);
    XFlush(x_display());
    pump_for(std::chrono::milliseconds(60));
  }
}

// Types lower-case letters and digits, one key each.
inline void type_on_keyboard(LauncherWindow& w, const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  press_keys(w, keys);
}

// Where the page's CSS pixel (x, y) is on the screen.
inline std::pair<int, int> screen_point(LauncherWindow& w, double x, double y) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.view()));
  int ox = 0, oy = 0;
  if (g) gdk_window_get_origin(g, &ox, &oy);
  return {ox + static_cast<int>(x), oy + static_cast<int>(y)};
}

// The pointer goes to the page's point (x, y) and stays there.
inline void move_pointer(LauncherWindow& w, double x, double y) {
  auto [sx, sy] = screen_point(w, x, y);
  XTestFakeMotionEvent(x_display(), DefaultScreen(x_display()), sx, sy, CurrentTime);
  XFlush(x_display());
  pump_for(std::chrono::milliseconds(100));
}

// A press and release of the primary button where the pointer is.
inline void click_pointer() {
  XTestFakeButtonEvent(x_display(), 1, True, CurrentTime);
  XFlush(x_display());
  pump_for(std::chrono::milliseconds(80));
  XTestFakeButtonEvent(x_display(), 1, False, CurrentTime);
  XFlush(x_display());
  pump_for(std::chrono::milliseconds(100));
}

// An element's box in the page's CSS pixels.
struct PageBox {
  double left = 0, top = 0, width = 0, height = 0;
  double center_x() const { return left + width / 2; }
  double center_y() const { return top + height / 2; }
};

inline std::optional<PageBox> page_box(LauncherWindow& w, const std::string& selector) {
  auto r = w.eval("const e = document.querySelector(" + json(selector).dump() +
                  "); if (!e) return null; const b = e.getBoundingClientRect();"
                  " return [b.left, b.top, b.width, b.height];");
  if (!r.ok || !r.value.is_array()) return std::nullopt;
  return PageBox{r.value[0].get<double>(), r.value[1].get<double>(), r.value[2].get<double>(),
                 r.value[3].get<double>()};
}

}  // namespace vt::test
