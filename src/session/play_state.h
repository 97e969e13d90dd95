#pragma once
// Play state and play time, kept without a handle on the game process: the
// launch leaves run_state.json (game pid, heartbeat), each poll moves the
// heartbeat on and adds the gap to playtime.json. Both files live in the
// default data folder whatever game directory the launch used, so the
// writer and the poll always meet.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

struct RunState {
  std::uint32_t pid = 0;
  std::uint64_t last_heartbeat = 0;  // whole seconds since the Unix epoch
  // The game process's start mark (platform::process_start_time); absent in
  // files written before it was recorded.
  std::optional<std::uint64_t> start_time;
  // Unmarked files only: the time up to which the polls have counted, kept
  // in the file so every launcher process counts each second once.
  std::optional<std::uint64_t> counted_until;
};

// Without a start mark a live id is taken as the game only while its
// heartbeat is at most this old (and not ahead of the clock).
inline constexpr std::uint64_t kUnmarkedHeartbeatLimit = 60;

struct Playtime {
  std::uint64_t total_seconds = 0;
};

struct PlayState {
  bool is_running = false;
  std::uint64_t total_seconds = 0;
};

// Compact JSON, keys in file order: {"pid":N,"last_heartbeat":N}, then when
// known "start_time":N and "counted_until":N.
std::string run_state_text(const RunState& state);
// {"total_seconds":N}
std::string playtime_text(const Playtime& playtime);
// Both keys required, unsigned integers only; the optional start_time and
// counted_until are read when they are unsigned integers and left out
// otherwise; other keys ignored.
Result<RunState> parse_run_state(std::string_view text);
Result<Playtime> parse_playtime(std::string_view text);
// {"is_running":B,"total_seconds":N}
json play_state_json(const PlayState& state);

std::filesystem::path run_state_path(const std::filesystem::path& data_folder);
std::filesystem::path playtime_path(const std::filesystem::path& data_folder);

std::uint64_t unix_now();
// The time as the poll reads it (unix_now, or a test's own clock).
using UnixClock = std::function<std::uint64_t()>;

// For the launch once the game has started: run_state.json with the game's
// pid, its start mark and now as the first heartbeat, written atomically
// under the same lock as the poll.
Status write_run_state(const RunState& state);
// When the file cannot be written the game still runs: the failure is said
// on standard error and the game is kept in this process, so game_running()
// still sees it until it ends.
Status record_game_start(std::uint32_t pid);

// The poll: fails only with "Failed to get APPDATA directory"; file errors
// are passed over, but time is counted and saved only when the run state's
// new heartbeat (or counted_until) was written, so a run state that cannot
// be replaced is never counted twice. The files' temporary leftovers older
// than a minute are removed. A marked file never counts more than the time
// since the game process started. A live id counts as the game only when its start mark
// matches (or, unmarked, while the heartbeat is recent and not ahead of the
// clock: the heartbeat of an unmarked file is never moved, so it ages
// whatever the polls; how far it was counted is kept in the file). An unusable
// playtime.json is kept aside before it is replaced. Switches the presence
// (if registered) when the running state changes; the activity goes out on
// the runtime afterwards, so a stalled Discord never holds the answer.
Result<PlayState> refresh_play_state(App& app, const UnixClock& now = unix_now);

// Whether the run state names the game as running now, by the poll's rule,
// or a game whose run state could not be written still runs; reads only
// (nothing is removed or written).
bool game_running();

}  // namespace vt
