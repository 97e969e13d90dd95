// "window|…": the calling page's own window, on the main thread. Sizes and
// positions are in physical pixels, as a scaled display counts them.
#include <gtk/gtk.h>

#include "base/args.h"
#include "base/json_read.h"
#include "shell/page_cover.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"
#include "shell/shell.h"

namespace vt::shell {

namespace {

using Args = const json&;
using Op = const std::string&;
using WindowBody = Result<json> (*)(GtkWindow*, Args args, Op op);
using WindowFlag = bool (*)(GtkWindow*);

// An operation on the calling page's own window, on the main thread.
Operation on_window(Shell& shell, const std::string& name, WindowBody body) {
  // Argument errors carry this prefixed name; the dispatcher knows the operation by the shorter
  // "window|" key.
  std::string op = "plugin:window|" + name;
  return [&shell, op, body](const PageContext& page, const json& args, Reply reply) {
    // The window is looked up by label on every call, so a page whose window is gone gets an error
    // and the bodies can count on a non-null window.
    GtkWindow* w = shell.gtk_window(page.label);
    if (!w) return reply(err("window not found"));
    reply(body(w, args, op));
  };
}

// Reads one side of a size from a JSON number, whole or not. The range is tested before rounding:
// 0.6 is refused although it would round to 1, while 1279.5 passes and becomes 1280. The limits
// also keep the cast to int in range.
Result<int> size_part(const json& args, const std::string& op, const char* key) {
  auto v = take_arg(args, op, key, [](const json& j) -> Result<double> {
    if (!j.is_number()) return invalid_type(j, "a number");
    return j.get<double>();
  });
  if (!v) return v.take_error();
  if (*v < 1 || *v > 100000) return arg_error(op, key, "size out of range");
  return static_cast<int>(*v + 0.5);
}

json size_json(int w, int h) { return {{"width", w}, {"height", h}}; }

// The size last asked of a window, kept until the window has it: right after
// leaving full screen the window still has the screen's size, and centring
// from that put it in the screen's corner.
struct AskedSize {
  int width = 0, height = 0;
};
// Slot for the record in the window's own GObject data, so it goes away with the window and needs
// no separate table.
constexpr const char* kAskedSize = "vt-asked-size";

// Drops the record only when both sides match exactly. A configure event that still carries the
// screen's size leaves it in place, so coming_size keeps answering with the asked size.
gboolean forget_size_once_had(GtkWidget* widget, GdkEventConfigure* e, gpointer) {
  auto* asked = static_cast<AskedSize*>(g_object_get_data(G_OBJECT(widget), kAskedSize));
  if (asked && asked->width == e->width && asked->height == e->height)
    g_object_set_data(G_OBJECT(widget), kAskedSize, nullptr);
  // FALSE lets the other configure handlers, GTK's own among them, run as well.
  return FALSE;
}

void ask_size(GtkWindow* w, int width, int height) {
  // Replacing the slot's data deletes the record that was there, so repeated requests leave one
  // record and the last size wins.
  g_object_set_data_full(G_OBJECT(w), kAskedSize, new AskedSize{width, height},
                         [](gpointer p) { delete static_cast<AskedSize*>(p); });
  // This mark keeps the handler to one connection per window; without it every set_size would add
  // another.
  if (g_object_get_data(G_OBJECT(w), "vt-asked-size-watch")) return;
  g_object_set_data(G_OBJECT(w), "vt-asked-size-watch", GINT_TO_POINTER(1));
  g_signal_connect(w, "configure-event", G_CALLBACK(forget_size_once_had), nullptr);
}

// The size the window has, or is about to have.
std::pair<int, int> coming_size(GtkWindow* w) {
  if (auto* asked = static_cast<AskedSize*>(g_object_get_data(G_OBJECT(w), kAskedSize)))
    return {asked->width, asked->height};
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  return {width, height};
}

// A missing monitor becomes JSON null. GDK gives geometry in application pixels, so position and
// size are multiplied by the scale: a monitor at x 1920 with scale 2 is reported at 3840.
json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle geo;
  gdk_monitor_get_geometry(m, &geo);
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return {{"name", model ? json(model) : json(nullptr)},
          {"position", {{"x", geo.x * scale}, {"y", geo.y * scale}}},
          {"size", size_json(geo.width * scale, geo.height * scale)},
          {"scaleFactor", scale}};
}

// A window that is not realized yet has no GdkWindow, and then counts as being in none of the
// states.
bool in_state(GtkWindow* w, GdkWindowState bit) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  return g && (gdk_window_get_state(g) & bit);
}

// ---- actions ----------------------------------------------------------------

Result<json> minimize(GtkWindow* w, Args, Op) {
  gtk_window_iconify(w);
  return json(nullptr);
}

Result<json> toggle_maximize(GtkWindow* w, Args, Op) {
  if (gtk_window_is_maximized(w))
    gtk_window_unmaximize(w);
  else
    gtk_window_maximize(w);
  return json(nullptr);
}

Result<json> internal_toggle_maximize(GtkWindow* w, Args a, Op op) {
  if (!gtk_window_get_resizable(w)) return json(nullptr);
  return toggle_maximize(w, a, op);
}

// Asks for closing the way the title bar's button does, so a delete-event handler can still keep
// the window open. The answer does not tell whether it closed.
Result<json> request_close(GtkWindow* w, Args, Op) {
  gtk_window_close(w);
  return json(nullptr);
}

// A window manager refuses full screen to a window that cannot be resized, so
// a full-screen request still on its way when the page fixes the window's size
// was lost now and then: the fixed size waits until full screen has landed.
constexpr const char* kFullscreenAsked = "vt-fullscreen-asked";
// Set while a fixed size waits for full screen. set_resizable sets it only while kFullscreenAsked
// is on, and code that ends that wait has to clear both and fix the size.
constexpr const char* kFixedPending = "vt-fixed-pending";

bool flag_of(GtkWindow* w, const char* key) { return g_object_get_data(G_OBJECT(w), key) != nullptr; }
void set_flag(GtkWindow* w, const char* key, bool on) {
  g_object_set_data(G_OBJECT(w), key, on ? GINT_TO_POINTER(1) : nullptr);
}

// Ends the wait that set_fullscreen began. After set_fullscreen(true) and set_resizable(false),
// the first event with the full-screen bit clears both flags and fixes the size; events without
// the bit or without an outstanding request change nothing.
gboolean fix_size_once_fullscreen(GtkWidget* widget, GdkEventWindowState* e, gpointer) {
  auto* w = GTK_WINDOW(widget);
  if (!(e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) || !flag_of(w, kFullscreenAsked)) return FALSE;
  set_flag(w, kFullscreenAsked, false);
  if (flag_of(w, kFixedPending)) {
    set_flag(w, kFixedPending, false);
    gtk_window_set_resizable(w, FALSE);
  }
  return FALSE;
}

Result<json> set_fullscreen(GtkWindow* w, Args a, Op op) {
  VT_TRY_ASSIGN(on, bool_arg(a, op, "fullscreen"));
  if (on) {
    // Connected once per window and before gtk_window_fullscreen below, so the event that reports
    // full screen cannot be missed.
    if (!flag_of(w, "vt-fullscreen-watch")) {
      set_flag(w, "vt-fullscreen-watch", true);
      g_signal_connect(w, "window-state-event", G_CALLBACK(fix_size_once_fullscreen), nullptr);
    }
    // A window that is already full screen has no change ahead to end the wait, so none is started
    // and a later fixed size is applied at once.
    set_flag(w, kFullscreenAsked, !in_state(w, GDK_WINDOW_STATE_FULLSCREEN));
    if (flag_of(w, kFullscreenAsked)) hold_page_picture(w);
    gtk_window_fullscreen(w);
  } else {
    // Leaving cancels the wait: the event it was for may never come, so a held-back fixed size is
    // applied here.
    set_flag(w, kFullscreenAsked, false);
    if (flag_of(w, kFixedPending)) {
      set_flag(w, kFixedPending, false);
      gtk_window_set_resizable(w, FALSE);
    }
    if (in_state(w, GDK_WINDOW_STATE_FULLSCREEN)) hold_page_picture(w);
    gtk_window_unfullscreen(w);
  }
  return json(nullptr);
}

Result<json> set_resizable(GtkWindow* w, Args a, Op op) {
  VT_TRY_ASSIGN(on, bool_arg(a, op, "resizable"));
  // Recomputed on each call, so the last request wins: false during the wait is only noted, and a
  // later true clears the note and acts at once.
  set_flag(w, kFixedPending, !on && flag_of(w, kFullscreenAsked));
  if (on || !flag_of(w, kFixedPending)) gtk_window_set_resizable(w, on);
  return json(nullptr);
}

Result<json> set_size(GtkWindow* w, Args a, Op op) {
  // Both sides are read before anything changes, so a bad height leaves the window as it was.
  VT_TRY_ASSIGN(width, size_part(a, op, "width"));
  VT_TRY_ASSIGN(height, size_part(a, op, "height"));
  // Must come before ask_size, which stores the new size and would make this comparison find no
  // difference.
  if (coming_size(w) != std::pair{width, height}) hold_page_picture(w);
  gtk_window_resize(w, width, height);
  ask_size(w, width, height);
  return json(nullptr);
}

Result<json> center(GtkWindow* w, Args, Op) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  // An unrealized window is on no monitor yet, so the primary one stands in. With no monitor at
  // all the window stays put and the answer is still null.
  GdkMonitor* m = g ? gdk_display_get_monitor_at_window(display, g) : gdk_display_get_primary_monitor(display);
  if (!m) return json(nullptr);
  GdkRectangle area;
  gdk_monitor_get_workarea(m, &area);
  auto [width, height] = coming_size(w);
  // The work area leaves out panels, and its origin matters on a second monitor. For an area of
  // 1920 by 1040 at 0,0 and a coming size of 1280 by 720, the corner is 320,160.
  gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return json(nullptr);
}

// ---- questions --------------------------------------------------------------

template <WindowFlag flag>
Result<json> answer_flag(GtkWindow* w, Args, Op) {
  return json(flag(w));
}

bool is_maximized(GtkWindow* w) { return gtk_window_is_maximized(w) != 0; }
bool is_fullscreen(GtkWindow* w) { return in_state(w, GDK_WINDOW_STATE_FULLSCREEN); }
bool is_minimized(GtkWindow* w) { return in_state(w, GDK_WINDOW_STATE_ICONIFIED); }
bool is_focused(GtkWindow* w) { return gtk_window_is_active(w) != 0; }
bool is_decorated(GtkWindow* w) { return gtk_window_get_decorated(w) != 0; }
bool is_resizable(GtkWindow* w) { return gtk_window_get_resizable(w) != 0; }
bool always_true(GtkWindow*) { return true; }
bool is_closable(GtkWindow* w) { return gtk_window_get_deletable(w) != 0; }
bool is_visible(GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)) != 0; }
bool is_enabled(GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)) != 0; }
bool is_always_on_top(GtkWindow* w) { return in_state(w, GDK_WINDOW_STATE_ABOVE); }

Result<json> title(GtkWindow* w, Args, Op) {
  const char* t = gtk_window_get_title(w);
  return json(t ? t : "");
}

Result<json> theme(GtkWindow*, Args, Op) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return json(dark ? "dark" : "light");
}

Result<json> scale_factor(GtkWindow* w, Args, Op) { return json(gtk_widget_get_scale_factor(GTK_WIDGET(w))); }

Result<json> inner_size(GtkWindow* w, Args, Op) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  GtkAllocation a;
  gtk_widget_get_allocation(child ? child : GTK_WIDGET(w), &a);
  return size_json(a.width * s, a.height * s);
}

Result<json> outer_size(GtkWindow* w, Args, Op) {
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(w)), width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  return size_json(width * s, height * s);
}

Result<json> position(GtkWindow* w, Args, Op) {
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(w)), x = 0, y = 0;
  gtk_window_get_position(w, &x, &y);
  return json{{"x", x * s}, {"y", y * s}};
}

Result<json> current_monitor(GtkWindow* w, Args, Op) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  // Unlike center, this has no fallback to the primary monitor: an unrealized window answers null.
  return monitor_json(g ? gdk_display_get_monitor_at_window(display, g) : nullptr);
}

Result<json> primary_monitor(GtkWindow* w, Args, Op) {
  return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w))));
}

Result<json> monitor_from_point(GtkWindow* w, Args a, Op) {
  // Missing coordinates count as 0 and fractions are cut, 1919.9 to 1919. GDK picks a nearby
  // monitor for a point outside all of them.
  int x = a.is_object() ? static_cast<int>(a.value("x", 0.0)) : 0;
  int y = a.is_object() ? static_cast<int>(a.value("y", 0.0)) : 0;
  return monitor_json(gdk_display_get_monitor_at_point(gtk_widget_get_display(GTK_WIDGET(w)), x, y));
}

Result<json> available_monitors(GtkWindow* w, Args, Op) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  json out = json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    out.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  return out;
}

Result<json> cursor_position(GtkWindow* w, Args, Op) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w)));
  int x = 0, y = 0;
  if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  return json{{"x", x}, {"y", y}};
}

struct NamedBody {
  const char* name;
  WindowBody body;
};

// A row's name is what a page calls after "window|". The bodies are plain functions so that the
// table can be constexpr; an operation that needs the Shell itself is added in
// register_window_plugin instead.
constexpr NamedBody kWindowOps[] = {
    {"minimize", minimize},
    {"toggle_maximize", toggle_maximize},
    {"internal_toggle_maximize", internal_toggle_maximize},
    {"close", request_close},
    {"set_fullscreen", set_fullscreen},
    {"set_resizable", set_resizable},
    {"set_size", set_size},
    {"center", center},
    {"is_maximized", answer_flag<is_maximized>},
    {"is_fullscreen", answer_flag<is_fullscreen>},
    {"is_minimized", answer_flag<is_minimized>},
    {"is_focused", answer_flag<is_focused>},
    {"is_decorated", answer_flag<is_decorated>},
    {"is_resizable", answer_flag<is_resizable>},
    {"is_maximizable", answer_flag<is_resizable>},
    {"is_minimizable", answer_flag<always_true>},
    {"is_closable", answer_flag<is_closable>},
    {"is_visible", answer_flag<is_visible>},
    {"is_enabled", answer_flag<is_enabled>},
    {"is_always_on_top", answer_flag<is_always_on_top>},
    {"title", title},
    {"theme", theme},
    {"scale_factor", scale_factor},
    {"inner_size", inner_size},
    {"outer_size", outer_size},
    {"inner_position", position},
    {"outer_position", position},
    {"current_monitor", current_monitor},
    {"primary_monitor", primary_monitor},
    {"monitor_from_point", monitor_from_point},
    {"available_monitors", available_monitors},
    {"cursor_position", cursor_position},
};

}  // namespace

void register_window_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  for (const auto& [name, body] : kWindowOps) d.add(std::string("window|") + name, on_window(shell, name, body));
  d.add("window|start_dragging", [&shell](const PageContext& page, const json&, Reply reply) {
    shell.start_dragging(page.label);
    reply(json(nullptr));
  });
  d.add("window|get_all_windows",
        [&shell](const PageContext&, const json&, Reply reply) { reply(json(shell.labels())); });
}

}  // namespace vt::shell
