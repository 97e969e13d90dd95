#pragma once
// What a window of the program's own page shows where the page has not drawn
// yet: the page's background colour at the first paint, and across a change
// of the window's size the page's last picture, until the page has drawn at
// the new size (the web view alone showed a light-grey band, then an empty
// window, for up to seconds on a busy machine).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vt::shell {

// Gives `window` and `view` the page's background colour and answers the
// widget to put in the window: the view under the cover.
GtkWidget* wrap_in_page_cover(GtkWindow* window, WebKitWebView* view);

// Call right before asking the window for another size, only when its size
// will change: the page's last picture stays over the view until the page
// has drawn at the view's next size (10 s at most after the last call). A
// change of size from outside (the window manager's) is held by the cover
// itself. Nothing for a window without the cover.
void hold_page_picture(GtkWindow* window);

}  // namespace vt::shell
