#pragma once
// Windows for command-line tools (vantorine-invoke): the shell without a
// main window, so a command can open the sign-in window while the tool
// waits on the main thread.
#include <chrono>
#include <functional>
#include <memory>

#include "base/app.h"

namespace vt::shell {

class ToolHost {
 public:
  // None when no display can be opened.
  static std::unique_ptr<ToolHost> start(App& app);
  virtual ~ToolHost() = default;
  // Runs the main loop until `done` holds or `limit` has passed; answers
  // whether it held.
  virtual bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
};

}  // namespace vt::shell
