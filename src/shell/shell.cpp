/*
 * Runs the program's windows: each is a GTK toplevel with a web view, held in windows_ by a rising
 * id. Pages load from embedded assets through the program's own scheme. A page's message passes
 * the key check in on_message, goes to the dispatcher, and its answer comes back through
 * run_on_main to reply_to, which evaluates a script in the page. Events take the same road out,
 * from ShellEventSink to deliver_event. GTK, WebKit and windows_ belong to the main thread, so
 * work from other threads is posted to the main loop.
 */
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <iostream>

#include "platform/opener.h"
#include "shell/acl.h"
#include "shell/assets.h"
#include "shell/file_input.h"
#include "shell/page_cover.h"
#include "shell/pointer_hover.h"
#include "shell/window_icon.h"

namespace vt::shell {

// One open window. The map in windows_ owns it, while the signal handlers hold its raw address;
// they must be disconnected, or the widgets destroyed, before it is freed.
struct Shell::Window {
  std::uint64_t id = 0;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool bridge = false;
  // Shows the program's own page only (the configured windows).
  bool own_page_only = false;
  // Random text made for this view when it has the bridge; on_message drops messages that do not
  // carry it.
  std::string key;
  // Asked about each navigation that the own-page check lets through; false cancels it. May be
  // empty, which allows it.
  std::function<bool(const std::string&)> on_navigation;
  std::function<void()> on_closed;
  Shell* shell = nullptr;
  // Counts page loads: an answer to an earlier page is not handed to the
  // next one, whose request ids start again.
  std::uint64_t page_generation = 0;
  // The last primary press on the page: a window move starts from it.
  guint press_button = 0;
  gint press_x = 0, press_y = 0;
  guint32 press_time = 0;
};

// What make_window needs. The defaults are what create_window's callers get: a decorated window
// without the bridge and without the own-page limit. Only configured_options changes them.
struct Shell::WindowOptions {
  // Label, title, address, size and the caller's navigation and close hooks.
  WindowRequest window;
  bool decorations = true, bridge = false, fullscreen = false, maximized = false, skip_taskbar = false,
       always_on_top = false, own_page_only = false;
};

// The signal handlers of a window's view and toplevel; `data` is the Window.
struct Shell::Handlers {
  static void script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* win = static_cast<Window*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    // The text is a fresh allocation that the caller must free, so it is copied into a string
    // first.
    gchar* text = jsc_value_to_string(value);
    std::string message(text ? text : "");
    g_free(text);
    win->shell->on_message(win, message);
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data);

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* win = static_cast<Window*>(data);
    // Committed is the moment the new page replaces the old one. A request sent at generation 1
    // and answered after a reload finds generation 2, and reply_to drops the answer.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    ++win->page_generation;
    win->shell->dispatcher_.forget_window(win->label);
  }

  static gboolean button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* win = static_cast<Window*>(data);
    if (event->button == 1) {
      win->press_button = event->button;
      // Root coordinates, not the view's own, because gtk_window_begin_move_drag expects them.
      win->press_x = static_cast<gint>(event->x_root);
      win->press_y = static_cast<gint>(event->y_root);
      win->press_time = event->time;
    }
    // FALSE lets the event go on to the web view, so the page still gets its click.
    return FALSE;
  }

  // A press already released starts no move: the pointer would stay grabbed.
  static gboolean button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* win = static_cast<Window*>(data);
    if (event->button == 1) win->press_button = 0;
    return FALSE;
  }

  // Cancelled loads and loads stopped by a policy decision are left out of the log: the second
  // kind is what decide_policy causes when it ignores a navigation.
  static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
      std::cerr << "page load failed: " << (uri ? uri : "") << ": " << error->message << std::endl;
    return FALSE;
  }

  static void web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    std::cerr << "web view process ended (" << static_cast<int>(reason) << "); reloading" << std::endl;
    webkit_web_view_reload(view);
  }

  // Reached however the toplevel is destroyed, by the user or by close_window, so all the
  // bookkeeping sits in window_destroyed.
  static void destroyed(GtkWidget*, gpointer data) {
    auto* win = static_cast<Window*>(data);
    win->shell->window_destroyed(win);
  }
};

namespace {

// Runs on the default main context, later; safe from any thread.
void post(std::function<void()> fn) {
  // The closure moves to the heap because it outlives this call. The destroy notify frees it, both
  // after its single run and when the source is removed without running. Default priority puts it
  // ahead of ordinary idle work such as redrawing.
  auto* f = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      f, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// A variable that is set but empty counts as set and is kept.
void set_default_env(const char* name, const char* value) {
  if (!std::getenv(name)) setenv(name, value, 0);
}

// The scheme is registered once per process; the newest shell serves it.
Shell* g_scheme_owner = nullptr;
// Never goes back to false: the registration stays in the default web context after a Shell is
// gone, and a second one for the same scheme must not be made.
bool g_scheme_registered = false;

std::string request_path(const char* uri) {
  std::string_view u(uri ? uri : "");
  auto start = u.find("://");
  if (start == std::string_view::npos) return "/";
  auto path_start = u.find('/', start + 3);
  if (path_start == std::string_view::npos) return "/";
  auto end = u.find_first_of("?#", path_start);
  return std::string(u.substr(path_start, end == std::string_view::npos ? u.npos : end - path_start));
}

// False when the window must not go to `uri`; a web link the player
// followed is handed to the system's browser instead.
bool keep_own_page(const std::string& uri, WebKitNavigationAction* action) {
  // WebKit's navigation type tells a clicked link from a reload, a form or a script's own
  // navigation, so that main_window_navigation can treat them differently.
  bool followed = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  switch (main_window_navigation(uri, kOrigin, followed)) {
    case Navigation::load: return true;
    case Navigation::open_outside:
      if (auto opened = platform::open_url(uri); !opened)
        std::cerr << "could not open " << uri << ": " << opened.error() << std::endl;
      return false;
    case Navigation::refuse: return false;
  }
  // Reached only by a value outside the listed cases; it is refused as well.
  return false;
}

// Does not wait: with no callback given, the script's result and its errors are dropped. The null
// world name means the page's own script world.
void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

// TRUE tells WebKit that the decision was made here; FALSE leaves it to the default, which goes on
// with the load. The own-page rule comes first, so the window's hook never sees an address that
// rule refused.
gboolean Shell::Handlers::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
  auto* win = static_cast<Window*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Pages never open windows of their own.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  if (win->own_page_only && !keep_own_page(uri ? uri : "", action)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!win->on_navigation) return FALSE;
  if (!win->on_navigation(uri ? uri : "")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Call it before other threads, GTK or a web view exist: setenv is not safe beside a getenv in
// another thread, and WebKit's helper processes inherit the environment they are started with.
void prepare_environment() {
  // GTK's accessibility bridge wants a session bus; without one it stalls.
  set_default_env("NO_AT_BRIDGE", "1");
  // Each GPU painting thread keeps a GL context and caches of its own (about
  // 60 MiB at rest for the main page); one painter draws the same pixels.
  set_default_env("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0");
}

// The lock is held until the event is posted, so once attach(nullptr) returns no further event is
// queued. The payload is copied into the closure, since delivery happens later, even for a call
// from the main thread.
void ShellEventSink::emit(const std::string& event, const ordered_json& payload) {
  std::lock_guard lock(mu_);
  if (!shell_) return;
  Shell* shell = shell_;
  shell->run_on_main([shell, event, payload] { shell->deliver_event(event, payload); });
}

void ShellEventSink::attach(Shell* shell) {
  std::lock_guard lock(mu_);
  shell_ = shell;
}

// Keeps references to the context and the app, so both must outlive the shell. The constructing
// thread is recorded as the main one, and create_window compares against it.
Shell::Shell(const AppContext& context, App& app)
    : context_(context), app_(app), dispatcher_(app, context.grants), main_thread_(std::this_thread::get_id()) {
  WebKitWebContext* web = webkit_web_context_get_default();
  if (!g_scheme_registered) {
    g_scheme_registered = true;
    // The callback carries no shell pointer; handle_scheme looks up g_scheme_owner at each
    // request, so a later Shell serves without registering again.
    webkit_web_context_register_uri_scheme(
        web, kScheme, [](WebKitURISchemeRequest* r, gpointer) { Shell::handle_scheme(r, nullptr); }, nullptr,
        nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    // Secure and CORS-enabled, so module scripts and storage work on it.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  }
  g_scheme_owner = this;
  install_default_window_icon();
}

Shell::~Shell() {
  for (auto& [id, w] : windows_) {
    // Handlers go before the widgets are destroyed. Otherwise each destroy would call
    // window_destroyed, which erases from windows_ in the middle of this loop. It also means that
    // on_closed hooks do not run when the shell itself ends.
    g_signal_handlers_disconnect_by_data(w->window, w.get());
    g_signal_handlers_disconnect_by_data(w->view, w.get());
    if (WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(w->view))
      g_signal_handlers_disconnect_by_data(ucm, w.get());
    gtk_widget_destroy(GTK_WIDGET(w->window));
  }
  windows_.clear();
  if (g_scheme_owner == this) g_scheme_owner = nullptr;
}

void Shell::handle_scheme(void* raw_request, void*) {
  auto* request = static_cast<WebKitURISchemeRequest*>(raw_request);
  Shell* shell = g_scheme_owner;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Ends in "not found" when no shell is alive or when the address has another origin than
  // kOrigin, even under the same scheme.
  if (!shell || origin_of(uri ? uri : "") != kOrigin) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto served = serve_asset(shell->context_.assets, request_path(uri));
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // WebKit may read the stream after this function returns, so the body lives on the heap and
  // belongs to the GBytes, whose free function deletes it with the last reference.
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  // Also as a header, so the page's own requests see the type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  // Takes over the headers, which is why they are not released below with the response, stream and
  // bytes.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

Shell::WindowOptions Shell::configured_options(const WindowSpec& spec) const {
  WindowOptions o;
  o.window.label = spec.label;
  o.window.title = spec.title;
  // The start page is shown at the page's root path, where its router
  // starts.
  o.window.url = std::string(kOrigin) + "/" + (spec.url == "index.html" ? "" : spec.url);
  o.window.width = spec.width;
  o.window.height = spec.height;
  o.window.resizable = spec.resizable;
  o.window.centered = spec.center;
  o.decorations = spec.decorations;
  o.fullscreen = spec.fullscreen;
  o.maximized = spec.maximized;
  o.skip_taskbar = spec.skip_taskbar;
  o.always_on_top = spec.always_on_top;
  o.bridge = std::find(context_.grants.windows.begin(), context_.grants.windows.end(), spec.label) !=
             context_.grants.windows.end();
  o.own_page_only = true;
  return o;
}

Status Shell::open_configured_windows() {
  for (const auto& spec : context_.config.windows) VT_TRY(make_window(configured_options(spec)));
  return {};
}

Status Shell::create_window(WindowRequest request) {
  auto create = [this](WindowRequest& r) -> Status {
    VT_TRY(make_window({.window = std::move(r)}));
    return {};
  };
  // On the main thread the window is made directly: waiting on the future there would block the
  // very loop that has to run the posted closure.
  if (std::this_thread::get_id() == main_thread_) return create(request);
  std::promise<Status> done;
  auto result = done.get_future();
  // Capturing locals by reference works because this call stays in get() until the closure has set
  // the value. The calling thread therefore waits for the main loop to reach it.
  post([&] { done.set_value(create(request)); });
  return result.get();
}

// The view with the page bridge (when granted) and the handlers that tie it
// to its window.
WebKitWebView* Shell::make_web_view(Window* w, bool bridge) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  if (bridge) {
    gchar* key = g_uuid_string_random();
    w->key = key;
    g_free(key);
    std::string source = bridge_scripts(w->key, kOrigin);
    // Injected at document start, ahead of the page's own scripts, and in the top frame only, so
    // embedded frames do not receive the key.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no message can arrive with nobody
    // listening.
    g_signal_connect(ucm, "script-message-received::vantorine", G_CALLBACK(Handlers::script_message), w);
    webkit_user_content_manager_register_script_message_handler(ucm, "vantorine");
  }
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, "web-context",
                                              webkit_web_context_get_default(), nullptr));
  // The view holds its own reference by now.
  g_object_unref(ucm);
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  g_signal_connect(widget, "decide-policy", G_CALLBACK(Handlers::decide_policy), w);
  g_signal_connect(widget, "load-changed", G_CALLBACK(Handlers::load_changed), w);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(Handlers::button_press), w);
  g_signal_connect(widget, "load-failed", G_CALLBACK(Handlers::load_failed), nullptr);
  g_signal_connect(widget, "web-process-terminated", G_CALLBACK(Handlers::web_process_terminated), nullptr);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(Handlers::button_release), w);
  handle_file_inputs(view);
  return view;
}

Result<Shell::Window*> Shell::make_window(WindowOptions o) {
  // Labels are how callers name windows, so a second window with the same label is refused before
  // anything is created.
  for (const auto& [id, w] : windows_)
    if (w->label == o.window.label) return err("a window labelled " + o.window.label + " already exists");
  auto w = std::make_unique<Window>();
  w->id = next_window_id_++;
  w->label = o.window.label;
  w->bridge = o.bridge;
  w->own_page_only = o.own_page_only;
  w->on_navigation = std::move(o.window.on_navigation);
  w->on_closed = std::move(o.window.on_closed);
  w->shell = this;
  // Moving the unique_ptr into the map leaves the Window at the same address, so this pointer,
  // already given to the handlers, stays good. After the emplace below, w is empty and only raw
  // may be used.
  Window* raw = w.get();
  w->view = make_web_view(raw, o.bridge);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->window = GTK_WINDOW(window);
  gtk_window_set_title(w->window, o.window.title.c_str());
  gtk_window_set_default_size(w->window, o.window.width, o.window.height);
  gtk_window_set_resizable(w->window, o.window.resizable);
  gtk_window_set_decorated(w->window, o.decorations);
  gtk_window_set_skip_taskbar_hint(w->window, o.skip_taskbar);
  gtk_window_set_keep_above(w->window, o.always_on_top);
  if (o.window.centered) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window),
                    o.own_page_only ? wrap_in_page_cover(w->window, w->view) : GTK_WIDGET(w->view));
  follow_pointer_across_window_changes(w->window, w->view);
  g_signal_connect(window, "destroy", G_CALLBACK(Handlers::destroyed), raw);
  windows_.emplace(w->id, std::move(w));
  if (o.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (o.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(raw->view, o.window.url.c_str());
  return raw;
}

void Shell::window_destroyed(Window* window) {
  auto it = windows_.find(window->id);
  if (it == windows_.end()) return;
  // Taken out of the map before the hook runs, so on_closed sees the window as gone and may open
  // another with the same label. The emptiness check comes after the hook, so a window opened
  // there keeps the loop running.
  std::unique_ptr<Window> gone = std::move(it->second);
  windows_.erase(it);
  dispatcher_.forget_window(gone->label);
  if (gone->on_closed) gone->on_closed();
  if (windows_.empty() && running_) gtk_main_quit();
}

void Shell::close_window(const std::string& label) {
  run_on_main([this, label] {
    for (auto& [id, w] : windows_) {
      if (w->label != label) continue;
      // Destroying the widget runs window_destroyed at once, which erases this entry from
      // windows_; the loop must return here, as its iterator is no longer valid.
      gtk_widget_destroy(GTK_WIDGET(w->window));
      return;
    }
  });
}

void Shell::run_on_main(std::function<void()> fn) { post(std::move(fn)); }

int Shell::run_loop() {
  // Without this check, a loop entered with no window, or after an earlier exit(), would have
  // nothing left to end it.
  if (windows_.empty() || quit_asked_) return exit_code_;
  running_ = true;
  gtk_main();
  running_ = false;
  return exit_code_;
}

// Works before the loop starts too: the request is remembered and run_loop returns the code
// without entering gtk_main. The quit call is made only inside a running loop, as GTK requires.
void Shell::exit(int code) {
  exit_code_ = code;
  quit_asked_ = true;
  if (running_) gtk_main_quit();
}

GtkWindow* Shell::gtk_window(const std::string& label) const {
  for (const auto& [id, w] : windows_)
    if (w->label == label) return w->window;
  return nullptr;
}

WebKitWebView* Shell::web_view(const std::string& label) const {
  for (const auto& [id, w] : windows_)
    if (w->label == label) return w->view;
  return nullptr;
}

// In order of creation, since the map is sorted by an id that only rises.
std::vector<std::string> Shell::labels() const {
  std::vector<std::string> out;
  for (const auto& [id, w] : windows_) out.push_back(w->label);
  return out;
}

void Shell::on_message(Window* window, const std::string& text) {
  auto message = parse_bridge_message(text);
  // A message without the window's key did not come from our bridge.
  if (!message || message->key != window->key) return;
  const char* uri = webkit_web_view_get_uri(window->view);
  PageContext page{window->label, origin_of(uri ? uri : "")};
  // The answer may come after the window is closed or has loaded another page, so the closure
  // carries ids instead of the Window pointer. Window ids are not reused within a shell, so a
  // stale one cannot match a newer window.
  std::uint64_t window_id = window->id, generation = window->page_generation;
  std::int64_t id = message->id;
  dispatcher_.dispatch(page, *message, [this, window_id, generation, id](Result<ordered_json> result) {
    run_on_main([this, window_id, generation, id, result = std::move(result)]() mutable {
      reply_to(window_id, generation, id, std::move(result));
    });
  });
}

// An answer for a closed window or an earlier page is dropped silently. A failure goes to the page
// as its error text, under the same request id.
void Shell::reply_to(std::uint64_t window_id, std::uint64_t generation, std::int64_t id,
                     Result<ordered_json> result) {
  auto it = windows_.find(window_id);
  if (it == windows_.end() || it->second->page_generation != generation) return;
  evaluate(it->second->view, result.ok() ? reply_script(id, true, result.value())
                                         : reply_script(id, false, ordered_json(result.error())));
}

void Shell::deliver_event(const std::string& event, const ordered_json& payload) {
  std::string script;
  for (const auto& [id, w] : windows_) {
    if (!w->bridge || !dispatcher_.listens(w->label, event)) continue;
    // Built once, at the first listening window, and reused for the others; with no listener the
    // payload is never turned into a script.
    if (script.empty()) script = event_script(event, payload);
    evaluate(w->view, script);
  }
}

void Shell::start_dragging(const std::string& label) {
  for (const auto& [id, w] : windows_) {
    if (w->label != label || !w->press_button) continue;
    gtk_window_begin_move_drag(w->window, static_cast<gint>(w->press_button), w->press_x, w->press_y, w->press_time);
    // The window manager now holds the pointer and the release may never reach the view, so the
    // press is used up here. A second call does nothing until the next press.
    w->press_button = 0;
  }
}

// The message is dropped without an error when no window has the label or its page has no bridge.
void Shell::send_channel(const std::string& label, std::int64_t channel, const json& message) {
  for (const auto& [id, w] : windows_)
    if (w->bridge && w->label == label) evaluate(w->view, channel_script(channel, message));
}

}  // namespace vt::shell
