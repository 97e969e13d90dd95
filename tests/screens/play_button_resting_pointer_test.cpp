// The play button under a pointer at rest while the window changes size or
// place (the first-run wizard's full screen giving way to the centred window,
// a move): the button shows the picture of where the pointer is now, not of
// where it was in the window's old coordinates.
#include "screens/main_page_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// The configured window, centred on the 1920 x 1080 screen.
constexpr int kWidth = 1375, kHeight = 775;
constexpr int kLeft = (1920 - kWidth) / 2, kTop = (1080 - kHeight) / 2;

bool fullscreen(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  return g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN);
}

bool normal_and_centred(GtkWindow* window) {
  int width = 0, height = 0, x = -1, y = -1;
  gtk_window_get_size(window, &width, &height);
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_origin(g, &x, &y);
  return !fullscreen(window) && width == kWidth && height == kHeight && x == kLeft && y == kTop;
}

std::pair<int, int> pointer_on_screen() {
  Window root = 0, child = 0;
  int x = -1, y = -1, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(x_display(), DefaultRootWindow(x_display()), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

// A point of the play button as the main page lays it out in the configured
// window (its lower right); checked against the page's own box below.
constexpr int kButtonX = 1196, kButtonY = 705;

bool inside(const PageBox& b, double x, double y) {
  return x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height;
}

// The pointer rests at the screen's point (x, y) from the wizard's first step
// on; once the wizard has given way to the main page in the centred window,
// the page must tell `hovered` for the play button, and keep telling it.
void rest_pointer_through_the_wizard(int x, int y, bool hovered, const std::string& shot) {
  auto w = LauncherWindow::start({.setup_done = false, .window_manager = true});
  ASSERT_TRUE(w);
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/setup' && !!document.querySelector('.modpack-card.active');", 60s));
  ASSERT_TRUE(pump_until([&] { return fullscreen(window); }, 20s));
  ASSERT_TRUE(w->wait_for("return innerWidth === 1920 && innerHeight === 1080;", 10s));

  XTestFakeMotionEvent(x_display(), DefaultScreen(x_display()), x, y, CurrentTime);
  XFlush(x_display());
  pump_for(300ms);

  ASSERT_TRUE(w->eval("document.querySelector('.setup-next').click();").ok);
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.step-account .setup-offline-form input');"));
  ASSERT_TRUE(w->eval(R"(
    const field = document.querySelector('.setup-offline-form input');
    field.value = 'Nieve';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    document.querySelector('.setup-offline-form button').click();)")
                  .ok);
  ASSERT_TRUE(
      w->wait_for("return location.pathname === '/' && !!document.querySelector('.titlebar') && "
                  "!document.querySelector('.setup-wizard') && !!document.querySelector('.play-button');",
                  30s));
  ASSERT_TRUE(pump_until([&] { return normal_and_centred(window); }, 20s));
  ASSERT_TRUE(w->wait_for("return innerWidth === " + std::to_string(kWidth) + ";", 10s));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  ASSERT_TRUE(inside(*button, kButtonX, kButtonY))
      << "the play button is no longer at (" << kButtonX << ", " << kButtonY << ") of the configured window";
  ASSERT_EQ(inside(*button, x - kLeft, y - kTop), hovered);

  // The answer, once reached, holds: a hover taken from the full-screen
  // window's coordinates comes back with the page's next layout.
  const std::string hover = std::string("return !!document.querySelector('.play-button:hover') === ") +
                            (hovered ? "true" : "false") + ";";
  EXPECT_TRUE(w->wait_for(hover, 15s));
  pump_for(1500ms);
  EXPECT_EQ(w->eval(hover).value, true);
  EXPECT_EQ(pointer_on_screen(), std::make_pair(x, y)) << "the pointer moved";
  EXPECT_FALSE(w->snapshot(shot).empty());
}

// On the button once the window is centred; outside the centred window in
// the full-screen window's coordinates.
TEST(PlayButtonRestingPointer, APointerRestingOnTheButtonOnceTheWindowIsCentredShowsItsHoverPicture) {
  rest_pointer_through_the_wizard(kLeft + kButtonX, kTop + kButtonY, true, "play-button-after-wizard-hovered");
}

// On the button in the full-screen window's coordinates; inside the centred
// window, away from the button.
TEST(PlayButtonRestingPointer, APointerRestingWhereTheButtonWasInTheFullScreenWindowShowsNoHoverPicture) {
  rest_pointer_through_the_wizard(kButtonX, kButtonY, false, "play-button-after-wizard-not-hovered");
}

// The window moves down under a pointer resting on the button, the pointer
// staying inside the window: no crossing comes from the server.
TEST(PlayButtonRestingPointer, AWindowMovedFromUnderAPointerRestingOnTheButtonTakesItsHoverPictureAway) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = true});
  ASSERT_TRUE(w);
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(show_main_page_with_account(*w));
  ASSERT_TRUE(pump_until([&] { return normal_and_centred(window); }, 20s));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  move_pointer(*w, button->center_x(), button->center_y());
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play-button:hover');", 10s));

  const int down = static_cast<int>(button->height) + 20;
  gtk_window_move(window, kLeft, kTop + down);
  ASSERT_TRUE(pump_until(
      [&] {
        int x = -1, y = -1;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &x, &y);
        return x == kLeft && y == kTop + down;
      },
      20s));
  const std::string away = "return !document.querySelector('.play-button:hover');";
  EXPECT_TRUE(w->wait_for(away, 15s));
  pump_for(1500ms);
  EXPECT_EQ(w->eval(away).value, true);
}

}  // namespace
}  // namespace vt::test
