/*
 * Puts the operations a page can call into the shell's dispatcher, writing the window, dialog and
 * process ones here on top of GTK and calling other register functions for the rest. A call brings
 * the page's context, JSON arguments and a Reply. Window operations find the caller's window by
 * label and answer before they return; dialogs move or copy the Reply into a response handler and
 * answer once the user has chosen, so the main loop keeps running. The size last asked through
 * set_size stays on the window as data, because center may be called before the resize has
 * happened.
 */
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "platform/app_dirs.h"
#include "base/args.h"
#include "base/json_read.h"
#include "platform/process.h"
#include "shell/acl.h"
#include "shell/plugins.h"
#include "shell/shell.h"
#include "shell/updater/plugin.h"

namespace vt::shell {

namespace {

using WindowBody = std::function<Result<json>(GtkWindow*, const json& args, const std::string& op)>;

// An operation on the calling page's own window, on the main thread.
Operation on_window(Shell& shell, const std::string& name, WindowBody body) {
  // Argument errors carry this prefixed name, while the dispatcher's key is "window|" plus the
  // name.
  std::string op = "plugin:window|" + name;
  // The closure outlives this call, so it owns the name and the body; shell is held by reference
  // and must outlive the dispatcher's operations.
  return [&shell, op, body = std::move(body)](const PageContext& page, const json& args, Reply reply) {
    GtkWindow* w = shell.gtk_window(page.label);
    // A label without a window ends here, so the bodies never have to test for null.
    if (!w) return reply(err("window not found"));
    reply(body(w, args, op));
  };
}

Result<bool> bool_arg(const json& args, const std::string& op, const char* key) {
  return take_arg(args, op, key, read_bool);
}

// Accepts a JSON number from 1 to 100000 and rounds it to the nearest int: 800.5 becomes 801. The
// range is tested on the unrounded value, so 100000.2 is refused and the cast cannot overflow.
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
constexpr const char* kAskedSize = "vt-asked-size";

void ask_size(GtkWindow* w, int width, int height) {
  // The window owns the record: storing a new one deletes the old through the callback, and the
  // last one goes with the window.
  g_object_set_data_full(G_OBJECT(w), kAskedSize, new AskedSize{width, height},
                         [](gpointer p) { delete static_cast<AskedSize*>(p); });
  // One handler per window is enough, since it reads whatever record is current when the event
  // comes.
  if (g_object_get_data(G_OBJECT(w), "vt-asked-size-watch")) return;
  g_object_set_data(G_OBJECT(w), "vt-asked-size-watch", GINT_TO_POINTER(1));
  g_signal_connect(w, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure* e, gpointer) -> gboolean {
                     auto* asked = static_cast<AskedSize*>(g_object_get_data(G_OBJECT(widget), kAskedSize));
                     // Only an exact match ends the wait. An event with the old full-screen size
                     // passes by, and coming_size goes on giving the asked size.
                     if (asked && asked->width == e->width && asked->height == e->height)
                       g_object_set_data(G_OBJECT(widget), kAskedSize, nullptr);
                     return FALSE;
                   }),
                   nullptr);
}

// The size the window has, or is about to have.
std::pair<int, int> coming_size(GtkWindow* w) {
  // A record here means the resize has not been seen to arrive, so GTK's own answer could still be
  // the old size.
  if (auto* asked = static_cast<AskedSize*>(g_object_get_data(G_OBJECT(w), kAskedSize)))
    return {asked->width, asked->height};
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  return {width, height};
}

json monitor_json(GdkMonitor* m, GtkWindow* w) {
  // No monitor is an ordinary answer for a page, given as JSON null.
  if (!m) return nullptr;
  GdkRectangle geo;
  gdk_monitor_get_geometry(m, &geo);
  // GDK's geometry is in application pixels; times the scale, a 1280 by 720 monitor with scale 2
  // is reported as 2560 by 1440.
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  (void)w;
  return {{"name", model ? json(model) : json(nullptr)},
          {"position", {{"x", geo.x * scale}, {"y", geo.y * scale}}},
          {"size", size_json(geo.width * scale, geo.height * scale)},
          {"scaleFactor", scale}};
}

// An unknown kind counts as info, so the box is still shown instead of the call failing.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

struct Box {
  std::string message, title;
  GtkMessageType type = GTK_MESSAGE_INFO;
  // Not read from the page: box_op overwrites it with the buttons that belong to the operation.
  GtkButtonsType buttons = GTK_BUTTONS_OK;
};

Result<Box> read_box(const json& args, const std::string& op) {
  Box b;
  VT_TRY_ASSIGN(message, take_arg(args, op, "message", read_string));
  b.message = message;
  // Title and kind may be left out. An empty title is replaced in show_box, and a missing kind
  // reads as "info".
  VT_TRY_ASSIGN(title, take_optional_arg<std::string>(args, op, "title", read_string));
  b.title = title.value_or("");
  VT_TRY_ASSIGN(kind, take_optional_arg<std::string>(args, op, "kind", read_string));
  b.type = message_type(kind.value_or("info"));
  return b;
}

// Shows a box without holding anyone; `done` gets the response once.
void show_box(GtkWindow* parent, const Box& box, std::function<void(int response)> done) {
  // The text goes in as an argument to "%s", never as the format itself, so a message such as "50%
  // done" is shown as written.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, box.type, box.buttons, "%s",
                                             box.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.empty() ? "Vantorine" : box.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The handler is a plain C function and cannot capture, so the callback travels on the heap as
  // its data. The notify function passed below deletes it when GTK lets go of the connection.
  auto* cb = new std::function<void(int)>(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* f = static_cast<std::function<void(int)>*>(data);
        if (*f) {
          // Moved out and emptied before the call, so a second response, even one raised while fn
          // runs, finds nothing to call.
          auto fn = std::move(*f);
          *f = nullptr;
          fn(response);
        }
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      cb, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
      GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

}  // namespace

void register_process_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  d.add("process|exit", [&shell](const PageContext&, const json& args, Reply reply) {
    // Only an integer code is used; a missing one, a string or 1.5 ends the process with 0.
    int code = args.is_object() && args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>()
                                                                                             : 0;
    // The answer goes first, because after exit there is no one left to send it.
    reply(json(nullptr));
    shell.exit(code);
  });
  d.add("process|restart", [&shell](const PageContext&, const json&, Reply reply) {
    char self[4096];
    // readlink writes no terminating zero, so one byte is kept back for it: at most 4095 bytes are
    // read and self[n] stays inside the buffer.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return reply(err("cannot find the program to restart"));
    self[n] = '\0';
    // The new process is started before this one ends. If that fails, the page gets the error and
    // the running program stays.
    auto started = platform::spawn_process(platform::SpawnRequest{self, {}, {}, nullptr});
    if (!started) return reply(started.take_error());
    reply(json(nullptr));
    shell.exit(0);
  });
}

void register_dialog_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  auto box_op = [&shell](const char* name, GtkButtonsType buttons) {
    std::string op = std::string("plugin:dialog|") + name;
    // A box with a single OK button has nothing to decide, so it answers null; confirm and ask
    // answer true or false.
    bool answers = buttons != GTK_BUTTONS_OK;
    return [&shell, op, buttons, answers](const PageContext& page, const json& args, Reply reply) {
      auto box = read_box(args, op);
      if (!box) return reply(box.take_error());
      box->buttons = buttons;
      // The operation returns while the box is open, so the handler keeps its own copy of reply.
      // The box itself is only read during this call and may stay local.
      show_box(shell.gtk_window(page.label), *box, [reply, answers](int response) {
        // OK comes from confirm and Yes from ask. Cancel, No and closing the box by its frame all
        // answer false.
        if (answers)
          reply(json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
        else
          reply(json(nullptr));
      });
    };
  };
  d.add("dialog|message", box_op("message", GTK_BUTTONS_OK));
  d.add("dialog|confirm", box_op("confirm", GTK_BUTTONS_OK_CANCEL));
  d.add("dialog|ask", box_op("ask", GTK_BUTTONS_YES_NO));

  auto chooser_op = [&shell](const char* name, bool save) {
    std::string op = std::string("plugin:dialog|") + name;
    return [&shell, op, save](const PageContext& page, const json& args, Reply reply) {
      // These defaults hold when the page sends no object: one existing file is chosen.
      bool directory = false, multiple = false;
      std::string title;
      if (args.is_object()) {
        directory = args.value("directory", false);
        multiple = args.value("multiple", false);
        title = args.value("title", "");
      }
      // Saving takes precedence, so "directory" has no effect on the save operation.
      GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                    : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkWidget* dialog = gtk_file_chooser_dialog_new(
          title.empty() ? nullptr : title.c_str(), shell.gtk_window(page.label), action, "_Cancel",
          GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      // GTK does not allow multiple selection in save mode, so the page's wish is dropped there.
      gtk_file_chooser_set_select_multiple(chooser, multiple && !save);
      if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (args.is_object()) {
        if (auto dp = args.value("defaultPath", std::string()); !dp.empty()) {
          // When saving, a path that is not an existing folder is taken as the file to propose. In
          // the other cases the path is the folder to start in.
          if (save && !g_file_test(dp.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_filename(chooser, dp.c_str());
          else
            gtk_file_chooser_set_current_folder(chooser, dp.c_str());
        }
        if (auto f = args.find("filters"); f != args.end() && f->is_array()) {
          for (const auto& entry : *f) {
            if (!entry.is_object()) continue;
            // A new filter has a floating reference, which the chooser takes over when it is
            // added, so nothing is released here.
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, entry.value("name", "").c_str());
            // Extensions come without a dot: "png" becomes the pattern "*.png". Entries that are
            // not strings are skipped.
            if (auto ex = entry.find("extensions"); ex != entry.end() && ex->is_array())
              for (const auto& e : *ex)
                if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
          }
        }
      }
      auto* cb = new Reply(std::move(reply));
      bool many = multiple && !save;
      g_signal_connect_data(
          dialog, "response", G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer data) {
            auto* r = static_cast<Reply*>(data);
            if (!*r) return;
            // Taken out and emptied first, so the page gets one answer even if another response
            // follows.
            Reply answer = std::move(*r);
            *r = nullptr;
            GtkFileChooser* c = GTK_FILE_CHOOSER(dlg);
            // The mark stands in for a capture, which this C callback cannot have; it is set
            // below, before the dialog is shown.
            bool want_list = g_object_get_data(G_OBJECT(dlg), "vt-many") != nullptr;
            // Cancelling or closing answers null in list mode too, not an empty array.
            if (response != GTK_RESPONSE_ACCEPT) {
              answer(json(nullptr));
            } else if (want_list) {
              json out = json::array();
              // The list and its names belong to the caller. Each name is copied into the JSON
              // before it is freed, and then the list cells go.
              GSList* names = gtk_file_chooser_get_filenames(c);
              for (GSList* l = names; l; l = l->next) {
                out.push_back(static_cast<char*>(l->data));
                g_free(l->data);
              }
              g_slist_free(names);
              answer(out);
            } else {
              // GTK gives null when the choice has no local path; the page then gets null, and
              // g_free accepts it.
              gchar* file = gtk_file_chooser_get_filename(c);
              answer(file ? json(file) : json(nullptr));
              g_free(file);
            }
            gtk_widget_destroy(GTK_WIDGET(dlg));
          }),
          cb, [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); }, GConnectFlags(0));
      if (many) g_object_set_data(G_OBJECT(dialog), "vt-many", GINT_TO_POINTER(1));
      gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
      gtk_widget_show_all(dialog);
    };
  };
  d.add("dialog|open", chooser_op("open", false));
  d.add("dialog|save", chooser_op("save", true));
}

void register_window_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  auto add = [&](const std::string& name, WindowBody body) { d.add("window|" + name, on_window(shell, name, std::move(body))); };
  // Turns a yes-or-no getter into a window body, for questions that take no arguments and cannot
  // fail.
  auto flag = [&](const std::string& name, std::function<bool(GtkWindow*)> get) {
    add(name, [get](GtkWindow* w, const json&, const std::string&) -> Result<json> { return json(get(w)); });
  };
  // Getters below copy this helper, as they run long after this function has returned. Before the
  // window is realized it reports false for any state.
  auto state = [](GtkWindow* w, GdkWindowState bit) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    return g && (gdk_window_get_state(g) & bit);
  };
  auto toggle_maximize = [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    if (gtk_window_is_maximized(w))
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
    return json(nullptr);
  };

  add("minimize", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    gtk_window_iconify(w);
    return json(nullptr);
  });
  add("toggle_maximize", toggle_maximize);
  add("internal_toggle_maximize", [toggle_maximize](GtkWindow* w, const json& a, const std::string& op) -> Result<json> {
    // A window of fixed size is left as it is, and the page still gets null rather than an error.
    if (!gtk_window_get_resizable(w)) return json(nullptr);
    return toggle_maximize(w, a, op);
  });
  add("close", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    // Works like the title bar's close button: a delete-event handler may still refuse, and the
    // answer does not tell.
    gtk_window_close(w);
    return json(nullptr);
  });
  d.add("window|start_dragging", [&shell](const PageContext& page, const json&, Reply reply) {
    shell.start_dragging(page.label);
    reply(json(nullptr));
  });
  add("set_fullscreen", [](GtkWindow* w, const json& a, const std::string& op) -> Result<json> {
    VT_TRY_ASSIGN(on, bool_arg(a, op, "fullscreen"));
    if (on)
      gtk_window_fullscreen(w);
    else
      gtk_window_unfullscreen(w);
    return json(nullptr);
  });
  add("set_resizable", [](GtkWindow* w, const json& a, const std::string& op) -> Result<json> {
    VT_TRY_ASSIGN(on, bool_arg(a, op, "resizable"));
    gtk_window_set_resizable(w, on);
    return json(nullptr);
  });
  add("set_size", [](GtkWindow* w, const json& a, const std::string& op) -> Result<json> {
    // Both sides are checked before the window is touched, so one bad value changes nothing.
    VT_TRY_ASSIGN(width, size_part(a, op, "width"));
    VT_TRY_ASSIGN(height, size_part(a, op, "height"));
    gtk_window_resize(w, width, height);
    ask_size(w, width, height);
    return json(nullptr);
  });
  add("center", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    // Before it is realized, the window has no place on a monitor and the primary one is used.
    // Without that either, nothing moves.
    GdkMonitor* m = g ? gdk_display_get_monitor_at_window(display, g) : gdk_display_get_primary_monitor(display);
    if (!m) return json(nullptr);
    GdkRectangle area;
    gdk_monitor_get_workarea(m, &area);
    auto [width, height] = coming_size(w);
    // Half the spare room goes on each side, counted from the area's origin: an area of 1600 by
    // 860 at 0,40 and a size of 800 by 600 give 400,170.
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return json(nullptr);
  });

  flag("is_maximized", [](GtkWindow* w) { return gtk_window_is_maximized(w) != 0; });
  flag("is_fullscreen", [state](GtkWindow* w) { return state(w, GDK_WINDOW_STATE_FULLSCREEN); });
  flag("is_minimized", [state](GtkWindow* w) { return state(w, GDK_WINDOW_STATE_ICONIFIED); });
  flag("is_focused", [](GtkWindow* w) { return gtk_window_is_active(w) != 0; });
  flag("is_decorated", [](GtkWindow* w) { return gtk_window_get_decorated(w) != 0; });
  flag("is_resizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != 0; });
  // Same test as is_resizable, so fixing the size also turns this answer to false.
  flag("is_maximizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != 0; });
  flag("is_minimizable", [](GtkWindow*) { return true; });
  flag("is_closable", [](GtkWindow* w) { return gtk_window_get_deletable(w) != 0; });
  flag("is_visible", [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)) != 0; });
  flag("is_enabled", [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)) != 0; });
  flag("is_always_on_top", [state](GtkWindow* w) { return state(w, GDK_WINDOW_STATE_ABOVE); });
  add("title", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    // GTK returns null for an untitled window; the page gets an empty string instead.
    const char* t = gtk_window_get_title(w);
    return json(t ? t : "");
  });
  add("theme", [](GtkWindow*, const json&, const std::string&) -> Result<json> {
    gboolean dark = FALSE;
    // A setting of the whole process, so the answer does not depend on the calling window.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return json(dark ? "dark" : "light");
  });
  add("scale_factor", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    return json(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
  });
  // Sizes and positions in physical pixels, as a scaled display counts them.
  add("inner_size", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    // The child's allocation is the room the content has; a window without a child reports its
    // own.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    GtkAllocation a;
    gtk_widget_get_allocation(child ? child : GTK_WIDGET(w), &a);
    return size_json(a.width * s, a.height * s);
  });
  add("outer_size", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    int s = gtk_widget_get_scale_factor(GTK_WIDGET(w)), width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return size_json(width * s, height * s);
  });
  // Both names share one body and so give the same point: 100,50 with scale 2 is answered as
  // 200,100.
  for (const char* name : {"inner_position", "outer_position"})
    add(name, [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
      int s = gtk_widget_get_scale_factor(GTK_WIDGET(w)), x = 0, y = 0;
      gtk_window_get_position(w, &x, &y);
      return json{{"x", x * s}, {"y", y * s}};
    });
  add("current_monitor", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    // There is no fallback to the primary monitor here, unlike in center.
    return monitor_json(g ? gdk_display_get_monitor_at_window(display, g) : nullptr, w);
  });
  add("primary_monitor", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w))), w);
  });
  add("monitor_from_point", [](GtkWindow* w, const json& a, const std::string&) -> Result<json> {
    // A missing coordinate counts as 0 and a fraction is cut off. GDK answers with a nearby
    // monitor when the point lies on none.
    int x = a.is_object() ? static_cast<int>(a.value("x", 0.0)) : 0;
    int y = a.is_object() ? static_cast<int>(a.value("y", 0.0)) : 0;
    return monitor_json(gdk_display_get_monitor_at_point(gtk_widget_get_display(GTK_WIDGET(w)), x, y), w);
  });
  add("available_monitors", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    json out = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      out.push_back(monitor_json(gdk_display_get_monitor(display, i), w));
    return out;
  });
  add("cursor_position", [](GtkWindow* w, const json&, const std::string&) -> Result<json> {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w)));
    int x = 0, y = 0;
    // With no seat the position stays at 0,0.
    if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return json{{"x", x}, {"y", y}};
  });
  d.add("window|get_all_windows", [&shell](const PageContext&, const json&, Reply reply) {
    reply(json(shell.labels()));
  });
}

void register_plugins(Shell& shell) {
  auto& d = shell.dispatcher();
  const auto& ctx = shell.context();
  auto dir = launcher_data_dir();
  // The accounts, the token key and the store's files: never the page's.
  PathScope scope{scope_roots(ctx.grants, ctx.config.identifier), {}};
  // Has to happen before scope goes to the opener and fs operations below. If no data folder was
  // found, there is none to add and the store gets an empty path.
  if (dir) scope.secrets.push_back(*dir);
  register_store_plugin(d, dir ? *dir : std::filesystem::path());
  register_updater_plugin(shell);
  register_process_plugin(shell);
  register_dialog_plugin(shell);
  register_opener_plugin(d, ctx.grants, scope);
  register_fs_plugin(d, scope);
  register_shell_plugin(d, ctx.config);
  register_window_plugin(shell);
  register_app_plugin(d, ctx.config);
}

}  // namespace vt::shell
