#pragma once
// The shell's file chooser as the tests find it on the screen.
#include <gtk/gtk.h>

namespace vt::test {

// The file chooser dialog on the screen, if one is.
inline GtkFileChooser* shown_chooser() {
  GList* tops = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* l = tops; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      found = GTK_FILE_CHOOSER(l->data);
  g_list_free(tops);
  return found;
}

}  // namespace vt::test
