// The built launcher as a player starts it: its own process on a private X
// server, looked at from outside.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "display.h"
// Last: Xlib's macros clash with names above.
#include <gdk/gdkx.h>

#include "x_windows.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

struct Picture {
  std::size_t colours = 0;
  double white_share = 1;
};

// Samples the window's area of the screen; also saves it as a PNG.
Picture look_at(int x, int y, int width, int height, const fs::path& png) {
  Picture out;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  if (!shot) return out;
  gdk_pixbuf_save(shot, png.c_str(), "png", nullptr, nullptr);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  std::set<std::uint32_t> colours;
  std::size_t white = 0, total = 0;
  for (int row = 0; row < height; row += 5)
    for (int col = 0; col < width; col += 5) {
      const guchar* p = pixels + row * stride + col * channels;
      colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      white += p[0] > 245 && p[1] > 245 && p[2] > 245;
      ++total;
    }
  g_object_unref(shot);
  out.colours = colours.size();
  out.white_share = total ? static_cast<double>(white) / total : 1;
  return out;
}

TEST(LauncherProgram, ShowsItsPageIn1375By775AndExitsWith0WhenClosed) {
  ASSERT_FALSE(start_private_display().empty()) << "Xvfb could not start";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  fs::path home = fs::temp_directory_path() / ("vt-program-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  fs::path log = home / "output.txt";

  Child launcher(spawn_tied([&] {
    // A player's fresh profile, away from the machine's own folders.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::string program = std::string(VT_BINARY_DIR) + "/vantorine";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  }));
  ASSERT_TRUE(launcher.started());
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());

  Window win = 0;
  ASSERT_TRUE(pump_until([&] { return (win = find_window(dpy, "Vantorine")) != 0; }, std::chrono::seconds(30)))
      << "no window; output:\n"
      << std::ifstream(log).rdbuf();
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy, win, &attrs));
  EXPECT_EQ(attrs.width, 1375);
  EXPECT_EQ(attrs.height, 775);

  // The page is drawn: more than a blank (white) view.
  Picture picture;
  fs::path png = artifacts_dir() / "launcher-main-window.png";
  bool drawn = pump_until(
      [&] {
        picture = look_at(attrs.x, attrs.y, attrs.width, attrs.height, png);
        return picture.colours >= 2 && picture.white_share < 0.9;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(drawn) << "colours " << picture.colours << ", white " << picture.white_share;
  EXPECT_TRUE(fs::exists(png));

  // It keeps running while the window is open.
  pump_for(std::chrono::milliseconds(500));
  ASSERT_EQ(launcher.wait_exit(std::chrono::milliseconds(0)), -1) << "the launcher ended by itself:\n"
                                                                  << std::ifstream(log).rdbuf();

  // Closing the window the way a window manager does ends it with 0.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = win;
  close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, win, False, NoEventMask, &close);
  XFlush(dpy);
  EXPECT_EQ(launcher.wait_exit(std::chrono::seconds(20)), 0) << std::ifstream(log).rdbuf();

  std::ostringstream output;
  output << std::ifstream(log).rdbuf();
  EXPECT_EQ(output.str().find("page load failed"), std::string::npos) << output.str();
  fs::remove_all(home);
}

}  // namespace
}  // namespace vt::test
