// The two screens that draw for themselves, in the real launcher window: the
// skin selector's 3D viewer (WebGL, a chunk of its own loaded later) and the
// snake mini-game.
#include "screens/launcher_window.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// Moves the page's router to `path`, as its own links do.
std::string go_to(const std::string& path) {
  return "history.pushState({}, '', '" + path + "'); dispatchEvent(new PopStateEvent('popstate'));";
}

// True once `screen` is the only screen shown and its fade is over.
std::string alone(const std::string& screen) {
  return "const kids = document.querySelectorAll('.app-container > *');"
         "return kids.length === 1 && kids[0].getAttribute('data-screen') === '" +
         screen + "' && !/page-fade/.test(kids[0].className);";
}

TEST(SkinSelectorWindow, The3DViewerDrawsTheActiveAccountsSkin) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  auto added = w->eval("return await window.__VANTORINE__.invoke('add_offline_account', {name: 'Ana'});");
  ASSERT_TRUE(added.ok) << added.error;
  ASSERT_TRUE(w->eval(go_to("/skin-selector")).ok);
  ASSERT_TRUE(w->wait_for(alone("SkinSelector"), 20s));
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.skin-canvas');", 20s));
  // Colours beyond the background once the model and its skin are drawn.
  const std::string drawn = R"(
    const source = document.querySelector('.skin-canvas');
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(source, 0, 0);
    const { data } = ctx.getImageData(0, 0, copy.width, copy.height);
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4) if (data[i + 3]) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return colours.size > 8;)";
  EXPECT_TRUE(w->wait_for(drawn, 30s));
  // Two painted frames, so the picture is the one drawn.
  w->eval("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
  EXPECT_FALSE(w->snapshot("skin-selector").empty());
}

TEST(SnakeWindow, TheGameShowsItsBoardAndScores) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('[data-screen=MainPage]');", 20s));
  ASSERT_TRUE(w->eval(go_to("/snake")).ok);
  ASSERT_TRUE(w->wait_for(alone("SnakeGame"), 20s));
  EXPECT_TRUE(w->wait_for("return !!document.querySelector('[data-screen=SnakeGame] .snake-scores b.score');", 20s));
  w->eval("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
  EXPECT_FALSE(w->snapshot("snake").empty());
}

}  // namespace
}  // namespace vt::test
