#pragma once
// What the core asks of the desktop shell for windows created at run time
// (the Microsoft sign-in window). The shell implements it; tests fake it.
#include <functional>
#include <string>

#include "base/result.h"

namespace vt {

struct WindowRequest {
  std::string label;
  std::string title;
  std::string url;
  int width = 800;  // inner size, logical pixels
  int height = 600;
  bool resizable = true;
  bool centered = false;
  // Called on the main thread before each navigation of the window;
  // answering false cancels it. Must not close the window itself.
  std::function<bool(const std::string& url)> on_navigation;
  // Called on the main thread once the window is gone (closed by the user
  // or by close_window).
  std::function<void()> on_closed;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Creates the window on the main thread; may be called from any thread
  // and waits until the window exists or creation failed.
  virtual Status create_window(WindowRequest request) = 0;
  // Closes the window with that label, later, from the main loop. No-op
  // when there is none.
  virtual void close_window(const std::string& label) = 0;
  // Runs `fn` on the main thread, later.
  virtual void run_on_main(std::function<void()> fn) = 0;
};

}  // namespace vt
