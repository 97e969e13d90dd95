#pragma once
// Steps of the operator area's window tests.
#include <gtest/gtest.h>

#include <string>

#include "screens/launcher_window.h"

namespace vt::test {

inline std::string js_text(const std::string& s) { return json(s).dump(); }

// An operator made through the server API's sign-up, from inside the page;
// with `keep_session` its session cookie stays in the web view.
inline ::testing::AssertionResult sign_up_operator(LauncherWindow& w, bool keep_session) {
  const std::string api = w.world().url("/server");
  auto made = w.eval("const r = await fetch(" + js_text(api + "/api/auth/sign-up/email") +
                     ", {method: 'POST', credentials: '" + (keep_session ? "include" : "omit") +
                     "', headers: {'Content-Type': 'application/json'},"
                     " body: JSON.stringify({email: 'op@hollowfen.test', password: 'correct horse', name: 'Op'})});"
                     " return r.status;");
  if (!made.ok) return ::testing::AssertionFailure() << made.error;
  if (made.value != 200) return ::testing::AssertionFailure() << "sign-up answered " << made.value.dump();
  return ::testing::AssertionSuccess();
}

// A new pack made in the open operator panel, as the operator makes one.
inline ::testing::AssertionResult create_pack(LauncherWindow& w, const std::string& title) {
  auto created = w.eval(R"(
    document.querySelector('.pack-new').click();
    await new Promise((r) => setTimeout(r, 50));
    const title = document.querySelector('.new-title');
    title.value = )" + js_text(title) +
                        R"(;
    title.dispatchEvent(new Event('input', {bubbles: true}));
    document.querySelector('.pack-create').click();
    return true;)");
  if (!created.ok) return ::testing::AssertionFailure() << created.error;
  return ::testing::AssertionSuccess();
}

}  // namespace vt::test
