// A long failure of the core in the real launcher window: a Windows path
// without break points wraps inside the error box, and the player reads it
// whole and dismisses it with the pointer.
#include "screens/main_page_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

TEST(LongErrorWindow, WrapsInsideTheWindowAndIsDismissedWithThePointer) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // The server names its modpack with a path, which the core refuses by name.
  const std::string id = "C:\\Users\\jugador\\AppData\\Roaming\\.vantorine\\instance\\" + std::string(90, 'b');
  w->world().script({{"path", "/server/api/modpack/info"},
                     {"body", json{{"modpack",
                                    {{"id", id},
                                     {"name", "vantorine"},
                                     {"updatedAt", "2026-12-01T10:00:00.000Z"},
                                     {"mcVersion", "1.20.1"},
                                     {"loader", "fabric"},
                                     {"javaVersion", "21"}}},
                                   {"mods", json::array()}}
                                  .dump()}});
  ASSERT_TRUE(show_main_page_with_account(*w));

  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  move_pointer(*w, button->center_x(), button->center_y());
  click_pointer();
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.error-box');", 60s));
  auto text = w->eval("return document.querySelector('.error-text').textContent;");
  ASSERT_TRUE(text.ok);
  EXPECT_NE(text.value.get<std::string>().find(id), std::string::npos) << text.value.dump();

  auto boxes = w->eval(R"(
    const r = (s) => { const b = document.querySelector(s).getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
    const t = document.querySelector('.error-text');
    return { view: [0, 0, innerWidth, innerHeight], box: r('.error-box'), text: r('.error-text'),
             dismiss: r('.dismiss-btn'), overflows: t.scrollWidth > t.clientWidth };)");
  ASSERT_TRUE(boxes.ok) << boxes.error;
  auto inside = [&](const char* inner, const char* outer) {
    const auto &a = boxes.value[inner], &b = boxes.value[outer];
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3];
  };
  EXPECT_TRUE(inside("box", "view")) << boxes.value.dump();
  EXPECT_TRUE(inside("text", "box")) << boxes.value.dump();
  EXPECT_TRUE(inside("dismiss", "box")) << boxes.value.dump();
  EXPECT_EQ(boxes.value["overflows"], false);
  move_pointer(*w, 300, 300);
  pump_for(500ms);
  // The web view's own picture: the box's blur is drawn with GL, which the
  // private screen does not show.
  EXPECT_FALSE(w->snapshot("main-page-long-error").empty());

  auto dismiss = page_box(*w, ".dismiss-btn");
  ASSERT_TRUE(dismiss);
  move_pointer(*w, dismiss->center_x(), dismiss->center_y());
  click_pointer();
  EXPECT_TRUE(
      w->wait_for("return !document.querySelector('.error-box') && !!document.querySelector('.play-button-img');",
                  10s));
}

}  // namespace
}  // namespace vt::test
