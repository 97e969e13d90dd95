#pragma once
// A window of the test's own with a web view for it, on the private X
// server, at the screen's top-left corner (no window manager places it).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "display.h"
#include "shell/shell.h"

namespace vt::test {

// The private display, the program's environment and GTK, once per process.
inline ::testing::AssertionResult start_gtk() {
  if (start_private_display().empty()) return ::testing::AssertionFailure() << "Xvfb could not start";
  shell::prepare_environment();
  if (!gtk_init_check(nullptr, nullptr)) return ::testing::AssertionFailure() << "gtk_init failed";
  return ::testing::AssertionSuccess();
}

struct ViewWindow {
  GtkWindow* window = nullptr;
  // Not yet in the window: the test puts it there as the shell does.
  WebKitWebView* view = nullptr;
};

inline ViewWindow view_window(int width, int height) {
  ViewWindow w;
  w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(w.window, width, height);
  gtk_window_move(w.window, 0, 0);
  w.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  return w;
}

}  // namespace vt::test
