// The settings page in the real launcher window: what the player does in its
// tabs reaches the core (the account store, the next launch's command line).
#include <fstream>
#include <sstream>

#include "screens/launcher_window.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Opens the settings page (it starts on the Minecraft tab) and shows `tab`.
bool open_tab(LauncherWindow& w, const std::string& tab) {
  auto moved = w.eval("history.pushState(null, '', '/settings'); dispatchEvent(new PopStateEvent('popstate'));");
  if (!moved.ok) return false;
  if (!w.wait_for("return !!document.querySelector('.settings-tab[data-tab=\"minecraft\"]');")) return false;
  auto clicked = w.eval("document.querySelector('.settings-tab-button[data-tab-id=\"" + tab + "\"]').click();");
  return clicked.ok && w.wait_for("return !!document.querySelector('.settings-tab[data-tab=\"" + tab + "\"]');");
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SettingsScreen, AnOfflineAccountAddedInTheAccountTabBecomesTheActiveAccount) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  ASSERT_TRUE(open_tab(*w, "account"));
  ASSERT_TRUE(w->wait_for(
      "return document.querySelector('.account-list')?.textContent === 'No tienes ninguna cuenta guardada.';"));

  auto typed = w->eval(R"(
    const field = document.querySelector('.offline-account-form input');
    field.value = '  Ana Lu ';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    return field.value;)");
  ASSERT_TRUE(typed.ok) << typed.error;
  EXPECT_EQ(typed.value, "");
  ASSERT_TRUE(w->wait_for(R"(
    const row = document.querySelector('.account-row');
    return !!row && row.classList.contains('account-active') &&
      row.querySelector('.account-name').textContent === 'Ana Lu';)"));
  // As the window shows it: no other screen's style changes the casing.
  auto shown = w->eval("return document.querySelector('.account-row .account-type').innerText;");
  ASSERT_TRUE(shown.ok) << shown.error;
  EXPECT_EQ(shown.value, "Offline");
  // Pictured once the settings page stands alone and its entrance has ended,
  // by the web view itself: the screen capture can still hold the main page.
  EXPECT_TRUE(
      w->wait_for("return document.querySelectorAll('.app-container > *').length === 1 &&"
                  " document.getAnimations().length === 0;"));
  EXPECT_FALSE(w->snapshot("settings-account-rows").empty());

  auto accounts = w->eval("return await window.__VANTORINE__.invoke('get_accounts');");
  ASSERT_TRUE(accounts.ok) << accounts.error;
  ASSERT_TRUE(accounts.value.is_array());
  ASSERT_EQ(accounts.value.size(), 1u);
  EXPECT_EQ(accounts.value[0]["name"], "Ana Lu");
  EXPECT_EQ(accounts.value[0]["type"], "offline");
  EXPECT_EQ(accounts.value[0]["isActive"], true);
}

TEST(SettingsScreen, MemoryChosenInTheJavaTabReachesTheNextLaunchsCommandLine) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // The stand-in Java writes the arguments it was started with here.
  const fs::path args_file = w->home() / "javaw-args.txt";
  w->world().set_state({{"corretto_args_file", args_file.string()}});
  auto added = w->eval("return await window.__VANTORINE__.invoke('add_offline_account', { name: 'Steve' });");
  ASSERT_TRUE(added.ok) << added.error;

  ASSERT_TRUE(open_tab(*w, "java"));
  auto chosen = w->eval(R"(
    const slide = (name, value) => {
      const el = document.querySelector(`input[name="${name}"]`);
      el.value = String(value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    slide('ramMax', 3072);
    slide('ramMin', 1024);
    return JSON.parse(localStorage.getItem('vt_java_settings'));)");
  ASSERT_TRUE(chosen.ok) << chosen.error;
  EXPECT_EQ(chosen.value["ramMax"], 3072);
  EXPECT_EQ(chosen.value["ramMin"], 1024);

  ASSERT_TRUE(w->eval("document.querySelector('.settings-back').click();").ok);
  // Clicked once the main page stands alone: during the change of page the
  // button found may be one about to go.
  ASSERT_TRUE(
      w->wait_for("const b = document.querySelector('.play-button');"
                  "return location.pathname === '/' && !!b && !b.disabled &&"
                  " document.querySelectorAll('.app-container > *').length === 1 &&"
                  " document.querySelector('.username')?.textContent === 'Steve';",
                  std::chrono::seconds(60)));
  ASSERT_TRUE(w->eval("document.querySelector('.play-button').click();").ok);

  // The launch installs everything from the world first; the command line
  // is read only for the two memory options (it also carries the token).
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (!has(lines_of(args_file), "-Xmx3072M") && std::chrono::steady_clock::now() < end) {
    auto failed = w->eval("return document.querySelector('.error-text')?.textContent ?? null;");
    if (failed.ok && failed.value.is_string()) FAIL() << "the launch failed: " << failed.value.get<std::string>();
    pump_for(std::chrono::milliseconds(500));
  }
  auto args = lines_of(args_file);
  ASSERT_TRUE(has(args, "-Xmx3072M")) << "the game was not started with -Xmx3072M (" << args.size()
                                      << " arguments seen)";
  EXPECT_TRUE(has(args, "-Xms1024M"));
  EXPECT_FALSE(has(args, "-Xmx2048M"));
}

}  // namespace
}  // namespace vt::test
