// A Microsoft account's skin in the real launcher window: after a sign-in
// against the stand-in services, the main page's face, the selector's 3D
// model and its current-skin face all show a player, also when the skin
// picture cannot be loaded (the default player then).
#include <string>

#include "screens/screen_pixels.h"

namespace vt::test {
namespace {

const std::string kSettled = "document.querySelectorAll('.app-container > *').length === 1";

// Skin-coloured pixels: the face of the world's skins and of the default one.
bool skin_tone(Rgb p) { return p.r > 120 && p.r > p.g && p.g > p.b; }
// Anything brighter than the dark panel behind the model.
bool lit(Rgb p) { return p.r + p.g + p.b > 150; }

void go_to(LauncherWindow& w, const std::string& path) {
  ASSERT_TRUE(w.eval("history.pushState(null, '', '" + path +
                     "'); dispatchEvent(new PopStateEvent('popstate')); return true;")
                  .ok);
  ASSERT_TRUE(w.wait_for("return location.pathname === '" + path + "' && " + kSettled + ";"));
}

// The picture a face is cut from.
std::string face_picture(LauncherWindow& w, const std::string& selector) {
  auto r = w.eval("return getComputedStyle(document.querySelector('" + selector + "')).backgroundImage;");
  return r.ok && r.value.is_string() ? r.value.get<std::string>() : "";
}

// `picture`: what both faces are cut from once drawn (the image proxy's
// address for a served skin, the page's own default skin otherwise).
void shows_a_player_after_signing_in(const json& profile, const std::string& picture, const std::string& shot) {
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  if (!profile.is_null()) w->world().set_state({{"signin_profile", profile}});

  auto started = w->eval("await window.__VANTORINE__.invoke('start_ms_login'); return true;");
  ASSERT_TRUE(started.ok) << started.error;
  ASSERT_TRUE(
      w->wait_for("const a = await window.__VANTORINE__.invoke('get_accounts');"
                  " return a.some((x) => x.isActive && x.type === 'microsoft');",
                  std::chrono::seconds(60)));

  // The main page shown anew reads the account list.
  go_to(*w, "/settings");
  go_to(*w, "/");
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.custom-head-crop');"));
  auto face = page_box(*w, ".custom-head-crop");
  ASSERT_TRUE(face);
  std::filesystem::path main_png;
  // Until the picture (or the default one) has arrived and been painted.
  EXPECT_TRUE(pump_until(
      [&] {
        main_png = w->snapshot(shot + "-main");
        return count_pixels(main_png, *face, skin_tone) > face->width * face->height / 3;
      },
      std::chrono::seconds(30)))
      << "main page face: " << count_pixels(main_png, *face, skin_tone) << " skin pixels";
  EXPECT_NE(face_picture(*w, ".custom-head-crop").find(picture), std::string::npos)
      << face_picture(*w, ".custom-head-crop").substr(0, 80);

  go_to(*w, "/skin-selector");
  ASSERT_TRUE(
      w->wait_for("return !!document.querySelector('.skin-face[style]') &&"
                  " getComputedStyle(document.querySelector('.skin-canvas')).display === 'block';"));
  auto model = page_box(*w, ".skin-canvas");
  auto current = page_box(*w, ".skin-face");
  ASSERT_TRUE(model && current);
  std::filesystem::path selector_png;
  EXPECT_TRUE(pump_until(
      [&] {
        selector_png = w->snapshot(shot + "-selector");
        return count_pixels(selector_png, *model, lit) > 2000 &&
               count_pixels(selector_png, *current, skin_tone) > current->width * current->height / 3;
      },
      std::chrono::seconds(30)))
      << "model: " << count_pixels(selector_png, *model, lit)
      << " lit pixels, current skin: " << count_pixels(selector_png, *current, skin_tone) << " skin pixels";
  EXPECT_NE(face_picture(*w, ".skin-face").find(picture), std::string::npos)
      << face_picture(*w, ".skin-face").substr(0, 80);
}

TEST(SkinWindow, TheSignedInAccountsSkinIsShownOnTheFacesAndTheModel) {
  shows_a_player_after_signing_in(nullptr, "/imgproxy/?url=textures.minecraft.net/texture/", "skin-served");
}

TEST(SkinWindow, ASkinNoOneServesShowsTheDefaultPlayer) {
  // Nothing listens on the discard port.
  shows_a_player_after_signing_in(
      {{"skins",
        json::array(
            {{{"id", "s1"}, {"state", "ACTIVE"}, {"url", "http://127.0.0.1:9/skin/gone"}, {"variant", "CLASSIC"}}})}},
      "data:image/png", "skin-unreachable");
}

}  // namespace
}  // namespace vt::test
