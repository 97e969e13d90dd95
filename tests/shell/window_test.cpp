// The shell with a real web view on a private X server: the page comes
// from an asset table of the test's own, through the program's scheme.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "display.h"
#include "shell/plugins/register.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace vt::shell {
namespace {

using test::pump_until;
using test::run_page_script;

// The script is a module fetched from the same table, and a browser runs a module only when it
// comes with a JavaScript content type. So window.pageScriptRan turns true only if the scheme
// served both files properly.
const char* kIndex =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<script type=\"module\" crossorigin src=\"/assets/app.js\"></script></head>"
    "<body style=\"background:#1e3a8a\"><h1>Prueba</h1></body></html>";
const char* kScript = "window.pageScriptRan = true;";

// Each test gets its own shell and a freshly loaded main window, while the display and GTK are set
// up once for the suite. A failed ASSERT in SetUp skips the test body, but TearDown still runs.
class ShellWindowTest : public ::testing::Test {
 protected:
  // The order counts: gtk_init_check connects to a display at once, so the private server and the
  // environment have to be in place before it.
  static void SetUpTestSuite() {
    ASSERT_FALSE(test::start_private_display().empty()) << "Xvfb could not start";
    prepare_environment();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  // Everything the page may call is wired up before the window opens: the test's assets go into
  // the context the shell is built from, then events and windows are tied to the shell, then the
  // plugins are registered. The last wait means a test body can run scripts in a loaded page
  // straight away.
  void SetUp() override {
    auto built = build_app_context({}, {});
    ASSERT_TRUE(built.ok());
    context = std::move(*built);
    context.assets = page.table();
    shell = std::make_unique<Shell>(context, app);
    events.attach(shell.get());
    app.set_windows(shell.get());
    register_plugins(*shell);
    ASSERT_TRUE(shell->open_configured_windows().ok());
    ASSERT_TRUE(wait_loaded(main_view()));
  }

  // The event sink lets go of the shell before the shell is destroyed, so a late emit isn't passed
  // to a dead object. The short pump then lets GTK work through what the closing windows left
  // queued.
  void TearDown() override {
    events.attach(nullptr);
    shell.reset();
    test::pump_for(std::chrono::milliseconds(50));
  }

  WebKitWebView* main_view() { return shell->web_view("main"); }

  static bool wait_loaded(WebKitWebView* view) {
    return pump_until([&] {
      // The three parts join into one string: "vantorine:" + "complete" + true gives
      // "vantorine:completetrue". A blank page gives "about:completefalse", and a page still
      // loading has "loading" or "interactive" in the middle, so one comparison checks address,
      // state and script.
      auto r = run_page_script(view, "return location.protocol + document.readyState + !!window.pageScriptRan;");
      return r.ok && r.value == "vantorine:completetrue";
    });
  }

  test::ScriptOutcome page_script(const std::string& body) { return run_page_script(main_view(), body); }

  // GTK hands over the list but not the windows in it, so only the list is freed. Hidden dialogs
  // are left out, so an empty result means no box is on show, even if one still exists.
  static std::vector<GtkWidget*> message_boxes() {
    std::vector<GtkWidget*> out;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        out.push_back(GTK_WIDGET(l->data));
    g_list_free(all);
    return out;
  }

  test::TestAssets page{{{"/index.html", kIndex}, {"/assets/app.js", kScript}}};
  // Declaration order matters: app is built from events and runtime, so both stand above it.
  // Members are destroyed in reverse, so the shell goes before the context and the app it was made
  // from.
  ShellEventSink events;
  Runtime runtime{4};
  App app{events, runtime};
  AppContext context;
  std::unique_ptr<Shell> shell;
};

TEST_F(ShellWindowTest, MainWindowIsFramelessWithThePageAtItsRoot) {
  GtkWindow* w = shell->gtk_window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(gtk_window_get_decorated(w));
  EXPECT_STREQ(gtk_window_get_title(w), "Vantorine");
  // GTK gives the view its size only while the main loop runs, so the test waits for it instead of
  // reading it once.
  ASSERT_TRUE(pump_until([&] {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(main_view()), &a);
    return a.width == 1375 && a.height == 775;
  }));
  EXPECT_EQ(page_script("return location.href;").value, "vantorine://localhost/");
}

TEST_F(ShellWindowTest, CommandRoundTripResolvesOrRejectsWithTheErrorText) {
  auto ok = page_script("return await window.__VANTORINE__.invoke('greet', {name: 'Ana'});");
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value, "Hello, Ana! You've been greeted from C++!");

  // A rejection carries a plain string and not an Error object, which is why typeof is returned
  // along with the text.
  auto rejected = page_script(
      "try { await window.__VANTORINE__.invoke('greet'); return 'resolved'; }"
      "catch (e) { return [typeof e, e]; }");
  ASSERT_TRUE(rejected.ok) << rejected.error;
  EXPECT_EQ(rejected.value, json::array({"string",
                                         "invalid args `name` for command `greet`: command greet missing required "
                                         "key name"}));
  auto unknown = page_script("try { await window.__VANTORINE__.invoke('nope', {}); } catch (e) { return e; }");
  EXPECT_EQ(unknown.value, "Command nope not found");
}

TEST_F(ShellWindowTest, EventsFromAnyThreadReachListeningPagesUntilUnlistened) {
  // listen resolves to a number, which unlisten needs later to name this listener.
  auto id = page_script(
      "window.got = [];"
      "return await window.__VANTORINE__.listen('test-event', p => window.got.push(p));");
  ASSERT_TRUE(id.ok && id.value.is_number()) << id.error;
  // The thread is joined before the loop is pumped again, so emit has to return without waiting
  // for the GTK thread; otherwise this line would hang.
  std::thread([&] { app.emit("test-event", {{"text", "Descargando… 50%"}}); }).join();
  app.emit("other-event", 1);
  ASSERT_TRUE(pump_until([&] { return page_script("return window.got.length;").value == 1; }));
  EXPECT_EQ(page_script("return window.got[0];").value, json({{"text", "Descargando… 50%"}}));

  auto off = page_script("await window.__VANTORINE__.unlisten('test-event', " + id.value.dump() + "); return true;");
  ASSERT_TRUE(off.ok) << off.error;
  app.emit("test-event", 2);
  // An event that must not come can't be waited for, so the loop runs for a fixed time. The count
  // of 1 afterwards also shows that "other-event" never reached this listener.
  test::pump_for(std::chrono::milliseconds(300));
  EXPECT_EQ(page_script("return window.got.length;").value, 1);
}

TEST_F(ShellWindowTest, AReloadedPageGetsNoAnswerOrEventMeantForTheOldOne) {
  // A slow operation under a granted name: the first call answers "old"
  // after the reload, the second "new" later.
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The handler stays in the dispatcher after the test body has returned, so it shares ownership
  // of the counter instead of referring to a local. It is added without the "plugin:" prefix that
  // the page uses when calling it.
  shell->dispatcher().add("menu|new", [calls](const PageContext&, const json&, Reply reply) {
    int n = ++*calls;
    std::thread([n, reply] {
      // The old answer falls due 700 ms after the first call and the new one 1500 ms after the
      // second. With a quick reload, "old" turns up while the new page is still waiting, so a
      // mix-up would resolve its promise with the wrong text.
      std::this_thread::sleep_for(std::chrono::milliseconds(n == 1 ? 700 : 1500));
      reply(json(n == 1 ? "old" : "new"));
    }).detach();
  });
  // Not awaited: the script has to return while the call is still pending, so that the reload
  // overtakes the answer.
  page_script("window.__VANTORINE__.invoke('plugin:menu|new'); return 0;");
  page_script("await window.__VANTORINE__.listen('test-event', () => {}); return 0;");
  ASSERT_TRUE(shell->dispatcher().listens("main", "test-event"));
  webkit_web_view_reload(main_view());
  // The lost listener is the sign that the old page is gone. wait_loaded alone could pass too
  // early, since the old document also reads as complete with its script run.
  ASSERT_TRUE(pump_until([&] { return !shell->dispatcher().listens("main", "test-event"); }));
  ASSERT_TRUE(wait_loaded(main_view()));
  auto r = page_script("return await window.__VANTORINE__.invoke('plugin:menu|new');");
  EXPECT_EQ(r.value, "new");
  // Both calls reached the handler, so "old" was produced and then dropped, not simply never made.
  EXPECT_EQ(calls->load(), 2);
}

TEST_F(ShellWindowTest, UngrantedOperationIsRefusedWithTheAclText) {
  auto r = page_script(
      "try { await window.__VANTORINE__.invoke('plugin:process|restart'); return 'ran'; }"
      "catch (e) { return e; }");
  EXPECT_EQ(r.value, "Command plugin:process|restart not allowed by ACL");
  auto decorations = page_script(
      "try { await window.__VANTORINE__.invoke('plugin:window|set_decorations', {decorations: true}); }"
      "catch (e) { return e; }");
  EXPECT_EQ(decorations.value, "Command plugin:window|set_decorations not allowed by ACL");
  // The refusal text alone wouldn't show that nothing happened, so the window itself is checked
  // too.
  EXPECT_FALSE(gtk_window_get_decorated(shell->gtk_window("main")));
}

TEST_F(ShellWindowTest, WizardWindowOperationsActOnTheMainWindow) {
  // is_resizable is read while the setting is off, which gives the first false. Resizing is turned
  // back on before set_size because GTK sizes a non-resizable window by its contents.
  auto r = page_script(
      "const v = window.__VANTORINE__;"
      "await v.invoke('plugin:window|set_resizable', {resizable: false});"
      "const resizable = await v.invoke('plugin:window|is_resizable');"
      "await v.invoke('plugin:window|set_resizable', {resizable: true});"
      "await v.invoke('plugin:window|set_size', {width: 900, height: 600});"
      "await v.invoke('plugin:window|center');"
      "return [resizable, await v.invoke('plugin:window|is_maximized')];");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, json::array({false, false}));
  EXPECT_TRUE(gtk_window_get_resizable(shell->gtk_window("main")));
  ASSERT_TRUE(pump_until([&] {
    int w = 0, h = 0;
    gtk_window_get_size(shell->gtk_window("main"), &w, &h);
    return w == 900 && h == 600;
  }));
  auto bad = page_script(
      "try { await window.__VANTORINE__.invoke('plugin:window|set_size', {width: 900}); }"
      "catch (e) { return e; }");
  EXPECT_EQ(bad.value,
            "invalid args `height` for command `plugin:window|set_size`: command plugin:window|set_size missing "
            "required key height");
}

TEST_F(ShellWindowTest, UnknownPathsAreAnsweredWithTheStartPage) {
  // Each answer becomes [status, content type, body]. "/settings" is not in the table and must
  // match the start page in all three, status 200 included, while "/assets/app.js/" still finds
  // the script despite its trailing slash.
  auto r = page_script(
      "const get = async p => { const r = await fetch(p); return [r.status, r.headers.get('content-type'),"
      "  await r.text()]; };"
      "return [await get('/index.html'), await get('/settings'), await get('/assets/app.js/')];");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value[0], json::array({200, "text/html", kIndex}));
  EXPECT_EQ(r.value[1], r.value[0]);
  EXPECT_EQ(r.value[2], json::array({200, "text/javascript", kScript}));
}

TEST_F(ShellWindowTest, AlertDoesNotHoldThePageAndConfirmAnswersAPromise) {
  auto after = page_script("alert('Cuenta añadida'); return 'next statement ran';");
  EXPECT_EQ(after.value, "next statement ran");
  ASSERT_TRUE(pump_until([] { return message_boxes().size() == 1; }));
  gtk_dialog_response(GTK_DIALOG(message_boxes()[0]), GTK_RESPONSE_OK);
  ASSERT_TRUE(pump_until([] { return message_boxes().empty(); }));

  // Each round sets window.answer back to 'pending' first, so the Cancel round can't pass on the
  // true left by the OK round. Reading 'pending' with the box open shows that the promise waits
  // for the user.
  for (auto [response, answer] : {std::pair{GTK_RESPONSE_OK, true}, std::pair{GTK_RESPONSE_CANCEL, false}}) {
    auto started = page_script(
        "window.answer = 'pending';"
        "const p = confirm('¿Seguro?');"
        "p.then(v => { window.answer = v; });"
        "return p instanceof Promise;");
    EXPECT_EQ(started.value, true);
    ASSERT_TRUE(pump_until([] { return message_boxes().size() == 1; }));
    EXPECT_EQ(page_script("return window.answer;").value, "pending");
    gtk_dialog_response(GTK_DIALOG(message_boxes()[0]), response);
    ASSERT_TRUE(pump_until([&] { return page_script("return window.answer;").value == answer; }));
  }
}

// A stand-in for the system's opener, first on PATH: records each call's
// arguments as one line, "[arg][arg]".
class FakeOpener {
 public:
  // printf repeats its format for each argument, so a call with a and b writes "[a][b]", and echo
  // ends the line. The stream is a temporary, closed at the end of its statement, so the script is
  // complete before it is made executable.
  FakeOpener() {
    std::ofstream(dir_ / "xdg-open") << "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" << calls_file().string()
                                     << "'\necho >> '" << calls_file().string() << "'\n";
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
  }
  // A missing file reads as no lines, so "never called" and "just cleared" both give an empty
  // list.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::ifstream in(calls_file());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void clear() { std::filesystem::remove(calls_file()); }

 private:
  std::filesystem::path calls_file() const { return dir_ / "calls"; }
  static std::string path_after(const std::filesystem::path& dir) {
    const char* path = std::getenv("PATH");
    return dir.string() + ":" + (path ? path : "");
  }
  // path_ is initialised from dir_, so dir_ must be declared first; at the end path_ is destroyed
  // before the folder it names.
  test::TempDir dir_;
  test::ScopedEnv path_{"PATH", path_after(dir_.path())};
};

TEST_F(ShellWindowTest, MainWindowStaysOnItsPageAndAFollowedWebLinkOpensOutside) {
  FakeOpener opener;
  // The marker lives on the page's window object and is lost if the document is replaced, so it
  // reveals even a reload that ends at the same address. In the link, the HTML parser turns &amp;
  // into & and the URL parser turns the space into %20.
  page_script(
      "window.marker = 'same page';"
      "document.body.innerHTML = '<a id=web href=\"https://hollowfen.net/wiki?q=a&amp;b=c d\">w</a>"
      "<a id=file href=\"file:///etc/hostname\">f</a>'; return 0;");
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> opened;
  } cases[] = {
      {"a web link followed", "document.getElementById('web').click()", {"[https://hollowfen.net/wiki?q=a&b=c%20d]"}},
      {"a link to a file", "document.getElementById('file').click()", {}},
      {"a script sending the window away", "location.href = 'https://hollowfen.net/elsewhere'", {}},
      {"a form sent away",
       "const f = document.createElement('form'); f.action = 'https://hollowfen.net/f';"
       "document.body.appendChild(f); f.submit()",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opener.clear();
    ASSERT_TRUE(page_script(c.script + "; return 0;").ok);
    // With nothing expected, only a fixed wait can show that nothing came. Otherwise the wait ends
    // at the first call, and the further 200 ms would let a second one show up in the exact
    // comparison.
    if (c.opened.empty())
      test::pump_for(std::chrono::milliseconds(700));
    else
      EXPECT_TRUE(pump_until([&] { return !opener.calls().empty(); }, std::chrono::seconds(10)));
    test::pump_for(std::chrono::milliseconds(200));
    EXPECT_EQ(opener.calls(), c.opened);
    auto still = page_script("return [location.href, window.marker];");
    EXPECT_EQ(still.value, json::array({"vantorine://localhost/", "same page"})) << still.error;
  }
}

TEST_F(ShellWindowTest, AccountAnswersReachThePageInTheirOwnKeyOrder) {
  // A data folder of the test's own, so that listed[0] is the account just added and not one from
  // elsewhere.
  test::TempDir roaming;
  test::ScopedEnv data_home("XDG_DATA_HOME", roaming.path().string());
  // Key lists: the test's own reading of an object would sort its keys.
  auto r = page_script(
      "const v = window.__VANTORINE__;"
      "const added = await v.invoke('add_offline_account', {name: 'Ana'});"
      "const listed = await v.invoke('get_accounts');"
      "return [Object.keys(added), Object.keys(listed[0]), listed[0].name];");
  ASSERT_TRUE(r.ok) << r.error;
  json keys = {"uuid", "name", "type", "skinUrl", "skinModel", "capeUrl", "capes", "activeCapeId", "isActive"};
  EXPECT_EQ(r.value, json::array({keys, keys, "Ana"}));
}

// Records which operations the page scripts asked for, instead of acting.
class PageScriptTest : public ShellWindowTest {
 protected:
  // Runs after the base SetUp, so these handlers are added once the shell's own plugins are
  // registered. A call is noted as its name, plus its arguments if there are any:
  // "window|start_dragging", or "shell|open" followed by a space and the JSON.
  void SetUp() override {
    ShellWindowTest::SetUp();
    for (const char* op :
         {"shell|open", "opener|open_url", "window|start_dragging", "window|internal_toggle_maximize"})
      shell->dispatcher().add(op, [this, op](const PageContext&, const json& args, Reply reply) {
        asked.push_back(std::string(op) + (args.is_object() && !args.empty() ? " " + args.dump() : ""));
        reply(json(nullptr));
      });
  }
  // Returns everything asked for within 200 ms of the script, so comparing with a list also checks
  // the count: a link opened twice would fail.
  std::vector<std::string> after(const std::string& script) {
    asked.clear();
    auto r = page_script(script + "; return 0;");
    EXPECT_TRUE(r.ok) << r.error;
    test::pump_for(std::chrono::milliseconds(200));
    return asked;
  }
  std::vector<std::string> asked;
};

TEST_F(PageScriptTest, LinksToTheWebOpenOutsideOnce) {
  page_script(
      "document.body.innerHTML = '<a id=blank target=_blank href=\"https://hollowfen.net/\"><span id=inner>x</span></a>"
      "<a id=plain href=\"https://hollowfen.net/plain\">y</a><a id=ftp target=_blank href=\"ftp://x/\">z</a>'; return 0;");
  using V = std::vector<std::string>;
  // The click lands on the span and has to be traced up to the link around it. A target=_blank
  // link goes through shell|open with "path", whereas the ctrl-click below goes through
  // opener|open_url with "url".
  EXPECT_EQ(after("document.getElementById('inner').click()"), V{"shell|open {\"path\":\"https://hollowfen.net/\"}"});
  EXPECT_EQ(after("document.getElementById('plain').dispatchEvent(new MouseEvent('click', "
                  "{bubbles: true, cancelable: true, ctrlKey: true}))"),
            V{"opener|open_url {\"url\":\"https://hollowfen.net/plain\"}"});
  EXPECT_EQ(after("document.getElementById('ftp').click()"), V{});
  // A plain click on an ordinary link stays with the page (kept from
  // navigating by a listener that runs after the page scripts).
  EXPECT_EQ(after("window.addEventListener('click', e => e.preventDefault());"
                  "document.getElementById('plain').click()"),
            V{});
}

TEST_F(PageScriptTest, DragRegionMovesOrToggles) {
  page_script(
      "document.body.innerHTML = '<div id=bar data-vt-drag-region><span id=child>t</span>"
      "<b id=off data-vt-drag-region=\"false\">o</b></div>'; return 0;");
  // For a mousedown, detail is the click count: 1 for a single press, 2 for the second press of a
  // double click. Button 0 is the primary one.
  auto press = [](const char* id, int detail, int button = 0) {
    return std::string("document.getElementById('") + id + "').dispatchEvent(new MouseEvent('mousedown', " +
           "{bubbles: true, cancelable: true, button: " + std::to_string(button) +
           ", detail: " + std::to_string(detail) + "}))";
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(after(press("bar", 1)), V{"window|start_dragging"});
  EXPECT_EQ(after(press("bar", 2)), V{"window|internal_toggle_maximize"});
  EXPECT_EQ(after(press("child", 1)), V{});  // a child without the mark
  EXPECT_EQ(after(press("off", 1)), V{});
  EXPECT_EQ(after(press("bar", 1, 2)), V{});  // not the primary button
}

TEST_F(ShellWindowTest, RunTimeWindowHasNoBridgeAndItsHookCancelsNavigation) {
  std::vector<std::string> seen;
  bool closed = false;
  WindowRequest request;
  request.label = "ms-login";
  request.title = "Iniciar sesión";
  request.url = "vantorine://localhost/index.html";
  request.width = 500;
  request.height = 600;
  // Returning false cancels the navigation. Each address is recorded before the decision, so the
  // refused one is in seen as well.
  request.on_navigation = [&](const std::string& url) {
    seen.push_back(url);
    return url.find("blocked") == std::string::npos;
  };
  request.on_closed = [&] { closed = true; };
  // Asked from a worker thread, as the sign-in task does.
  std::optional<Status> created;
  std::thread worker([&] { created = shell->create_window(request); });
  // The window comes into being while this thread pumps the GTK loop, so the join has to come
  // after the wait; joining first could leave both threads waiting for each other.
  ASSERT_TRUE(pump_until([&] { return shell->web_view("ms-login") != nullptr; }));
  worker.join();
  ASSERT_TRUE(created && created->ok());
  WebKitWebView* login = shell->web_view("ms-login");
  ASSERT_TRUE(pump_until([&] { return run_page_script(login, "return document.readyState;").value == "complete"; }));
  EXPECT_EQ(run_page_script(login, "return typeof window.__VANTORINE__;").value, "undefined");
  EXPECT_FALSE(shell->create_window(request).ok());  // one window per label

  run_page_script(login, "location.href = 'vantorine://localhost/blocked'; return 0;");
  // The hook must have been heard twice, for the start page and for the blocked address. The
  // view's address is compared only after a further pause, so a navigation that went ahead anyway
  // would have time to show.
  ASSERT_TRUE(pump_until([&] { return seen.size() >= 2; }));
  test::pump_for(std::chrono::milliseconds(300));
  EXPECT_EQ(seen.back(), "vantorine://localhost/blocked");
  EXPECT_STREQ(webkit_web_view_get_uri(login), "vantorine://localhost/index.html");

  shell->close_window("ms-login");
  // The closing is complete only once on_closed has run; after that the label no longer finds a
  // view, and the main window is untouched.
  ASSERT_TRUE(pump_until([&] { return closed; }));
  EXPECT_EQ(shell->web_view("ms-login"), nullptr);
  EXPECT_NE(shell->web_view("main"), nullptr);
}

}  // namespace
}  // namespace vt::shell
