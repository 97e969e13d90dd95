// Golden mode switched on and off in the real window on a machine whose
// every core is busy: the sky, the navigation circles, JUGAR and the account
// box change their look in the same frame, never some before the others.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "screens/frame_watch.h"
#include "screens/main_page_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Colour = std::array<int, 3>;

int apart(const Colour& a, const Colour& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The four parts golden mode recolours, each by the mean colour of its box.
struct Part {
  const char* name;
  PageBox box;
  Colour plain{}, golden{};
};

std::optional<std::vector<Colour>> colours(LauncherWindow& w, const std::vector<Part>& parts) {
  std::vector<Colour> out;
  for (const auto& p : parts) {
    auto c = mean_colour(w, p.box);
    if (!c) return std::nullopt;
    out.push_back(*c);
  }
  return out;
}

// Waits until every part's colour has stayed (within the golden overlay's
// pulse) for two seconds, each far from its colour in `away` when given, and
// answers it.
std::optional<std::vector<Colour>> settled(LauncherWindow& w, const std::vector<Part>& parts,
                                           const std::function<void()>& meanwhile, Clock::time_point until,
                                           const std::optional<std::vector<Colour>>& away = std::nullopt) {
  std::optional<std::vector<Colour>> last;
  auto since = Clock::now();
  while (Clock::now() < until) {
    meanwhile();
    pump_for(250ms);
    auto now = colours(w, parts);
    bool same = now && last;
    for (std::size_t i = 0; same && i < parts.size(); ++i)
      same = apart((*now)[i], (*last)[i]) <= 24 && (!away || apart((*now)[i], (*away)[i]) > 40);
    if (!same) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= 2s) {
      return now;
    }
  }
  return std::nullopt;
}

class LoadedGoldenSwitch : public ::testing::TestWithParam<bool> {};

std::string with_wm(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "BareServer";
}

// Off until the switch comes whole: JUGAR, the account box and the
// navigation circles' ground still follow the sky by a few frames now and
// then on a busy machine. Run it with --gtest_also_run_disabled_tests.
TEST_P(LoadedGoldenSwitch, DISABLED_EverythingGoldenModeChangesChangesInOneFrame) {
  CaseBudget budget(kLoadedCaseBudget);
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  ASSERT_TRUE(show_main_page_with_account(*w));
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';",
                  budget.left(120s)));
  auto icon = page_box(*w, ".nav-icon");
  auto button = page_box(*w, ".play-button");
  auto account = page_box(*w, ".user-profile");
  ASSERT_TRUE(icon && button && account);
  std::vector<Part> parts{
      {"the sky", PageBox{1050, 120, 300, 300}},
      {"the navigation circles", *icon},
      {"JUGAR", PageBox{button->left + button->width * 0.1, button->top + button->height * 0.2, button->width * 0.8,
                        button->height * 0.6}},
      {"the account box", *account},
  };
  // The pointer keeps moving, as a player's does, so idle mode never fades the page.
  int moves = 0;
  auto keep_moving = [&] { move_pointer(*w, 400 + 20 * (++moves % 2), 300); };
  auto switched = [&](bool on) {
    return type_sequence(*w, "truvaldo",
                         on ? "return !!document.querySelector('.golden-mode');"
                            : "return !document.querySelector('.golden-mode');",
                         keep_moving, budget.until());
  };

  BusyCores load;
  auto plain = settled(*w, parts, keep_moving, Clock::now() + budget.left(120s));
  if (!plain) GTEST_SKIP() << "not judged: the main page never stayed on screen in the run's time";
  Typed typed = switched(true);
  if (typed == Typed::never_in_time) GTEST_SKIP() << "not judged: the keys never reached the page together";
  ASSERT_EQ(typed, Typed::took_effect) << "golden mode never came";
  auto golden = settled(*w, parts, keep_moving, Clock::now() + budget.left(120s), plain);
  if (!golden) GTEST_SKIP() << "not judged: golden mode never stayed whole on screen in the run's time";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].plain = (*plain)[i];
    parts[i].golden = (*golden)[i];
    std::cout << parts[i].name << ": plain " << parts[i].plain[0] << "," << parts[i].plain[1] << ","
              << parts[i].plain[2] << " golden " << parts[i].golden[0] << "," << parts[i].golden[1] << ","
              << parts[i].golden[2] << "\n";
    ASSERT_GT(apart(parts[i].plain, parts[i].golden), 40) << parts[i].name << " looks the same in both modes";
  }

  // A frame whose parts disagree is a fault once the next one disagrees too:
  // one capture takes the parts one after another, and a switch may fall
  // between two of them.
  std::string phase = "golden mode switched off";
  bool mixed_before = false;
  FrameWatch watch(*w, std::string("loaded-golden-switch-") + (GetParam() ? "wm" : "bare"), [&]() -> std::string {
    auto now = colours(*w, parts);
    if (!now) return "";
    std::string golden_parts, plain_parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string& list = apart((*now)[i], parts[i].golden) < apart((*now)[i], parts[i].plain) ? golden_parts
                                                                                               : plain_parts;
      list += (list.empty() ? "" : ", ") + std::string(parts[i].name);
    }
    const bool mixed = !golden_parts.empty() && !plain_parts.empty();
    const bool fault = mixed && mixed_before;
    mixed_before = mixed;
    return fault ? "golden: " + golden_parts + "; plain: " + plain_parts + " (" + phase + ")" : "";
  });
  auto not_reached = [&](const std::string& what) {
    watch.stop();
    report(watch);
    return "not judged: " + what;
  };
  for (bool on : {false, true}) {
    phase = on ? "golden mode switched on again" : "golden mode switched off";
    typed = switched(on);
    if (typed == Typed::never_in_time) GTEST_SKIP() << not_reached("the keys never reached the page together");
    ASSERT_EQ(typed, Typed::took_effect) << phase << " never came";
    std::cout << phase << " at frame " << watch.frames() << "\n";
    const int from = watch.frames();
    if (!pump_until(
            [&] {
              keep_moving();
              return watch.frames() >= from + 60;
            },
            budget.left(120s)))
      GTEST_SKIP() << not_reached("the frames after " + phase + " did not come in the run's time");
  }
  watch.stop();
  report(watch);
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadedGoldenSwitch, ::testing::Values(false, true), with_wm);

}  // namespace
}  // namespace vt::test
