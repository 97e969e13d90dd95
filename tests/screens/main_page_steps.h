#pragma once
// The main page ready to launch: an offline account, then the page shown
// anew (through the router, not a reload) so it reads the account list.
#include <string>

#include "screens/launcher_window.h"

namespace vt::test {

inline ::testing::AssertionResult show_main_page_with_account(LauncherWindow& w) {
  auto added = w.eval("return (await window.__VANTORINE__.invoke('add_offline_account', {name: 'Steve'})).name;");
  if (!added.ok) return ::testing::AssertionFailure() << "add_offline_account: " << added.error;
  const std::string settled = "document.querySelectorAll('.app-container > *').length === 1";
  if (!w.eval("history.pushState(null, '', '/settings'); dispatchEvent(new PopStateEvent('popstate')); return true;")
           .ok ||
      !w.wait_for("return location.pathname === '/settings' && " + settled + ";"))
    return ::testing::AssertionFailure() << "the settings did not show";
  if (!w.eval("history.back(); return true;").ok ||
      !w.wait_for("const b = document.querySelector('.play-button');"
                  "return location.pathname === '/' && " +
                  settled +
                  " && !!b && !b.disabled && !!document.querySelector('.play-button-img')"
                  " && [...document.images].every((i) => i.complete);"))
    return ::testing::AssertionFailure() << "the main page did not come back ready to play";
  return ::testing::AssertionSuccess();
}

}  // namespace vt::test
