// The play button under a pointer at rest while the window changes size or
// place (the first-run wizard's full screen giving way to the centred window,
// a move): the button shows the picture of where the pointer is now, not of
// where it was in the window's old coordinates.
#include "screens/main_page_steps.h"
#include "screens/player_input.h"
#include "screens/window_state.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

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
  ASSERT_TRUE(w->wait_for("return innerWidth === " + std::to_string(kNormalWidth) + ";", 10s));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  ASSERT_TRUE(inside(*button, kButtonX, kButtonY))
      << "the play button is no longer at (" << kButtonX << ", " << kButtonY << ") of the configured window";
  ASSERT_EQ(inside(*button, x - kCentredLeft, y - kCentredTop), hovered);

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
  rest_pointer_through_the_wizard(kCentredLeft + kButtonX, kCentredTop + kButtonY, true,
                                  "play-button-after-wizard-hovered");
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
  gtk_window_move(window, kCentredLeft, kCentredTop + down);
  ASSERT_TRUE(pump_until([&] { return position_of(window) == std::pair{kCentredLeft, kCentredTop + down}; }, 20s));
  const std::string away = "return !document.querySelector('.play-button:hover');";
  EXPECT_TRUE(w->wait_for(away, 15s));
  pump_for(1500ms);
  EXPECT_EQ(w->eval(away).value, true);
}

// The page's cover over the web view in `window`.
GtkWidget* page_cover(GtkWindow* window) {
  GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(window));
  if (!overlay || !GTK_IS_OVERLAY(overlay)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  GtkWidget* cover = nullptr;
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_DRAWING_AREA(c->data)) cover = GTK_WIDGET(c->data);
  g_list_free(children);
  return cover;
}

void count(GtkWidget*, gpointer times) { ++*static_cast<int*>(times); }

// Every place the page hears of the pointer at, from now on.
constexpr const char* kRecordPointer = R"(
  window.vtSeen = [];
  if (!window.vtRecording) {
    window.vtRecording = true;
    for (const type of ['pointerover', 'pointermove', 'mouseover', 'mousemove'])
      document.addEventListener(type, (e) => window.vtSeen.push([type, e.clientX, e.clientY]), true);
  })";

// The page's animation frames wait (the cover goes only once the page has
// drawn two), until they are let go.
constexpr const char* kHoldFrames = R"(
  if (!window.vtFrames) {
    window.vtFrames = { run: window.requestAnimationFrame.bind(window), held: [], holding: true };
    window.requestAnimationFrame = (f) => (window.vtFrames.holding ? (window.vtFrames.held.push(f), 0) : window.vtFrames.run(f));
  }
  window.vtFrames.holding = true;)";
constexpr const char* kLetFramesGo = R"(
  const frames = window.vtFrames;
  frames.holding = false;
  for (const f of frames.held.splice(0)) frames.run(f);)";

std::string seen_at(std::pair<int, int> at) {
  return "return window.vtSeen.some(([t, x, y]) => t === 'mousemove' && Math.abs(x - " + std::to_string(at.first) +
         ") <= 1 && Math.abs(y - " + std::to_string(at.second) + ") <= 1);";
}

// The pointer's place told to the view, as the window does after a change
// of its own: here while the page's frames wait, so the page knows the new
// place before the cover goes.
void tell_view_pointer_at(LauncherWindow& w, std::pair<int, int> at) {
  GtkWidget* view = GTK_WIDGET(w.view());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  e->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  e->motion.send_event = TRUE;
  e->motion.time = GDK_CURRENT_TIME;
  e->motion.x = at.first, e->motion.y = at.second;
  gdk_device_get_position_double(pointer, nullptr, &e->motion.x_root, &e->motion.y_root);
  gdk_event_set_device(e, pointer);
  gdk_event_set_source_device(e, pointer);
  gtk_widget_event(view, e);
  gdk_event_free(e);
}

std::pair<int, int> in_view(LauncherWindow& w, std::pair<int, int> on_screen) {
  auto [left, top] = screen_point(w, 0, 0);
  return {on_screen.first - left, on_screen.second - top};
}

// The window goes full screen, then back, under a pointer resting at one
// point of the screen: when the page's cover goes, the page hears of the
// pointer only where it is in the window's new coordinates. GDK's own
// crossing as the cover hid carried the old ones, and the page showed the
// old place's hover until a correction came. That shows only when the page
// has heard of the new place first (else the old place is no move to it), so
// the cover is kept up until it has.
TEST(PlayButtonRestingPointer, ThePageHearsOfARestingPointerOnlyAtItsPlaceInTheChangedWindow) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = true});
  ASSERT_TRUE(w);
  GtkWindow* window = w->shell().gtk_window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(show_main_page_with_account(*w));
  ASSERT_TRUE(pump_until([&] { return normal_and_centred(window); }, 60s));
  GtkWidget* cover = page_cover(window);
  ASSERT_TRUE(cover);
  int shown = 0, hidden = 0;
  g_signal_connect(cover, "show", G_CALLBACK(count), &shown);
  g_signal_connect(cover, "hide", G_CALLBACK(count), &hidden);

  const std::pair<int, int> rest{kCentredLeft + kButtonX, kCentredTop + kButtonY};
  struct Change {
    const char* name;
    bool fullscreen;
    int width;
  };
  for (const Change& change :
       {Change{"into full screen", true, 1920}, Change{"out of full screen", false, kNormalWidth}}) {
    SCOPED_TRACE(change.name);
    ASSERT_TRUE(w->eval(kRecordPointer).ok);
    XTestFakeMotionEvent(x_display(), DefaultScreen(x_display()), rest.first, rest.second, CurrentTime);
    XFlush(x_display());
    const auto before = in_view(*w, rest);
    ASSERT_TRUE(w->wait_for(seen_at(before), 60s));
    ASSERT_TRUE(w->eval(kRecordPointer).ok);

    // The page's frames wait until the page has heard of the pointer's new
    // place, so the cover goes only after that.
    ASSERT_TRUE(w->eval(kHoldFrames).ok);
    const int shown_before = shown, hidden_before = hidden;
    ASSERT_TRUE(w->eval(std::string("await window.__VANTORINE__.invoke('plugin:window|set_fullscreen', "
                                    "{fullscreen: ") +
                        (change.fullscreen ? "true" : "false") + "}); return true;")
                    .ok);
    ASSERT_TRUE(pump_until([&] { return fullscreen(window) == change.fullscreen && shown > shown_before; }, 60s))
        << "the cover was not held";
    ASSERT_TRUE(w->wait_for("return innerWidth === " + std::to_string(change.width) + ";", 60s));
    const auto after = in_view(*w, rest);
    ASSERT_NE(after, before);
    ASSERT_TRUE(pump_until(
        [&] {
          tell_view_pointer_at(*w, after);
          return w->wait_for(seen_at(after), 500ms);
        },
        20s));
    // From here on the page knows the pointer's new place.
    ASSERT_TRUE(w->eval(kRecordPointer).ok);
    ASSERT_TRUE(w->eval(kLetFramesGo).ok);
    ASSERT_TRUE(pump_until([&] { return hidden > hidden_before && !gtk_widget_get_visible(cover); }, 60s))
        << "the cover was not released";

    // A step of the pointer after the cover went: the page hears of it after
    // everything the view had taken before.
    const std::pair<int, int> step{rest.first + 3, rest.second + 3};
    XTestFakeMotionEvent(x_display(), DefaultScreen(x_display()), step.first, step.second, CurrentTime);
    XFlush(x_display());
    const auto stepped = in_view(*w, step);
    ASSERT_TRUE(w->wait_for(seen_at(stepped), 60s));
    auto seen = w->eval("return window.vtSeen;");
    ASSERT_TRUE(seen.ok);
    for (const auto& e : seen.value) {
      const int x = e[1].get<int>(), y = e[2].get<int>();
      const bool at_rest = std::abs(x - after.first) <= 1 && std::abs(y - after.second) <= 1;
      const bool at_step = std::abs(x - stepped.first) <= 1 && std::abs(y - stepped.second) <= 1;
      EXPECT_TRUE(at_rest || at_step) << e[0].get<std::string>() << " at (" << x << ", " << y
                                      << "), the pointer being at (" << after.first << ", " << after.second
                                      << ") (it was at (" << before.first << ", " << before.second << "))";
    }
  }
}

}  // namespace
}  // namespace vt::test
