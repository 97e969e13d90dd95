// The main window's state as the X server has it: full screen, its size and
// place, and whether it is the configured window centred on the screen.
#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace vt::test {

// The configured window, centred on the 1920 x 1080 screen.
inline constexpr int kNormalWidth = 1375, kNormalHeight = 775;
inline constexpr int kCentredLeft = (1920 - kNormalWidth) / 2, kCentredTop = (1080 - kNormalHeight) / 2;

inline bool fullscreen(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  return g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN);
}

inline std::pair<int, int> size_of(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

// Where the window is on the screen.
inline std::pair<int, int> position_of(GtkWindow* window) {
  int x = -1, y = -1;
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_origin(g, &x, &y);
  return {x, y};
}

inline bool normal_and_centred(GtkWindow* window) {
  return !fullscreen(window) && size_of(window) == std::pair{kNormalWidth, kNormalHeight} &&
         position_of(window) == std::pair{kCentredLeft, kCentredTop};
}

}  // namespace vt::test
