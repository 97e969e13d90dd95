// Golden mode with the alternate logo in the real launcher window: both logo
// places play the looping video from its outside address.
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

TEST(LogoVideoWindow, GoldenModeWithTheAlternateLogoPlaysTheVideoInBothPlaces) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';"));
  type_on_keyboard(*w, "kolvetruvaldo");
  ASSERT_TRUE(w->wait_for(
      "return document.querySelectorAll('.logo-container video, .idle-logo-container video').length === 2;", 10s));

  // Each video has frames and its time moves on.
  const std::string playing = R"(
    const vs = [...document.querySelectorAll('.logo-container video, .idle-logo-container video')];
    window.__t = window.__t || vs.map(() => -1);
    const moving = vs.map((v, i) => { const m = v.currentTime > window.__t[i] && window.__t[i] >= 0; window.__t[i] = v.currentTime; return m; });
    return vs.every((v, i) => !v.error && v.readyState >= 2 && !v.paused && moving[i]);)";
  bool plays = w->wait_for(playing, 30s);
  auto state = w->eval(R"(
    return [...document.querySelectorAll('video')].map((v) => ({
      src: v.currentSrc, readyState: v.readyState, networkState: v.networkState, paused: v.paused,
      time: v.currentTime, error: v.error && v.error.message, canPlay: v.canPlayType('video/mp4')}));)");
  EXPECT_TRUE(plays) << state.value.dump();
  bool asked = false;
  for (const auto& r : w->world().log()) asked = asked || r.value("path", "") == "/media/logo.mp4";
  EXPECT_TRUE(asked) << "the video was never requested from the world";

  // The web view's own picture: its GL layers do not reach the private screen.
  EXPECT_FALSE(w->snapshot("main-page-golden-video").empty());
}

}  // namespace
}  // namespace vt::test
