#pragma once
// The real launcher window on a private X server: the launcher composed as
// the program composes it (same shell, plug-ins, setup hook and embedded
// page), with a fresh home and data folder, and every outside service, the
// core's and the page's, played by the stand-in world.
//
//   auto w = LauncherWindow::start({.setup_done = true});
//   ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play');"));
//   w->eval("document.querySelector('.play').click();");
//   w->screenshot("main-page");   // build/test-artifacts/main-page.png
//
// One at a time; tests run one after another in one process start as clean
// as in a process of their own (ctest runs each in a process of its own).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "shell/display.h"
#include "shell/launcher.h"
#include "shell/run.h"
#include "support/world.h"

// From gdk/gdkx.h, whose Xlib macros (Status) clash with the core's names.
extern "C" gboolean gdk_x11_screen_supports_net_wm_hint(GdkScreen* screen, GdkAtom property);

namespace vt::test {

class LauncherWindow {
 public:
  struct Options {
    // Sets "vt_setup_done" so the page opens on the main page, not the wizard.
    bool setup_done = true;
    // Local storage of the page at its first load.
    std::map<std::string, std::string> storage;
    // Runs a window manager (openbox) on the private display, for tests of
    // full screen, sizes and positions, which only a window manager carries out.
    bool window_manager = false;
  };

  // Fails the calling test (and answers null) when any step does not work.
  static std::unique_ptr<LauncherWindow> start(const Options& options) {
    std::unique_ptr<LauncherWindow> w(new LauncherWindow);
    if (!w->open(options)) return nullptr;
    return w;
  }

  // Runs `body` as an async function in the main page.
  ScriptOutcome eval(const std::string& body) { return run_page_script(view(), body); }

  // Polls `condition` (a function body answering true or false) while the
  // main loop runs.
  bool wait_for(const std::string& condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      auto r = eval(condition);
      if (r.ok && r.value == true) return true;
      pump_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Saves what the main window shows as build/test-artifacts/<name>.png,
  // once the web view has drawn something (or after 10 s).
  std::filesystem::path screenshot(const std::string& name) {
    std::filesystem::path png = artifacts_dir() / (name + ".png");
    GtkWidget* widget = GTK_WIDGET(launcher_.shell->gtk_window("main"));
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window) return {};
    GdkPixbuf* shot = nullptr;
    pump_until(
        [&] {
          if (shot) g_object_unref(shot);
          // From the screen, not the window: the web view draws into windows of its own.
          int x = 0, y = 0;
          gdk_window_get_origin(window, &x, &y);
          shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, gdk_window_get_width(window),
                                            gdk_window_get_height(window));
          return shot && !uniform(shot);
        },
        std::chrono::seconds(10));
    if (!shot) return {};
    gdk_pixbuf_save(shot, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return png;
  }

  // What the web view itself draws, as build/test-artifacts/<name>.png: also
  // what it composites with GL (a playing video), which the screen of the
  // private X server does not show.
  std::filesystem::path snapshot(const std::string& name) {
    std::filesystem::path png = artifacts_dir() / (name + ".png");
    struct Shot {
      bool done = false;
      cairo_surface_t* surface = nullptr;
    } shot;
    webkit_web_view_get_snapshot(
        view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* s = static_cast<Shot*>(data);
          s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          s->done = true;
        },
        &shot);
    if (!pump_until([&] { return shot.done; }, std::chrono::seconds(20)) || !shot.surface) return {};
    cairo_status_t written = cairo_surface_write_to_png(shot.surface, png.c_str());
    cairo_surface_destroy(shot.surface);
    return written == CAIRO_STATUS_SUCCESS ? png : std::filesystem::path{};
  }

  World& world() { return *world_; }
  const std::filesystem::path& home() const { return home_; }
  // The roaming folder ($XDG_DATA_HOME).
  std::filesystem::path data_home() const { return home_ / "data"; }
  App& app() { return *launcher_.app; }
  shell::Shell& shell() { return *launcher_.shell; }
  WebKitWebView* view() { return launcher_.shell->web_view("main"); }

  // What this window's test leaves is gone before the next one starts: its
  // windows (the launcher's parts live on, see `open`), the page's storage in
  // the process's one web context (a wizard finished here had the next test's
  // start on the main page) and the home folder, which the next test in this
  // process gets under the same name. The window manager stays for the next
  // test that wants one (see `start_window_manager`).
  ~LauncherWindow() {
    if (launcher_.shell) {
      launcher_.events->attach(nullptr);
      for (const auto& label : launcher_.shell->labels())
        if (GtkWindow* window = launcher_.shell->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(window));
      forget_website_data();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  LauncherWindow() = default;

  static void forget_website_data() {
    // On the heap: an answer later than the wait still has its flag.
    auto* done = new bool(false);
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer done) {
          webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
          *static_cast<bool*>(done) = true;
        },
        done);
    if (pump_until([&] { return *done; }, std::chrono::seconds(30))) delete done;
  }

  // One colour all over: the web view has not drawn yet.
  static bool uniform(GdkPixbuf* shot) {
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
    for (int row = 0; row < height; row += 7)
      for (int col = 0; col < width; col += 7) {
        const guchar* p = pixels + row * stride + col * channels;
        if (p[0] != pixels[0] || p[1] != pixels[1] || p[2] != pixels[2]) return false;
      }
    return true;
  }

  // The port the embedded page was made for: as given, else as the last page
  // build recorded it, else the demo's.
  static int page_world_port() {
    const char* port = std::getenv("VANTORINE_WORLD_PORT");
    if (port && *port) return std::atoi(port);
    int recorded = 0;
    if (std::ifstream(std::filesystem::path(VT_BINARY_DIR) / "page-world-port") >> recorded) return recorded;
    return 47800;
  }

  bool open(const Options& options) {
    if (start_private_display().empty()) {
      ADD_FAILURE() << "Xvfb could not start";
      return false;
    }
    home_ = std::filesystem::temp_directory_path() / ("vt-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(home_);
    for (const char* sub : {"data", "config", "cache", "run"}) std::filesystem::create_directories(home_ / sub);
    std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    // No Discord of the machine's own is reached.
    setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);

    try {
      world_ = std::make_unique<World>(std::filesystem::path{}, page_world_port());
      world_->point_core_services();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " (the page's world port " << page_world_port() << " may be taken)";
      return false;
    }

    shell::prepare_environment();
    if (!gtk_init_check(nullptr, nullptr)) {
      ADD_FAILURE() << "gtk_init failed";
      return false;
    }
    if (!options.window_manager) stop_window_manager();
    if (options.window_manager && !window_manager() && !start_window_manager()) return false;
    auto context = shell::build_context_on_thread(shell::build_app_context, std::cerr);
    if (!context) {
      ADD_FAILURE() << "the application context could not be built";
      return false;
    }
    // The launcher's parts live to the end of the process and read the
    // context, so it does too: a later window's test in the same process
    // still has an earlier page sending messages to its shell.
    context_ = new shell::AppContext(std::move(*context));
    auto opened = shell::open_launcher(*context_);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      return false;
    }
    launcher_ = *opened;
    // Before the loop first runs, so the page's first load already has it.
    seed_storage(options);
    if (!wait_for("return location.protocol === 'vantorine:' && document.readyState === 'complete' && "
                  "!!document.querySelector('.app-container > *');",
                  std::chrono::seconds(180))) {
      ADD_FAILURE() << "the page did not load in the main window";
      return false;
    }
    return true;
  }

  bool start_window_manager() {
    // An earlier window manager may have left its mark on the screen, and GDK
    // remembers what that one supported: this one is running once it has set
    // the mark anew.
    GdkWindow* root = gdk_get_default_root_window();
    GdkAtom mark = gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK");
    GdkAtom names = gdk_atom_intern_static_string("_NET_DESKTOP_NAMES");
    gdk_property_delete(root, mark);
    gdk_property_delete(root, names);
    gdk_display_sync(gdk_display_get_default());
    window_manager() = std::make_unique<Child>(
        spawn_tied([] { execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr)); }));
    GdkScreen* screen = gdk_screen_get_default();
    auto has = [&](GdkAtom property) {
      guchar* data = nullptr;
      gint length = 0;
      const bool set = gdk_property_get(root, property, GDK_NONE, 0, 1, FALSE, nullptr, nullptr, &length, &data) &&
                       length > 0;
      g_free(data);
      return set;
    };
    // The mark is up before it has taken the windows already there, and a
    // window shown meanwhile was dropped (its map never answered); it names
    // the desktops after that.
    auto marked = [&] { return has(mark) && has(names); };
    bool running = window_manager()->started() &&
                   pump_until(
                       [&] {
                         return marked() &&
                                gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string(
                                                                                "_NET_WM_STATE_FULLSCREEN"));
                       },
                       std::chrono::seconds(10));
    if (!running) ADD_FAILURE() << "the window manager (openbox) did not start";
    return running;
  }

  // One per process, kept from one test to the next: the launcher's window
  // under one started after an earlier one had ended never drew (GTK waited
  // for ever for the answer to its first change of size). Asked to end, it
  // gives its windows back and takes its marks off the screen.
  static std::unique_ptr<Child>& window_manager() {
    static std::unique_ptr<Child> wm;
    return wm;
  }

  static void stop_window_manager() {
    auto& wm = window_manager();
    if (!wm) return;
    kill(wm->pid(), SIGTERM);
    wm->wait_exit(std::chrono::seconds(10));
    wm.reset();
  }

  void seed_storage(const Options& options) {
    json items = json::object();
    for (const auto& [k, v] : options.storage) items[k] = v;
    if (options.setup_done && !items.contains("vt_setup_done")) items["vt_setup_done"] = "true";
    std::string script =
        "(() => { if (sessionStorage.getItem('__seeded')) return;"
        " sessionStorage.setItem('__seeded', '1');"
        " const items = " +
        items.dump() +
        ";"
        " for (const k of Object.keys(items)) localStorage.setItem(k, items[k]); })();";
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view());
    WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user);
    webkit_user_script_unref(user);
  }

  std::filesystem::path home_;
  std::unique_ptr<World> world_;
  shell::AppContext* context_ = nullptr;
  shell::Launcher launcher_{};
};

}  // namespace vt::test
