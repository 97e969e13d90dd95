// The main page in the real launcher window: the play button starts a
// launch end to end against the stand-in world (which serves a tiny Java
// game as the client jar), the page follows it, and the window carries the
// launcher's icon.
#include <gtest/gtest.h>
#include <fstream>

#include "screens/launcher_window.h"
#include "screens/main_page_steps.h"
#include "shell/window_icon.h"

namespace vt::test {
namespace {

json value_of(ScriptOutcome r) { return r.ok ? r.value : json{{"script failed", r.error}}; }

TEST(MainPageWindow, PlayButtonLaunchesTheGameEndToEndAndReturnsToReady) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  std::string why;
  if (!serve_tiny_game(w->world(), w->home() / "game", &why)) GTEST_SKIP() << why;

  // An offline account, then the main page shown anew (through the router,
  // not a reload) so it reads the list.
  auto added = w->eval("return (await window.__VANTORINE__.invoke('add_offline_account', {name: 'Steve'})).name;");
  ASSERT_TRUE(added.ok) << added.error;
  ASSERT_TRUE(show_main_page_anew(*w,
                                  "!!document.querySelector('.play-button:not(:disabled)')"
                                  " && !!document.querySelector('.play-button-img')"
                                  " && document.querySelector('.account-type')?.textContent === 'Cuenta No Premium'"
                                  " && document.querySelector('.username')?.textContent === 'Steve'"))
      << value_of(w->eval("return document.body.innerHTML.slice(0, 400);")).dump();

  // Every text the status line shows, and the bar's widths, as they come.
  ASSERT_TRUE(w->eval(R"(
    window.__seen = { statuses: [], widths: [] };
    const root = document.querySelector('.launcher-layout');
    new MutationObserver(() => {
      const t = document.querySelector('.status-indicator')?.textContent ?? '';
      const s = window.__seen.statuses;
      if (t && s[s.length - 1] !== t) s.push(t);
      const bar = document.querySelector('.bottom-progress-bar');
      if (bar && bar.style.width) window.__seen.widths.push(bar.style.width);
    }).observe(root, { subtree: true, childList: true, characterData: true, attributes: true });
    document.querySelector('.play-button').click();
    return true;)")
                  .ok);

  // The game runs: its log reaches the strip and the button is the busy one.
  ASSERT_TRUE(
      w->wait_for("const l = document.querySelector('.minimal-log-line');"
                  "return !!l && l.textContent.startsWith('LOG › [');",
                  std::chrono::seconds(240)))
      << value_of(w->eval("return [window.__seen, document.querySelector('.status-indicator')?.textContent];"))
             .dump();
  EXPECT_TRUE(w->wait_for("return document.querySelector('.status-msg')?.textContent === 'Launched!';"));
  EXPECT_EQ(value_of(w->eval("const b = document.querySelector('.play-button');"
                             "return [b.disabled, b.querySelector('img.shown').getAttribute('src')];")),
            json::parse(R"([true, "buttons/button_salir.png"])"));
  auto state = value_of(w->eval("return await window.__VANTORINE__.invoke('refresh_play_state', {});"));
  EXPECT_EQ(state["is_running"], true) << state.dump();
  EXPECT_FALSE(w->screenshot("main-page-running").empty());

  json seen = value_of(w->eval("return window.__seen;"));
  std::vector<std::string> statuses = seen["statuses"];
  auto shown = [&](const std::string& text) {
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
  };
  for (const char* text : {"Checking for updates…", "Downloading Minecraft 1.20.1…", "Downloading assets",
                           "Launching Minecraft…", "Launched!"})
    EXPECT_TRUE(shown(text)) << text << " in " << seen.dump();
  for (const auto& s : statuses) EXPECT_EQ(s.find('%'), std::string::npos) << s;
  EXPECT_FALSE(seen["widths"].empty()) << "the bar never took a percentage";

  // The game ends: the page turns idle again and the button is ready.
  std::ofstream(w->data_home() / ".vantorine" / "instance" / "release-game") << "";
  EXPECT_TRUE(
      w->wait_for("const b = document.querySelector('.play-button');"
                  "return !b.disabled && !!b.querySelector('.play-button-img')"
                  " && !document.querySelector('.minimal-log-line')"
                  " && !document.querySelector('.status-wrapper');",
                  std::chrono::seconds(60)))
      << value_of(w->eval("return document.querySelector('.play-section').outerHTML;")).dump();
  state = value_of(w->eval("return await window.__VANTORINE__.invoke('refresh_play_state', {});"));
  EXPECT_EQ(state["is_running"], false) << state.dump();
  EXPECT_EQ(value_of(
                w->eval("return document.querySelector('.technical-info').textContent.startsWith('Playtime: ');")),
            true);
}

TEST(MainPageWindow, WindowShowsTheLauncherIcon) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(icons), 1u);
  auto* icon = static_cast<GdkPixbuf*>(icons->data);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), shell::kWindowIconSize);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), shell::kWindowIconSize);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  std::string pixels(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(icon)),
                     static_cast<std::size_t>(gdk_pixbuf_get_byte_length(icon)));
  EXPECT_EQ(pixels, std::string(shell::default_window_icon()));
  // The main window sets none of its own, so it shows this one.
  EXPECT_EQ(gtk_window_get_icon(w->shell().gtk_window("main")), nullptr);
  g_list_free(icons);
}

}  // namespace
}  // namespace vt::test
