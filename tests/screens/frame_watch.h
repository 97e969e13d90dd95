#pragma once
// Watching the main window's frames as the X server shows them, on a machine
// made busy on purpose: the load, the capture, the per-frame judge, the
// pictures it keeps, and key sequences typed through the load.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "screens/main_page_steps.h"
#include "screens/screen_pixels.h"

namespace vt::test {

using namespace std::chrono_literals;

// One spinning process per core this process may run on, for as long as the
// object lives (a run held to two cores gets two, not one per core of the
// machine).
class BusyCores {
 public:
  BusyCores() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    unsigned n = sched_getaffinity(0, sizeof mine, &mine) == 0 ? static_cast<unsigned>(CPU_COUNT(&mine))
                                                               : std::thread::hardware_concurrency();
    n = std::max(1u, n);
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
inline GdkPixbuf* grab(LauncherWindow& w, std::optional<PageBox> box = std::nullopt) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  PageBox b = box.value_or(PageBox{0, 0, static_cast<double>(gdk_window_get_width(window)),
                                   static_cast<double>(gdk_window_get_height(window))});
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + static_cast<int>(b.left),
                                    y + static_cast<int>(b.top), static_cast<int>(b.width),
                                    static_cast<int>(b.height));
}

inline const guchar* pixel(GdkPixbuf* p, int x, int y) {
  return gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
}

inline int difference(const guchar* a, const guchar* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Every `step`th pixel of every `step`th row has the first one's colour.
inline bool flat(GdkPixbuf* p, int step) {
  const guchar* first = pixel(p, 0, 0);
  for (int y = 0; y < gdk_pixbuf_get_height(p); y += step)
    for (int x = 0; x < gdk_pixbuf_get_width(p); x += step)
      if (difference(pixel(p, x, y), first) > 6) return false;
  return true;
}

// The whole window from `top` down is one colour: one row in every 60, cheap
// enough to ask many times a second on a busy machine.
inline bool window_flat(LauncherWindow& w, double top = 5) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(w.shell().gtk_window("main")));
  const double width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  std::optional<std::array<guchar, 3>> seen;
  for (double y = top; y < height; y += 60) {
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

// Writes pictures on a thread of its own, below the main loop in priority,
// each as soon as it is handed over: an encoding on the main thread kept the
// screen from changing (this process draws the window), and a case ctest
// kills at its time-out still leaves every picture handed over by then.
class PictureWriter {
 public:
  PictureWriter() : thread_([this] { run(); }) {}
  ~PictureWriter() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Takes the caller's reference to `shot`.
  void write(GdkPixbuf* shot, std::filesystem::path png) {
    {
      std::lock_guard lock(mu_);
      queue_.emplace_back(shot, std::move(png));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    for (;;) {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [&] { return done_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto [shot, png] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      // Whole or not at all under its name, however the process ends.
      auto part = png;
      part += ".part";
      if (gdk_pixbuf_save(shot, part.c_str(), "png", nullptr, nullptr)) {
        std::error_code ignored;
        std::filesystem::rename(part, png, ignored);
      }
      g_object_unref(shot);
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::pair<GdkPixbuf*, std::filesystem::path>> queue_;
  bool done_ = false;
  std::thread thread_;
};

// Captures the window every 40 ms while the main loop runs, judges each
// frame at once (`judge` answers what is wrong, or nothing) and keeps the
// first bad ones, written at once, and the last 16 of every 10th of the
// rest, written once it stops, as build/test-artifacts/<name>-NNN.png. It
// looks only when the window's drawing has had its turn: a look takes longer
// than 40 ms on a busy machine, and looks back to back at the default
// priority kept GTK from drawing at all, so the page's frames never reached
// the screen, the page stopped drawing and the cover over it stayed on its
// first, empty picture.
class FrameWatch {
  using Clock = std::chrono::steady_clock;

 public:
  FrameWatch(LauncherWindow& w, std::string name, std::function<std::string()> judge)
      : w_(w), name_(std::move(name)), judge_(std::move(judge)) {
    source_ = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, 40, &FrameWatch::tick, this, nullptr);
  }
  ~FrameWatch() { stop(); }

  void stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
    for (auto& [name, shot] : routine_) writer_.write(shot, artifacts_dir() / (name + ".png"));
    routine_.clear();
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
      if (faults_.size() <= 12)
        if (GdkPixbuf* shot = grab(w_)) writer_.write(shot, artifacts_dir() / (name_ + "-bad" + file + ".png"));
    } else if (n % 10 == 0) {
      if (GdkPixbuf* shot = grab(w_)) {
        routine_.emplace_back(name_ + file, shot);
        if (routine_.size() > kRoutineKept) {
          g_object_unref(routine_.front().second);
          routine_.erase(routine_.begin());
        }
      }
    }
  }

  static constexpr std::size_t kRoutineKept = 16;

  LauncherWindow& w_;
  std::string name_;
  std::function<std::string()> judge_;
  guint source_ = 0;
  int frames_ = 0;
  long longest_gap_ = 0;
  Clock::time_point first_, last_;
  std::vector<std::string> faults_;
  std::vector<std::pair<std::string, GdkPixbuf*>> routine_;
  PictureWriter writer_;
};

inline void report(const FrameWatch& watch) {
  std::cout << watch.frames() << " frames in " << watch.seconds() << " s, longest gap " << watch.longest_gap()
            << " ms\n";
  for (const auto& f : watch.faults()) ADD_FAILURE() << f;
}

// One time budget for a whole loaded case, well inside ctest's limit for it
// (`TIMEOUT` in CMakeLists.txt): every wait gets what is left of it, at most
// its own limit. A state the machine did not bring about before the budget
// ran out ends the case as "not judged: …" (see `REACH_OR_END`), not as a
// fault of the window and never as a pass.
class CaseBudget {
  using Clock = std::chrono::steady_clock;

 public:
  explicit CaseBudget(std::chrono::seconds total) : until_(Clock::now() + total) {}

  std::chrono::milliseconds left(std::chrono::milliseconds most) const {
    auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - Clock::now());
    return std::max(1ms, std::min(most, rest));
  }
  bool spent() const { return Clock::now() >= until_; }
  Clock::time_point until() const { return until_; }

  // The watch whose bad frames still count when the case ends early.
  void judged_by(FrameWatch& watch) { watch_ = &watch; }

  // The watch stops and its bad frames until now are reported, each a failure.
  void end_watch() {
    if (!watch_) return;
    watch_->stop();
    report(*watch_);
    watch_ = nullptr;
  }

 private:
  Clock::time_point until_;
  FrameWatch* watch_ = nullptr;
};

// The loaded cases' budget: ctest ends a window case after 400 s; the rest
// is for the window's start before it and the case's end after it.
inline constexpr std::chrono::seconds kLoadedCaseBudget{330};

// Ends the calling function when `reached` is false: skipped as not judged
// when `budget` is spent (a bad frame seen until then still fails the case),
// else failed with `what`, the state that was not reached.
#define REACH_OR_END(budget, reached, what)                                                    \
  do {                                                                                         \
    if (!(reached)) {                                                                          \
      (budget).end_watch();                                                                    \
      if ((budget).spent()) GTEST_SKIP() << "not judged: " << (what) << " in the case's time"; \
      FAIL() << "never reached: " << (what);                                                   \
    }                                                                                          \
  } while (false)

// Mean colour of every 4th pixel of every 4th row of `box` on screen.
inline std::optional<std::array<int, 3>> mean_colour(LauncherWindow& w, const PageBox& box) {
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

// Polls the screen's picture of `box` until `done` holds for it.
inline bool screen_until(LauncherWindow& w, const PageBox& box, const std::function<bool(GdkPixbuf*)>& done,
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

// What came of a key sequence typed on a busy machine.
enum class Typed {
  took_effect,
  // The page got every key within its reset time and did nothing: a fault.
  ignored,
  // The machine never brought the keys to the page close enough together
  // for the page to see one sequence: nothing could be judged.
  never_in_time,
};

// Types `text` (lower-case letters) until `effect`, a page script answering
// true or false, holds, giving up at `until`. The page forgets typed letters
// 1.5 s after the last one, and a busy machine may hand the keys over further
// apart than that: when the keys reached the page, and which, tells such a
// split from a page that ignored the sequence; a split one is typed again from
// scratch (the page matches the end of what it got). `meanwhile` runs between
// polls (a pointer kept moving, as a player's).
inline Typed type_sequence(LauncherWindow& w, const std::string& text, const std::string& effect,
                           const std::function<void()>& meanwhile, std::chrono::steady_clock::time_point until) {
  using Clock = std::chrono::steady_clock;
  auto holds = [&](const std::string& script, std::chrono::seconds limit) {
    const auto end = std::min(Clock::now() + limit, until);
    do {
      if (w.wait_for(script, 500ms)) return true;
      meanwhile();
    } while (Clock::now() < end);
    return false;
  };
  if (!w.eval("if (!window.__keysSeen) { window.__keysSeen = [];"
              " addEventListener('keydown', () => __keysSeen.push(performance.now()), true); }"
              " return true;")
           .ok)
    return Typed::never_in_time;
  const std::string all = "return __keysSeen.length >= " + std::to_string(text.size()) + ";";
  while (Clock::now() < until) {
    w.eval("__keysSeen.length = 0; return true;");
    type_on_keyboard(w, text);
    const bool arrived = holds(all, 60s);
    if (holds(effect, 3s)) return Typed::took_effect;
    // Apart by less than the reset's 1500 ms, with a margin for the timer's own start.
    auto together = w.eval("return __keysSeen.slice(1).every((t, i) => t - __keysSeen[i] < 1400);");
    if (arrived && together.ok && together.value == true)
      return holds(effect, 20s) ? Typed::took_effect : Typed::ignored;
    // Forgotten before it is typed again, or late after all.
    if (holds(effect, 3s)) return Typed::took_effect;
  }
  return Typed::never_in_time;
}

}  // namespace vt::test
