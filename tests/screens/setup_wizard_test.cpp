// The first-run wizard in the real launcher window: a fresh data folder opens
// it full screen, an offline account goes through it, and the main page
// follows in the configured window with the page's title bar.
#include <fstream>

#include "screens/player_input.h"
#include "screens/window_state.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used only as failure text. A wizard window filling the screen reads "1920x1080 at (0, 0), full
// screen, not resizable"; a resizable window in its normal state gets no suffix at all.
std::string describe(GtkWindow* window) {
  auto [w, h] = size_of(window);
  auto [x, y] = position_of(window);
  return std::to_string(w) + "x" + std::to_string(h) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")" +
         (fullscreen(window) ? ", full screen" : "") + (gtk_window_get_resizable(window) ? "" : ", not resizable");
}

// The steps build on each other in one window: the same GtkWindow pointer is checked before,
// during and after the wizard, so a failed ASSERT ends the test rather than letting later steps
// run on the wrong screen.
TEST(SetupWizardScreen, AFreshDataFolderGoesFullScreenThroughTheWizardToTheMainPageInTheNormalWindow) {
  auto w = LauncherWindow::start({.setup_done = false, .window_manager = true});
  ASSERT_TRUE(w);
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(window);

  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/setup' && !!document.querySelector('.modpack-card.active');", 60s));
  // The width is polled together with the full-screen state, because the state can be reported
  // before the new size has arrived.
  ASSERT_TRUE(pump_until([&] { return fullscreen(window) && size_of(window).first == 1920; }, 20s))
      << "the wizard's window is not full screen (" << size_of(window).first << "x" << size_of(window).second << ")";
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_EQ(w->eval("return document.querySelector('.titlebar') === null;").value, true);
  // The page fills the whole screen once the web view has followed the window.
  EXPECT_TRUE(w->wait_for("return innerWidth === 1920 && innerHeight === 1080;", 10s));
  pump_for(6000ms);
  EXPECT_FALSE(w->screenshot("setup-wizard-first-step").empty());

  ASSERT_TRUE(w->eval("document.querySelector('.setup-next').click();").ok);
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.step-account .setup-offline-form input');"));
  // Setting value from a script fires no event, so the input event is dispatched by hand for the
  // page to notice the text. The spaces around the name are deliberate: the account file is later
  // searched for the name without them.
  auto typed = w->eval(R"(
    const field = document.querySelector('.setup-offline-form input');
    field.value = ' Nieve ';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    document.querySelector('.setup-offline-form button').click();)");
  ASSERT_TRUE(typed.ok) << typed.error;
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.step-finish');"));
  pump_for(1500ms);
  EXPECT_FALSE(w->screenshot("setup-wizard-last-step").empty());
  // Reaching the last step must not bring the normal window back yet; that belongs to leaving the
  // wizard.
  EXPECT_TRUE(fullscreen(window));

  // The path alone is not enough, since it can change while the wizard's elements are still in the
  // page.
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/' && !!document.querySelector('.titlebar') && "
                  "!document.querySelector('.setup-wizard');",
                  20s));
  ASSERT_TRUE(pump_until([&] { return normal_and_centred(window); }, 10s)) << "the window is " << describe(window);
  EXPECT_TRUE(gtk_window_get_resizable(window));
  EXPECT_FALSE(gtk_window_get_decorated(window));
  // getItem gives null for a key that was never stored, so a string in the second place proves
  // that a modpack choice was saved.
  auto stored = w->eval("return [localStorage.getItem('vt_setup_done'), localStorage.getItem('selectedModpackId')];");
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_EQ(stored.value[0], "true");
  EXPECT_TRUE(stored.value[1].is_string());
  pump_for(500ms);
  // The web view's own picture: once it composites with GL the private
  // screen keeps showing an older frame.
  EXPECT_FALSE(w->snapshot("setup-wizard-main-page").empty());

  const fs::path accounts = w->data_home() / "net.hollowfen.vantorine" / ".vantorine" / "accounts.json";
  std::ifstream in(accounts);
  ASSERT_TRUE(in) << accounts << " is missing";
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // line turns into an ordinary test failure.
  auto file = json::parse(in, nullptr, false);
  ASSERT_FALSE(file.is_discarded());
  std::string names = file.dump();
  // The quotes are part of the search, so an untrimmed " Nieve " would not match. Searching the
  // dumped text keeps the check independent of the file's layout.
  EXPECT_NE(names.find("\"Nieve\""), std::string::npos) << "no account named Nieve in accounts.json";
}

TEST(SetupWizardScreen, LeftForTheOperatorSignInWhileFinishingTheWindowStillComesBack) {
  auto w = LauncherWindow::start({.setup_done = false, .window_manager = true});
  ASSERT_TRUE(w);
  // No operator registration open: the sign-in screen stays.
  w->world().set_state({{"operator_can_register", false}});
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/setup' && !!document.querySelector('.modpack-card.active');", 60s));
  ASSERT_TRUE(pump_until([&] { return fullscreen(window) && size_of(window).first == 1920; }, 20s))
      << "the wizard's window is " << describe(window);

  // Real key presses, not scripted events. The finish step must be showing before the second word
  // is typed.
  type_on_keyboard(*w, "skip");
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.step-finish');"));
  type_on_keyboard(*w, "admin");
  ASSERT_TRUE(w->wait_for("return location.pathname === '/login' && !document.querySelector('.setup-wizard');"));

  // Resizability is polled with the geometry because the two may not change at the same moment.
  EXPECT_TRUE(pump_until([&] { return normal_and_centred(window) && gtk_window_get_resizable(window); }, 20s))
      << "the window is " << describe(window);
  // Read after the window is back: the page is still on the sign-in screen, yet the setup is
  // already stored as done.
  EXPECT_EQ(w->eval("return [location.pathname, localStorage.getItem('vt_setup_done')];").value,
            json::parse(R"(["/login", "true"])"));
  EXPECT_TRUE(w->wait_for("return innerWidth === 1375 && innerHeight === 775;", 10s));
  pump_for(500ms);
  EXPECT_FALSE(w->snapshot("setup-wizard-left-for-sign-in").empty());
}

}  // namespace
}  // namespace vt::test
