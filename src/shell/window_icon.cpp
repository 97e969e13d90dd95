/*
 * Wraps the embedded pixel bytes in a pixbuf and gives it to GTK as the default window icon.
 */
#include "shell/window_icon.h"

#include <gtk/gtk.h>

namespace vt::shell {

namespace embedded {
extern const std::string_view icon_window_icon;
}

std::string_view default_window_icon() { return embedded::icon_window_icon; }

void install_default_window_icon() {
  std::string_view rgba = default_window_icon();
  // 32 * 32 * 4 is 4096 bytes; with fewer, the pixbuf would read past the end.
  if (rgba.size() != static_cast<std::size_t>(kWindowIconSize * kWindowIconSize * 4)) return;
  // The bytes live in the program's read-only data for its whole run.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(rgba.data()), GDK_COLORSPACE_RGB, TRUE,
                                             8, kWindowIconSize, kWindowIconSize, kWindowIconSize * 4, nullptr,
                                             nullptr);
  gtk_window_set_default_icon(icon);
  // GTK holds its own reference, so only ours goes.
  g_object_unref(icon);
}

}  // namespace vt::shell
