// The play button in the real launcher window, pressed as every player
// presses it: with the pointer on it, which stays there a moment and then
// leaves. The busy button shows the busy picture alone, inside its box; the
// hover only brings the hover picture, painted from the start, on top.
#include <string>

#include "screens/main_page_steps.h"
#include "screens/screen_pixels.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// The two purples of the hover picture ("button_jugar_on.png").
bool hover_purple(Rgb p) { return near(p, {139, 92, 246}, 24) || near(p, {124, 58, 237}, 24); }
// The light grey letters of the greyed busy picture.
bool busy_grey(Rgb p) {
  return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 25 && std::min({p.r, p.g, p.b}) > 120;
}

TEST(PlayButtonWindow, PressedWithThePointerOnItTheBusyButtonShowsNoHoverPicture) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // The launch waits at its first request, so the page stays busy.
  w->world().script({{"path", "/server/api/modpack/info"}, {"delay_ms", 600000}});
  ASSERT_TRUE(show_main_page_with_account(*w));

  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  // From the button to the window's right and bottom edges: a hover picture
  // left behind is drawn shifted that way.
  auto size = w->eval("return [innerWidth, innerHeight];");
  ASSERT_TRUE(size.ok);
  PageBox area{button->left - 20, button->top - 20, size.value[0].get<double>() - button->left + 20,
               size.value[1].get<double>() - button->top + 20};
  auto purple_in = [&](const std::string& shot) { return count_pixels(w->screenshot(shot), area, hover_purple); };
  const int at_rest = purple_in("play-button-ready");

  // The hover picture shows under the pointer: what the check looks for is there.
  move_pointer(*w, button->center_x(), button->center_y());
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play-button:hover');", 10s));
  int hovered = 0;
  pump_until([&] { return (hovered = purple_in("play-button-hover")) > at_rest + 2000; }, 10s);
  EXPECT_GT(hovered, at_rest + 2000) << "the hover picture is not seen under the pointer";

  click_pointer();
  ASSERT_TRUE(w->wait_for(
      "const b = document.querySelector('.play-button');"
      "return b.disabled && b.querySelector('img.shown').getAttribute('src') === 'buttons/button_salir.png'"
      " && document.querySelector('.status-msg')?.textContent === 'Checking for updates…';",
      20s));
  // The pointer has stayed on the pressed button; now it leaves.
  move_pointer(*w, 300, 300);
  ASSERT_TRUE(w->wait_for("return !document.querySelector('.play-button:hover');", 10s));

  // Once the busy frame has landed (its greyed picture is seen in the button's
  // box, so an older frame cannot pass) the area holds no more purple than at
  // rest; the check is given time for the web view to draw.
  int busy = 0, grey = 0;
  pump_until(
      [&] {
        auto shot = w->screenshot("play-button-busy");
        busy = count_pixels(shot, area, hover_purple);
        grey = count_pixels(shot, *button, busy_grey);
        return grey > 500 && busy <= at_rest + 50;
      },
      20s);
  EXPECT_GT(grey, 500) << "the busy picture was never seen in the button's box";
  EXPECT_LE(busy, at_rest + 50) << "the hover picture's purple is still drawn beside the busy button (" << busy
                                << " pixels, " << at_rest << " at rest)";
  EXPECT_EQ(w->eval("return document.querySelector('.play-button').disabled;").value, true)
      << "the launch ended before the busy button was looked at";
}

// The hover only brings the hover picture on top: all its painting, its glow
// too, is done before the pointer comes, in plain and golden mode alike. A
// glow first painted at the hover held back the frame that brought it, and
// every other change of that frame, for seconds on a busy machine.
TEST(PlayButtonWindow, TheHoverPictureIsPaintedWithItsGlowBeforeThePointerComes) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  ASSERT_TRUE(show_main_page_with_account(*w));
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';",
                  60s));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  // What the hover picture is painted with, and whether it is on top at the
  // button's centre.
  const std::string look =
      "const i = document.querySelector('.play-button-hover'), s = getComputedStyle(i);"
      "const b = document.querySelector('.play-button').getBoundingClientRect();"
      "return { paint: [s.filter, s.opacity, s.transform, s.mixBlendMode],"
      " top: document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2) === i };";
  // Golden mode comes by its key sequence, typed with the pointer away.
  struct Mode {
    const char* name;
    std::string keys, reached;
  };
  for (const Mode& mode : {Mode{"plain", "", "return !document.querySelector('.golden-mode');"},
                           Mode{"golden", "truvaldo", "return !!document.querySelector('.golden-mode');"}}) {
    SCOPED_TRACE(mode.name);
    move_pointer(*w, 300, 300);
    if (!mode.keys.empty()) type_on_keyboard(*w, mode.keys);
    ASSERT_TRUE(w->wait_for(mode.reached, 20s));
    ASSERT_TRUE(w->wait_for("return !document.querySelector('.play-button:hover');", 10s));
    auto before = w->eval(look);
    ASSERT_TRUE(before.ok) << before.error;
    EXPECT_EQ(before.value["top"], false);

    move_pointer(*w, button->center_x(), button->center_y());
    ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play-button:hover');", 10s));
    auto hovered = w->eval(look);
    ASSERT_TRUE(hovered.ok) << hovered.error;
    EXPECT_EQ(hovered.value["top"], true) << "the hover picture is not on top under the pointer";
    EXPECT_NE(hovered.value["paint"][0].get<std::string>().find("drop-shadow"), std::string::npos)
        << "the hover picture shows no glow: " << hovered.value["paint"][0];
    EXPECT_EQ(before.value["paint"], hovered.value["paint"]) << "the hover picture is painted anew at the hover";
  }
}

}  // namespace
}  // namespace vt::test
