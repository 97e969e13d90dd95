// The skin selector in the real window on a machine whose every core is
// busy: from the first click on the avatar, through the selector's first
// build and an upload of a new skin, every frame shows the main page or the
// selector with its panel, and the model once it was first drawn; the
// window is never one colour.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "screens/file_chooser.h"
#include "screens/frame_watch.h"
#include "screens/main_page_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// A 64 x 64 skin of one warm colour, unlike the world's own skin.
std::filesystem::path write_skin(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
  gdk_pixbuf_fill(p, 0xe0a070ff);
  auto file = dir / "new-skin.png";
  gdk_pixbuf_save(p, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(p);
  return file;
}

// Where the selector's parts lie in the configured window (the selector's
// 900 x 580 window is centred in it); checked against the page below.
const PageBox kSkinWindow{237.5, 97.5, 900, 580};
// An empty stretch of the library panel, under the help line, over the footer.
const PageBox kPanelEmpty{kSkinWindow.left + 360, kSkinWindow.top + 400, 520, 80};
// The model's middle: its body turns and walks inside.
const PageBox kModel{kSkinWindow.left + 110, kSkinWindow.top + 170, 120, 300};

// The library panel's own colour over all of the empty stretch.
bool panel_shown(GdkPixbuf* p) {
  const guchar panel[3] = {18, 18, 20};
  return flat(p, 4) && difference(pixel(p, 0, 0), panel) <= 12;
}

// Anything brighter than the dark viewer panel.
int lit_pixels(GdkPixbuf* p) {
  int n = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(p); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(p); x += 2) {
      const guchar* q = pixel(p, x, y);
      if (q[0] + q[1] + q[2] > 150) ++n;
    }
  return n;
}

// What a frame must show once the selector was first on screen.
struct SelectorJudge {
  LauncherWindow& w;
  bool selector_seen = false, model_seen = false;
  std::string phase = "opening";

  std::string operator()() {
    // The chooser lies over the window while it is open.
    if (shown_chooser()) return "";
    if (window_flat(w)) return "the whole window is one colour (" + phase + ")";
    GdkPixbuf* panel = grab(w, kPanelEmpty);
    GdkPixbuf* model = grab(w, kModel);
    std::string fault;
    if (panel && model) {
      // The chooser's light picture lingers a frame or two after it closed.
      if (mean_colour(w, kPanelEmpty).value_or(std::array<int, 3>{})[0] > 200) {
        g_object_unref(panel);
        g_object_unref(model);
        return "";
      }
      const bool has_panel = panel_shown(panel);
      const bool has_model = lit_pixels(model) > 200;
      if (has_panel && !selector_seen) std::cout << "the selector's panel is on screen (" << phase << ")\n";
      if (has_panel && has_model && !model_seen) std::cout << "the model is on screen (" << phase << ")\n";
      if (has_panel) selector_seen = true;
      if (has_panel && has_model) model_seen = true;
      if (selector_seen && !has_panel)
        fault = "the selector's panel is missing";
      else if (model_seen && !has_model)
        fault = "the viewer's box is empty";
    }
    if (panel) g_object_unref(panel);
    if (model) g_object_unref(model);
    return fault.empty() ? fault : fault + " (" + phase + ")";
  }
};

class LoadedSkinScreen : public ::testing::TestWithParam<bool> {};

std::string with_wm(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "BareServer";
}

void open_and_upload(bool window_manager) {
  // The chooser's places would start a session bus on the private display,
  // whose end at exit takes this process down with it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = window_manager});
  ASSERT_TRUE(w);
  auto started = w->eval("await window.__VANTORINE__.invoke('start_ms_login'); return true;");
  ASSERT_TRUE(started.ok) << started.error;
  REACH_OR_END(budget,
               w->wait_for("const a = await window.__VANTORINE__.invoke('get_accounts');"
                           " return a.some((x) => x.isActive && x.type === 'microsoft');",
                           budget.left(60s)),
               "the signed-in account");
  REACH_OR_END(budget,
               show_main_page_anew(*w,
                                   "!!document.querySelector('.avatar-container .custom-head-crop')"
                                   " && [...document.images].every((i) => i.complete)",
                                   budget.left(60s)),
               "the main page with the account's face");
  auto avatar = page_box(*w, ".avatar-container");
  ASSERT_TRUE(avatar);
  move_pointer(*w, 300, 300);
  REACH_OR_END(budget, pump_until([&] { return !window_flat(*w); }, budget.left(20s)), "the page on screen");

  const auto skin = write_skin(w->home() / "picks");
  BusyCores load;
  SelectorJudge judge{*w};
  FrameWatch watch(*w, std::string("loaded-skin-screen-") + (window_manager ? "wm" : "bare"),
                   [&] { return judge(); });
  budget.judged_by(watch);
  move_pointer(*w, avatar->center_x(), avatar->center_y());
  click_pointer();
  REACH_OR_END(budget, pump_until([&] { return judge.model_seen; }, budget.left(180s)), "the model on the screen");
  REACH_OR_END(budget,
               w->wait_for("return " + kOneScreen + " && !!document.querySelector('.skin-selector');",
                           budget.left(30s)),
               "the selector alone");
  // The guessed places are the page's.
  auto box = page_box(*w, ".skin-window");
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->left, kSkinWindow.left, 1);
  EXPECT_NEAR(box->top, kSkinWindow.top, 1);
  judge.phase = "shown";
  int seen = watch.frames();
  REACH_OR_END(budget, pump_until([&] { return watch.frames() >= seen + 40; }, budget.left(60s)),
               "the selector's frames");

  judge.phase = "choosing";
  auto upload = page_box(*w, ".upload-btn");
  ASSERT_TRUE(upload);
  move_pointer(*w, upload->center_x(), upload->center_y());
  click_pointer();
  GtkFileChooser* chooser = nullptr;
  REACH_OR_END(budget, pump_until([&] { return (chooser = shown_chooser()) != nullptr; }, budget.left(60s)),
               "the file chooser");
  pump_for(500ms);
  ASSERT_TRUE(gtk_file_chooser_select_filename(chooser, skin.c_str()));
  pump_for(300ms);
  judge.phase = "uploading";
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  // Sent, then the selector built anew and no longer busy.
  auto skins_posted = [&] {
    int posts = 0;
    for (const auto& r : w->world().log())
      if (r.value("method", "") == "POST" && r.value("path", "").ends_with("/minecraft/profile/skins")) ++posts;
    return posts;
  };
  REACH_OR_END(budget, pump_until([&] { return skins_posted() > 0; }, budget.left(120s)), "the skin sent");
  REACH_OR_END(budget, w->wait_for("return !document.querySelector('.upload-btn:disabled');", budget.left(120s)),
               "the upload's end");
  judge.phase = "uploaded";
  seen = watch.frames();
  REACH_OR_END(budget, pump_until([&] { return watch.frames() >= seen + 120; }, budget.left(120s)),
               "the uploaded skin's frames");
  watch.stop();
  report(watch);
  EXPECT_EQ(skins_posted(), 1) << "the skin was not sent once";
}

TEST_P(LoadedSkinScreen, TheFirstOpenAndAnUploadKeepThePanelAndTheModelOnScreen) { open_and_upload(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Screens, LoadedSkinScreen, ::testing::Values(false, true), with_wm);

}  // namespace
}  // namespace vt::test
