#include "shell/pointer_hover.h"

#include <cmath>
#include <optional>

namespace vt::shell {

namespace {

constexpr GdkModifierType kAnyButton = static_cast<GdkModifierType>(
    GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);

struct Follow {
  WebKitWebView* view = nullptr;
  GdkRectangle last{0, 0, 0, 0};
  guint pending = 0;
  // The view took a late leave as the pointer's: it hears of the pointer
  // again from an enter.
  bool left = false;

  ~Follow() {
    if (pending) g_source_remove(pending);
  }
};

struct Pointer {
  GdkDevice* device = nullptr;
  double x = 0, y = 0;
  GdkModifierType state{};
};

// Where the server has the pointer in the view's window, when it is inside
// and no button is held (a drag the page follows by itself).
std::optional<Pointer> pointer_in(GtkWidget* view) {
  GdkWindow* g = gtk_widget_get_window(view);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  Pointer p;
  p.device = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!g || !p.device || !gtk_widget_get_mapped(view)) return std::nullopt;
  gdk_window_get_device_position_double(g, p.device, &p.x, &p.y, &p.state);
  if (p.x < 0 || p.y < 0 || p.x >= gdk_window_get_width(g) || p.y >= gdk_window_get_height(g) ||
      (p.state & kAnyButton))
    return std::nullopt;
  return p;
}

// The pointer's place, as a motion event of the view's own window. Outside
// the view the server's crossing events tell it.
void tell_pointer(Follow* f) {
  GtkWidget* view = GTK_WIDGET(f->view);
  auto p = pointer_in(view);
  if (!p) return;
  double root_x = 0, root_y = 0;
  gdk_device_get_position_double(p->device, nullptr, &root_x, &root_y);
  GdkEvent* e = gdk_event_new(f->left ? GDK_ENTER_NOTIFY : GDK_MOTION_NOTIFY);
  GdkWindow* window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  if (f->left) {
    GdkEventCrossing& c = e->crossing;
    c.window = window;
    c.send_event = TRUE;
    c.time = GDK_CURRENT_TIME;
    c.x = p->x, c.y = p->y, c.x_root = root_x, c.y_root = root_y;
    c.mode = GDK_CROSSING_NORMAL;
    c.detail = GDK_NOTIFY_NONLINEAR;
    c.state = p->state;
  } else {
    GdkEventMotion& m = e->motion;
    m.window = window;
    m.send_event = TRUE;
    m.time = GDK_CURRENT_TIME;
    m.x = p->x, m.y = p->y, m.x_root = root_x, m.y_root = root_y;
    m.state = p->state;
  }
  f->left = false;
  gdk_event_set_device(e, p->device);
  gdk_event_set_source_device(e, p->device);
  gtk_widget_event(view, e);
  gdk_event_free(e);
}

// Once the view has its new size: an idle runs below GTK's resize and layout.
void tell_soon(Follow* f) {
  if (f->pending) return;
  f->pending = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* f = static_cast<Follow*>(data);
        f->pending = 0;
        tell_pointer(f);
        return G_SOURCE_REMOVE;
      },
      f);
}

gboolean window_configured(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* f = static_cast<Follow*>(data);
  const GdkRectangle now{e->x, e->y, e->width, e->height};
  if (gdk_rectangle_equal(&now, &f->last)) return FALSE;
  f->last = now;
  tell_soon(f);
  return FALSE;
}

// The server's crossing events of a window that moved or changed size under
// the pointer come late, placed in the window's old coordinates, and so do
// GDK's own when a child window (the page's cover) shows or hides: GDK places
// them where the server last told it of the pointer. The view takes that
// place as the pointer's, so such a crossing goes on placed at the pointer,
// and the pointer's true place follows it. Following alone was not enough: a
// busy page reached the follow-up seconds later, showing the old place's
// hover all that time.
gboolean view_crossed(GtkWidget* view, GdkEventCrossing* e, gpointer data) {
  auto p = pointer_in(view);
  if (!p || (std::abs(p->x - e->x) <= 1 && std::abs(p->y - e->y) <= 1)) return FALSE;
  e->x = p->x, e->y = p->y;
  gdk_device_get_position_double(p->device, nullptr, &e->x_root, &e->y_root);
  auto* f = static_cast<Follow*>(data);
  f->left = e->type == GDK_LEAVE_NOTIFY;
  tell_soon(f);
  return FALSE;
}

}  // namespace

void follow_pointer_across_window_changes(GtkWindow* window, WebKitWebView* view) {
  auto* f = new Follow;
  f->view = view;
  g_object_set_data_full(G_OBJECT(window), "vt-pointer-follow", f,
                         [](gpointer p) { delete static_cast<Follow*>(p); });
  g_signal_connect(window, "configure-event", G_CALLBACK(window_configured), f);
  g_signal_connect(view, "enter-notify-event", G_CALLBACK(view_crossed), f);
  g_signal_connect(view, "leave-notify-event", G_CALLBACK(view_crossed), f);
}

}  // namespace vt::shell
