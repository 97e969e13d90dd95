#pragma once
// The main page ready to launch: an offline account, then the page shown
// anew (through the router, not a reload) so it reads the account list.
#include <string>

#include "screens/launcher_window.h"
#include "support/tiny_game.h"

namespace vt::test {

// The stand-in game as the client jar of the world's Minecraft version, its
// class as the loader's main class; false when it cannot be built here.
inline bool serve_tiny_game(World& world, const std::filesystem::path& dir, std::string* why) {
  auto state = build_tiny_game(dir / "fixtures", why);
  if (!state) return false;
  world.set_fixtures(dir / "fixtures");
  world.set_state(*state);
  return true;
}

// The page's expression for one screen shown, no change between two going on.
inline const std::string kOneScreen = "document.querySelectorAll('.app-container > *').length === 1";

// The main page shown anew, through the settings and back, once it is the
// only screen and the page's expression `ready` holds.
inline ::testing::AssertionResult show_main_page_anew(LauncherWindow& w, const std::string& ready,
                                                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  if (!w.eval("history.pushState(null, '', '/settings'); dispatchEvent(new PopStateEvent('popstate')); return true;")
           .ok ||
      !w.wait_for("return location.pathname === '/settings' && " + kOneScreen + ";"))
    return ::testing::AssertionFailure() << "the settings did not show";
  if (!w.eval("history.back(); return true;").ok ||
      !w.wait_for("return location.pathname === '/' && " + kOneScreen + " && (" + ready + ");", limit))
    return ::testing::AssertionFailure() << "the main page did not come back with " << ready;
  return ::testing::AssertionSuccess();
}

// The play button enabled, with its pictures loaded.
inline const std::string kReadyToPlay =
    "!!document.querySelector('.play-button:not(:disabled)') && !!document.querySelector('.play-button-img')"
    " && [...document.images].every((i) => i.complete)";

inline ::testing::AssertionResult show_main_page_with_account(LauncherWindow& w) {
  auto added = w.eval("return (await window.__VANTORINE__.invoke('add_offline_account', {name: 'Steve'})).name;");
  if (!added.ok) return ::testing::AssertionFailure() << "add_offline_account: " << added.error;
  return show_main_page_anew(w, kReadyToPlay);
}

}  // namespace vt::test
