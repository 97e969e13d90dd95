// The window tests' own helpers: a search that survives other clients'
// windows going away, and children that end with the test process.
#include <gtest/gtest.h>

#include <fstream>

#include "display.h"
// Last: Xlib's macros clash with names above.
#include <gdk/gdkx.h>

#include "x_windows.h"

namespace vt::test {
namespace {

TEST(WindowSearch, PassesOverWindowsThatWentAwayAfterTheyWereListed) {
  ASSERT_FALSE(start_private_display().empty()) << "Xvfb could not start";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  // Another client, as the launcher is: its windows come and go on its own.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  auto make = [&](const char* title) {
    Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 40, 40, 0, 0, 0);
    XStoreName(other, w, title);
    XMapWindow(other, w);
    return w;
  };
  std::vector<Window> going;
  for (int i = 0; i < 5; ++i) going.push_back(make("Vantorine"));
  Window staying = make("Vantorine");
  XSync(other, False);

  std::vector<Window> listed = top_level_windows(dpy);
  for (Window w : going) XDestroyWindow(other, w);
  XSync(other, False);
  // The gone ones come first in the list: asking about them fails.
  EXPECT_EQ(window_titled(dpy, listed, "Vantorine"), staying);
  EXPECT_EQ(window_titled(dpy, listed, "Cerrada"), 0u);
  XCloseDisplay(other);
}

// Neither gone nor a zombie (an orphan is reaped by whoever adopts it).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(TestChildren, EndWhenTheTestProcessIsKilled) {
  // A test process that starts a long child, then dies as an aborted or
  // timed-out test does.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t test_process = fork();
  if (test_process == 0) {
    close(fds[0]);
    pid_t child = spawn_tied([] { execlp("sleep", "sleep", "60", static_cast<char*>(nullptr)); });
    (void)!write(fds[1], &child, sizeof child);
    pause();
    _exit(0);
  }
  close(fds[1]);
  pid_t child = -1;
  ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(fds[0]);
  ASSERT_GT(child, 0);
  kill(test_process, SIGKILL);
  waitpid(test_process, nullptr, 0);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (running(child) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bool alive = running(child);
  if (alive) kill(child, SIGKILL);
  EXPECT_FALSE(alive) << "the child outlived the test process";
}

TEST(TestChildren, AreEndedWhenTheTestReturnsEarly) {
  pid_t pid = -1;
  {
    Child child(spawn_tied([] { execlp("sleep", "sleep", "60", static_cast<char*>(nullptr)); }));
    ASSERT_TRUE(child.started());
    pid = child.pid();
    EXPECT_EQ(child.wait_exit(std::chrono::milliseconds(100)), -1);
  }
  EXPECT_NE(kill(pid, 0), 0);  // killed and reaped
}

}  // namespace
}  // namespace vt::test
