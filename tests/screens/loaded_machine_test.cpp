// The main page in the real window on a machine whose every core is busy,
// as on a player's slow computer: every frame, captured many times a second,
// shows the play button as one of its pictures through a launch, and the
// golden-mode switch and a pointer sweep over the moving background never
// leave the window blank nor, in golden mode, the logo's place empty.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <fstream>
#include <optional>
#include <iostream>
#include <thread>
#include <vector>

#include "screens/main_page_steps.h"
#include "screens/screen_pixels.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One spinning process per core, for as long as the object lives.
class BusyCores {
 public:
  BusyCores() {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      spinners_.push_back(std::make_unique<Child>(spawn_tied([] {
        volatile unsigned long k = 0;
        for (;;) k = k + 1;
      })));
  }

 private:
  std::vector<std::unique_ptr<Child>> spinners_;
};

// A part of what the screen shows of the main window now, straight from the
// X server (no waiting for the web view to draw: a blank frame is what is
// looked for); the whole window without `box`.
GdkPixbuf* grab(LauncherWindow& w, std::optional<PageBox> box = std::nullopt) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  PageBox b = box.value_or(PageBox{0, 0, static_cast<double>(gdk_window_get_width(window)),
                                   static_cast<double>(gdk_window_get_height(window))});
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + static_cast<int>(b.left),
                                    y + static_cast<int>(b.top), static_cast<int>(b.width),
                                    static_cast<int>(b.height));
}

const guchar* pixel(GdkPixbuf* p, int x, int y) {
  return gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
}

int difference(const guchar* a, const guchar* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Every `step`th pixel of every `step`th row has the first one's colour.
bool flat(GdkPixbuf* p, int step) {
  const guchar* first = pixel(p, 0, 0);
  for (int y = 0; y < gdk_pixbuf_get_height(p); y += step)
    for (int x = 0; x < gdk_pixbuf_get_width(p); x += step)
      if (difference(pixel(p, x, y), first) > 6) return false;
  return true;
}

// The whole window is one colour: one row in every 60, cheap enough to ask
// many times a second on a busy machine.
bool window_flat(LauncherWindow& w) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  const double width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  std::optional<std::array<guchar, 3>> seen;
  for (double y = 5; y < height; y += 60) {
    GdkPixbuf* row = grab(w, PageBox{0, y, width, 1});
    if (!row) return false;
    bool same = true;
    for (int x = 0; x < gdk_pixbuf_get_width(row) && same; x += 3) {
      const guchar* q = pixel(row, x, 0);
      if (!seen) seen = std::array<guchar, 3>{q[0], q[1], q[2]};
      same = difference(q, seen->data()) <= 6;
    }
    g_object_unref(row);
    if (!same) return false;
  }
  return true;
}

// Captures the window every 40 ms while the main loop runs, judges each
// frame at once (`judge` answers what is wrong, or nothing) and keeps the
// first bad ones and every 10th of the rest as
// build/test-artifacts/<name>-NNN.png, written once it stops: this process
// draws the window, and a picture encoded between two captures kept the
// screen from changing, so one bad frame became a dozen.
class FrameWatch {
 public:
  FrameWatch(LauncherWindow& w, std::string name, std::function<std::string()> judge)
      : w_(w), name_(std::move(name)), judge_(std::move(judge)) {
    source_ = g_timeout_add(40, &FrameWatch::tick, this);
  }
  ~FrameWatch() { stop(); }

  void stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
    auto dir = artifacts_dir();
    for (auto& [name, shot] : shots_) {
      gdk_pixbuf_save(shot, (dir / (name + ".png")).c_str(), "png", nullptr, nullptr);
      g_object_unref(shot);
    }
    shots_.clear();
  }

  int frames() const { return frames_; }
  const std::vector<std::string>& faults() const { return faults_; }
  long longest_gap() const { return longest_gap_; }
  double seconds() const { return std::chrono::duration<double>(last_ - first_).count(); }

 private:
  static gboolean tick(gpointer self) {
    static_cast<FrameWatch*>(self)->capture();
    return G_SOURCE_CONTINUE;
  }

  void capture() {
    auto at = Clock::now();
    std::string fault = judge_();
    if (frames_ == 0)
      first_ = at;
    else
      longest_gap_ =
          std::max<long>(longest_gap_, std::chrono::duration_cast<std::chrono::milliseconds>(at - last_).count());
    last_ = at;
    const int n = frames_++;
    char file[32];
    std::snprintf(file, sizeof file, "-%04d", n);
    if (!fault.empty()) {
      faults_.push_back("frame " + std::to_string(n) + " at +" +
                        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at - first_).count()) +
                        " ms: " + fault);
      if (faults_.size() <= 12) save(name_ + "-bad" + file);
    } else if (n % 10 == 0) {
      save(name_ + file);
    }
  }

  void save(const std::string& name) {
    if (GdkPixbuf* shot = grab(w_)) shots_.emplace_back(name, shot);
  }

  LauncherWindow& w_;
  std::string name_;
  std::function<std::string()> judge_;
  guint source_ = 0;
  int frames_ = 0;
  long longest_gap_ = 0;
  Clock::time_point first_, last_;
  std::vector<std::string> faults_;
  std::vector<std::pair<std::string, GdkPixbuf*>> shots_;
};

void report(const FrameWatch& watch) {
  std::cout << watch.frames() << " frames in " << watch.seconds() << " s, longest gap " << watch.longest_gap()
            << " ms\n";
  for (const auto& f : watch.faults()) ADD_FAILURE() << f;
}

// Mean colour of every 4th pixel of every 4th row of `box` on screen.
std::optional<std::array<int, 3>> mean_colour(LauncherWindow& w, const PageBox& box) {
  GdkPixbuf* p = grab(w, box);
  if (!p) return std::nullopt;
  std::array<int, 3> sum{};
  int n = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(p); y += 4)
    for (int x = 0; x < gdk_pixbuf_get_width(p); x += 4, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += pixel(p, x, y)[c];
  g_object_unref(p);
  if (n == 0) return std::nullopt;
  for (auto& v : sum) v /= n;
  return sum;
}

// Once golden mode is on screen (its filter turns the purple sky brown), the
// logo's box shows a logo, never only that sky. `logo` is the box's middle,
// inside the logo's float and pulse.
std::string golden_logo_fault(LauncherWindow& w, const PageBox& logo) {
  auto sky = mean_colour(w, PageBox{200, 60, 300, 80});
  auto middle = mean_colour(w, logo);
  if (!sky || !middle || (*sky)[0] <= (*sky)[2]) return "";
  int apart = 0;
  for (int c = 0; c < 3; ++c) apart += std::abs((*sky)[c] - (*middle)[c]);
  return apart < 40 ? "golden mode shows no logo" : "";
}

// The play button's box less a margin its 0.95 and 1.05 scales move across.
PageBox inner(const PageBox& b) {
  return {b.left + b.width * 0.08, b.top + b.height * 0.12, b.width * 0.84, b.height * 0.76};
}

// Share of the pixels (every 2nd of every 2nd row) that differ from the
// background alone: every picture of the button (the busy one at half
// opacity too) covers its box.
double covered(GdkPixbuf* box, GdkPixbuf* background) {
  int changed = 0, all = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(box); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(box); x += 2, ++all)
      if (difference(pixel(box, x, y), pixel(background, x, y)) > 24) ++changed;
  return all ? static_cast<double>(changed) / all : 0;
}

// Share of the pixels in the grey of the picture at rest (its fill and band).
double at_rest(GdkPixbuf* box) {
  const guchar fill[3] = {91, 91, 102}, band[3] = {110, 110, 122};
  int grey = 0, all = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(box); y += 2)
    for (int x = 0; x < gdk_pixbuf_get_width(box); x += 2, ++all)
      if (difference(pixel(box, x, y), fill) <= 18 || difference(pixel(box, x, y), band) <= 18) ++grey;
  return all ? static_cast<double>(grey) / all : 0;
}

// Polls the screen's picture of `box` until `done` holds for it.
bool screen_until(LauncherWindow& w, const PageBox& box, const std::function<bool(GdkPixbuf*)>& done,
                  std::chrono::milliseconds limit = 60s) {
  return pump_until(
      [&] {
        GdkPixbuf* shot = grab(w, box);
        bool ok = shot && done(shot);
        if (shot) g_object_unref(shot);
        if (!ok) pump_for(100ms);
        return ok;
      },
      limit);
}

class LoadedWindow : public ::testing::TestWithParam<bool> {};

std::string with_wm(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithWindowManager" : "BareServer";
}

TEST_P(LoadedWindow, ThePlayButtonShowsOneOfItsPicturesInEveryFrameOfTwoLaunches) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  std::string why;
  if (!serve_tiny_game(w->world(), w->home() / "game", &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(show_main_page_with_account(*w));
  auto button = page_box(*w, ".play-button");
  ASSERT_TRUE(button);
  const PageBox box = inner(*button);

  // The picture at rest is on screen (not only in the page) before anything is judged.
  ASSERT_TRUE(screen_until(*w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }))
      << "the button at rest never reached the screen";
  // The background alone where the button lies, with the pointer where the
  // player will hold it (the background follows the pointer).
  ASSERT_TRUE(w->eval("const s = document.createElement('style'); s.id = 'no-button';"
                      "s.textContent = '.play-button { visibility: hidden; }'; document.head.append(s); return true;")
                  .ok);
  move_pointer(*w, button->center_x(), button->center_y());
  GdkPixbuf* background = nullptr;
  ASSERT_TRUE(screen_until(*w, box, [&](GdkPixbuf* b) {
    if (at_rest(b) > 0.05) return false;
    pump_for(300ms);
    GdkPixbuf* later = grab(*w, box);
    bool still = later && covered(later, b) == 0;
    if (still)
      background = later;
    else if (later)
      g_object_unref(later);
    return still;
  })) << "the background under the button never came to rest";
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> keep(background, &g_object_unref);
  move_pointer(*w, 300, 300);
  ASSERT_TRUE(w->eval("document.getElementById('no-button').remove(); return true;").ok);
  ASSERT_TRUE(screen_until(*w, box, [](GdkPixbuf* b) { return at_rest(b) > 0.5; }));

  // The load comes once the page is ready, and stays until the test ends.
  BusyCores load;
  // Where in the run a bad frame came, for its report.
  std::string phase = "hover";
  // From the first hover on, the pointer stays on the button, as a player's does.
  FrameWatch watch(*w, "loaded-play-button", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    GdkPixbuf* shot = grab(*w, box);
    if (!shot) return "";
    std::string fault;
    if (flat(shot, 2))
      fault = "the button's box is one colour";
    else if (double share = covered(shot, background); share < 0.8)
      fault = "the button's box shows the background (" + std::to_string(share) + " covered)";
    g_object_unref(shot);
    if (!fault.empty()) fault += " (" + phase + ")";
    return fault;
  });
  move_pointer(*w, button->center_x(), button->center_y());
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('.play-button:hover');", 30s));

  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    if (launch == 2) {
      // The second press comes in idle mode, the pointer still on the button.
      ASSERT_TRUE(w->wait_for("return !!document.querySelector('.idle-mode');", 60s));
    }
    phase = "press " + std::to_string(launch);
    click_pointer();
    ASSERT_TRUE(w->wait_for("return document.querySelector('.status-msg')?.textContent === 'Launched!';", 300s))
        << w->eval("return document.querySelector('.play-section').outerHTML;").value.dump();
    phase = "launched " + std::to_string(launch);
    std::ofstream(w->data_home() / ".vantorine" / "instance" / "release-game") << "";
    ASSERT_TRUE(
        w->wait_for("const b = document.querySelector('.play-button');"
                    "return !b.disabled && !document.querySelector('.status-wrapper');",
                    120s));
    phase = "ready " + std::to_string(launch);
    // The ready button back on screen, then some more frames of it.
    const int back = watch.frames();
    ASSERT_TRUE(pump_until([&] { return watch.frames() >= back + 10; }, 60s));
    std::filesystem::remove(w->data_home() / ".vantorine" / "instance" / "release-game");
  }
  watch.stop();
  report(watch);
}

TEST_P(LoadedWindow, TheGoldenModeSwitchNeverBlanksTheWindow) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  // The key listeners come once the player count has answered.
  ASSERT_TRUE(
      w->wait_for("return document.querySelector('.stats-count')?.textContent.includes('/') &&"
                  " document.querySelector('.stats-count').textContent !== '/';",
                  60s));
  move_pointer(*w, 400, 300);
  ASSERT_TRUE(pump_until([&] { return !window_flat(*w); }));
  auto logo = page_box(*w, ".logo-container");
  ASSERT_TRUE(logo);
  const PageBox middle{logo->left + logo->width * 0.2, logo->top + logo->height * 0.2, logo->width * 0.6,
                       logo->height * 0.6};

  BusyCores load;
  FrameWatch watch(*w, "loaded-golden-mode", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    return golden_logo_fault(*w, middle);
  });
  // The pointer keeps moving, as a player's does, so idle mode never takes
  // the logo away while the switch is watched.
  int moves = 0;
  auto wait_moving = [&](const std::string& script) {
    for (int i = 0; i < 60; ++i) {
      move_pointer(*w, 400 + 20 * (++moves % 2), 300);
      if (w->wait_for(script, 1s)) return true;
    }
    return false;
  };
  move_pointer(*w, 420, 310);
  type_on_keyboard(*w, "kolve");
  ASSERT_TRUE(wait_moving("return document.querySelector('.floating-logo')?.getAttribute('src') === '/logo2.png';"));
  move_pointer(*w, 420, 310);
  type_on_keyboard(*w, "truvaldo");
  ASSERT_TRUE(
      wait_moving("return !!document.querySelector('.golden-mode') &&"
                  " [...document.querySelectorAll('video')].every((v) => v.readyState >= 2);"));
  // The player moves the pointer: idle mode, if it came, ends.
  move_pointer(*w, 600, 350);
  ASSERT_TRUE(w->wait_for("return !document.querySelector('.idle-mode');", 30s));
  const int painted = watch.frames();
  ASSERT_TRUE(pump_until([&] { return watch.frames() >= painted + 30; }, 60s));
  watch.stop();
  report(watch);
}

// The background keeps no layer of its own: its transitions, one per pointer
// move, may make one and must not blank the window meanwhile.
TEST_P(LoadedWindow, TheBackgroundFollowsAPointerSweepWithoutABlankFrame) {
  auto w = LauncherWindow::start({.setup_done = true, .window_manager = GetParam()});
  ASSERT_TRUE(w);
  ASSERT_TRUE(
      w->wait_for("return !!document.querySelector('.parallax-bg') && [...document.images].every((i) => i.complete);",
                  60s));
  move_pointer(*w, 100, 100);
  ASSERT_TRUE(pump_until([&] { return !window_flat(*w); }));
  // Each animation frame's time and the background's transform as drawn.
  ASSERT_TRUE(w->eval("const bg = document.querySelector('.parallax-bg'); window.sweep = [];"
                      "const step = (t) => { sweep.push([t, getComputedStyle(bg).transform]);"
                      " if (!window.sweepDone) requestAnimationFrame(step); };"
                      "requestAnimationFrame(step); return true;")
                  .ok);

  BusyCores load;
  // Right of the advertisement, under the title bar: only the background is there.
  const PageBox sky{1050, 120, 300, 420};
  FrameWatch watch(*w, "loaded-parallax", [&]() -> std::string {
    if (window_flat(*w)) return "the whole window is one colour";
    GdkPixbuf* shot = grab(*w, sky);
    const bool bare = shot && flat(shot, 4);
    if (shot) g_object_unref(shot);
    return bare ? "the background is not drawn" : "";
  });
  // Back and forth across the window in small steps, as a hand moves.
  for (int pass = 0; pass < 4; ++pass)
    for (int i = 0; i <= 20; ++i) {
      const double t = (pass % 2 ? 20 - i : i) / 20.0;
      move_pointer(*w, 60 + t * 1200, 80 + t * 600);
    }
  watch.stop();
  auto frames = w->eval(
      "window.sweepDone = true; const s = sweep.slice(1);"
      "const gaps = s.map((f, i) => f[0] - sweep[i][0]).sort((a, b) => a - b);"
      "const moved = s.filter((f, i) => f[1] !== sweep[i][1]).length;"
      "return {frames: s.length, moved, median: gaps[gaps.length >> 1],"
      " p95: gaps[Math.floor(gaps.length * 0.95)], longest: gaps[gaps.length - 1]};");
  ASSERT_TRUE(frames.ok) << frames.error;
  std::cout << "animation frames: " << frames.value.dump() << "\n";
  EXPECT_GT(frames.value.value("moved", 0), 0) << "the background never followed the pointer";
  report(watch);
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadedWindow, ::testing::Values(false, true), with_wm);

}  // namespace
}  // namespace vt::test
