// The fixture itself: the real launcher window opens its embedded page with
// the seeded storage, and the page's commands reach the launcher's core.
#include <algorithm>

#include "screens/launcher_window.h"

namespace vt::test {
namespace {

// The storage is written by a user script at document start, and start() answers only once the
// page is complete, so the first eval already finds both items.
TEST(LauncherWindow, OpensThePageWithItsStorageAndReachesTheCore) {
  auto w = LauncherWindow::start({.setup_done = true, .storage = {{"vt_probe", "1"}}});
  ASSERT_TRUE(w);
  auto seeded = w->eval("return [localStorage.getItem('vt_setup_done'), localStorage.getItem('vt_probe')];");
  ASSERT_TRUE(seeded.ok) << seeded.error;
  // Local storage keeps strings, so the expected values are "true" and "1" in quotes; an item that
  // was never seeded would come back as null.
  EXPECT_EQ(seeded.value, json::parse(R"(["true","1"])"));
  auto greeted = w->eval("return await window.__VANTORINE__.invoke('greet', {name: 'Ana'});");
  ASSERT_TRUE(greeted.ok) << greeted.error;
  // Only the type is checked, so the greeting's wording can change without breaking this test.
  EXPECT_TRUE(greeted.value.is_string());
  EXPECT_FALSE(w->screenshot("launcher-window").empty());
}

// A script that got into the page cannot run more script of its own making,
// embed outside content or move the page's base; the page itself still runs.
TEST(LauncherWindow, ThePageRunsUnderItsContentPolicy) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('#root *');"));
  // The listener goes in before the first attempt so that no violation is missed. The wait for the
  // frame's report lasts at most 400 × 25 ms, about 10 s. The base address is read while the base
  // element is still in place, before the clean-up removes it.
  auto tried = w->eval(R"(
    const seen = [];
    document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true;';
    document.head.appendChild(inline);
    let evaluated = 'ran';
    try { eval('1'); } catch (e) { evaluated = e.name; }
    let made = 'ran';
    try { new Function('return 1')(); } catch (e) { made = e.name; }
    const frame = document.createElement('iframe');
    frame.src = 'https://example.invalid/';
    document.body.appendChild(frame);
    const object = document.createElement('object');
    object.data = 'https://example.invalid/x.swf';
    document.body.appendChild(object);
    const base = document.createElement('base');
    base.href = 'https://example.invalid/';
    document.head.appendChild(base);
    const moved = document.baseURI;
    // The frame's refusal is reported when its load would start.
    for (let i = 0; i < 400 && !seen.includes('frame-src'); i++) await new Promise((r) => setTimeout(r, 25));
    for (const el of [frame, object, base]) el.remove();
    return {inlineRan: window.__inlineRan === true, evaluated, made, moved, seen: [...new Set(seen)].sort()};
  )");
  ASSERT_TRUE(tried.ok) << tried.error;
  // Puts the whole answer, with every directive seen, into the message of any check that fails
  // below.
  SCOPED_TRACE(tried.value.dump());
  EXPECT_EQ(tried.value["inlineRan"], false);
  EXPECT_EQ(tried.value["evaluated"], "EvalError");
  EXPECT_EQ(tried.value["made"], "EvalError");
  EXPECT_EQ(tried.value["moved"], "vantorine://localhost/");
  const json& seen = tried.value["seen"];
  // Only the frame's report is required, because it is the only one the script waits for.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "frame-src"), seen.end()) << "a frame from elsewhere loaded";
  auto greeted = w->eval("return await window.__VANTORINE__.invoke('greet', {name: 'Ana'});");
  ASSERT_TRUE(greeted.ok) << greeted.error;
  EXPECT_TRUE(greeted.value.is_string());
}

}  // namespace
}  // namespace vt::test
