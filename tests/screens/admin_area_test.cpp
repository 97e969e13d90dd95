// The operator area in the real launcher window: the hidden key sequence
// typed on the keyboard opens the sign-in screen, and the session cookie of
// the server API (another site than the page's own scheme) carries the panel.
#include <string>

#include "screens/operator_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

TEST(AdminArea, TheOperatorSequenceOpensTheSignInAndItsSessionCarriesThePanel) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // An operator exists (registered without keeping its cookie), so the
  // sign-in screen stays.
  ASSERT_TRUE(sign_up_operator(*w, false));

  type_on_keyboard(*w, "admin");
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/login' && "
                  "!!document.querySelector('[data-screen=AdminLogin] form');"));
  auto submitted = w->eval(R"(
    const set = (sel, v) => {
      const el = document.querySelector(sel);
      el.value = v;
      el.dispatchEvent(new Event('input', {bubbles: true}));
    };
    set('input[placeholder=Email]', 'op@hollowfen.test');
    set('input[placeholder=Password]', 'correct horse');
    document.querySelector('form').requestSubmit();
    return true;)");
  ASSERT_TRUE(submitted.ok) << submitted.error;
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/admin' && !!document.querySelector('[data-screen=AdminPanel]');"))
      << w->eval("return document.querySelector('.auth-error')?.textContent ?? '';").value.dump();

  // Creating a pack needs the session; the new row comes from the list the
  // session reads.
  ASSERT_TRUE(create_pack(*w, "Hollowfen Survival"));
  EXPECT_TRUE(
      w->wait_for("return [...document.querySelectorAll('.pack-title')].some((e) => e.textContent === "
                  "'Hollowfen Survival') && !!document.querySelector('.admin-details');"));
  bool cookie_sent = false;
  for (const auto& r : w->world().log())
    if (r.value("path", "") == "/server/api/modpack/create")
      cookie_sent = r["headers"].value("cookie", "").find("vt_operator_session=") != std::string::npos;
  EXPECT_TRUE(cookie_sent);
  // The route's fade has ended: only the panel is left in the container.
  EXPECT_TRUE(w->wait_for("return document.querySelectorAll('.app-container > *').length === 1;"));
  // The web view puts its last frame on the screen a moment later.
  pump_for(std::chrono::milliseconds(1000));
  EXPECT_FALSE(w->screenshot("admin-panel-window").empty());
}

}  // namespace
}  // namespace vt::test
