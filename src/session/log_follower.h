#pragma once
// Follows the running game's log: each new non-empty line goes to the page
// as "game-log", and "game-exited" once the process is gone.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"

namespace vt {

// Cuts the bytes read from the log into lines. A line is handed out only
// once its line feed has arrived, so a line (or a character) the game
// writes in two goes is never split or sent twice.
class LogLineSplitter {
 public:
  // A line longer than this without a line feed is handed out in pieces.
  static constexpr std::size_t kMaxPending = 1 << 20;

  // Trimmed, non-empty lines completed by `bytes`. When `bytes` are not
  // valid UTF-8, none of the lines they complete is handed out.
  std::vector<std::string> feed(std::string_view bytes);
  // The unfinished last line, trimmed (empty when none or not valid UTF-8).
  std::string finish();

 private:
  std::string pending_;
};

struct FollowerTiming {
  std::chrono::milliseconds first_wait{2000};
  std::chrono::milliseconds pass_wait{500};
};

// Starts the follower as an independent task on the app's runtime: each
// pass runs on a worker, the waits between passes are timers that hold none.
void start_log_follower(App& app, std::uint32_t pid, std::filesystem::path log_path, FollowerTiming timing = {});

}  // namespace vt
