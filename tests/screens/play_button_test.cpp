// The play button in the real launcher window, pressed as every player
// presses it: with the pointer on it, which stays there a moment and then
// leaves. The busy button shows the busy picture alone, inside its box.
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

}  // namespace
}  // namespace vt::test
