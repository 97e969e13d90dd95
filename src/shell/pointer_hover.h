#pragma once
// A window that changes size or place under a pointer at rest gets no motion
// from the X server, so the web view kept placing the pointer by the window's
// old coordinates (a button under its old place kept its hover look) until
// the pointer moved.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vt::shell {

// From now on, each change of `window`'s size or place tells `view` where the
// pointer is, as a pointer's move would.
void follow_pointer_across_window_changes(GtkWindow* window, WebKitWebView* view);

}  // namespace vt::shell
