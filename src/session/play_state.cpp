#include "session/play_state.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <mutex>

#include "base/json_read.h"
#include "base/kept_aside.h"
#include "base/secrets.h"
#include "platform/atomic_file.h"
#include "platform/process.h"
#include "session/data_root.h"
#include "session/discord_presence.h"

namespace vt {
namespace {

// A temporary file this old belongs to no write still running.
constexpr std::chrono::seconds kStaleTemporaryAge{60};

// One lock for every read and write of both files: the page polls every 2 s
// without waiting for the previous answer, and the launch writes the run
// state meanwhile. Without it two polls would count the same seconds twice.
std::mutex& files_lock() {
  static std::mutex mu;
  return mu;
}

template <class T, class Reader>
Result<T> required(const json& obj, const char* key, Reader reader) {
  auto it = obj.find(key);
  if (it == obj.end()) return missing_field(key);
  return reader(*it);
}

Result<json> parse_object(std::string_view text) {
  auto doc = parse_json_strict(text);
  if (!doc) return doc.take_error();
  if (!doc->is_object()) return invalid_type(*doc, "a map");
  return doc;
}

// The process the run state names is still the game: the same id and,
// when recorded, the same start mark, so a reused id is not counted.
// Unmarked, only a heartbeat of the last minute is fresh: one ahead of the
// clock (set back since) could keep a stranger's id alive for years.
bool still_the_game(const RunState& run, std::uint64_t now) {
  if (!platform::process_alive(run.pid)) return false;
  if (run.start_time) return platform::process_start_time(run.pid) == run.start_time;
  return now >= run.last_heartbeat && now - run.last_heartbeat <= kUnmarkedHeartbeatLimit;
}

// A game started by this process whose run state could not be written.
// Guarded by files_lock().
struct UnrecordedGame {
  std::uint32_t pid = 0;
  std::optional<std::uint64_t> start_time;
};
std::optional<UnrecordedGame>& unrecorded_game() {
  static std::optional<UnrecordedGame> game;
  return game;
}

bool unrecorded_game_running() {
  auto& game = unrecorded_game();
  if (!game) return false;
  if (platform::process_alive(game->pid) && platform::process_start_time(game->pid) == game->start_time) return true;
  game.reset();
  return false;
}

}  // namespace

std::string run_state_text(const RunState& state) {
  std::string text = "{\"pid\":" + std::to_string(state.pid) +
                     ",\"last_heartbeat\":" + std::to_string(state.last_heartbeat);
  if (state.start_time) text += ",\"start_time\":" + std::to_string(*state.start_time);
  if (state.counted_until) text += ",\"counted_until\":" + std::to_string(*state.counted_until);
  return text + "}";
}

std::string playtime_text(const Playtime& playtime) {
  return "{\"total_seconds\":" + std::to_string(playtime.total_seconds) + "}";
}

json play_state_json(const PlayState& state) {
  // json keeps keys sorted, which is also the order the page expects.
  return json{{"is_running", state.is_running}, {"total_seconds", state.total_seconds}};
}

Result<RunState> parse_run_state(std::string_view text) {
  VT_TRY_ASSIGN(doc, parse_object(text));
  VT_TRY_ASSIGN(pid, required<std::uint32_t>(doc, "pid", read_u32));
  VT_TRY_ASSIGN(beat, required<std::uint64_t>(doc, "last_heartbeat", read_u64));
  RunState state{pid, beat, std::nullopt, std::nullopt};
  // An optional key that cannot be read is left out, never a reason to drop
  // a running game's file: without its mark the file is taken as unmarked.
  if (auto started = required<std::uint64_t>(doc, "start_time", read_u64)) state.start_time = *started;
  if (auto counted = required<std::uint64_t>(doc, "counted_until", read_u64)) state.counted_until = *counted;
  return state;
}

Result<Playtime> parse_playtime(std::string_view text) {
  VT_TRY_ASSIGN(doc, parse_object(text));
  VT_TRY_ASSIGN(total, required<std::uint64_t>(doc, "total_seconds", read_u64));
  return Playtime{total};
}

std::filesystem::path run_state_path(const std::filesystem::path& data_folder) {
  return data_folder / "run_state.json";
}

std::filesystem::path playtime_path(const std::filesystem::path& data_folder) {
  return data_folder / "playtime.json";
}

std::uint64_t unix_now() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

Status write_run_state(const RunState& state) {
  VT_TRY_ASSIGN(folder, default_data_folder());
  std::lock_guard lock(files_lock());
  return write_file_atomic(run_state_path(folder), run_state_text(state));
}

Status record_game_start(std::uint32_t pid) {
  const auto start_time = platform::process_start_time(pid);
  auto written = write_run_state(RunState{pid, unix_now(), start_time, std::nullopt});
  if (!written) {
    std::cerr << redact("The game runs, but its run state could not be written: " + written.error()) << std::endl;
    std::lock_guard lock(files_lock());
    unrecorded_game() = UnrecordedGame{pid, start_time};
  }
  return written;
}

bool game_running() {
  std::lock_guard lock(files_lock());
  if (unrecorded_game_running()) return true;
  auto folder = default_data_folder();
  if (!folder) return false;
  auto text = read_file(run_state_path(*folder));
  if (!text) return false;
  auto run = parse_run_state(*text);
  return run && still_the_game(*run, unix_now());
}

Result<PlayState> refresh_play_state(App& app, const UnixClock& clock) {
  VT_TRY_ASSIGN(folder, default_data_folder());
  const auto run_file = run_state_path(folder);
  const auto play_file = playtime_path(folder);
  auto presence = app.state<DrpState>();
  bool send = false;
  PlayState answer;
  {
    std::lock_guard lock(files_lock());
    std::error_code ec;
    // What a poll or launch killed before its rename left behind.
    remove_stale_temporaries(run_file, kStaleTemporaryAge);
    remove_stale_temporaries(play_file, kStaleTemporaryAge);

    bool play_unusable = false;
    if (std::filesystem::exists(play_file, ec)) {
      auto text = read_file(play_file);
      auto stored = text ? parse_playtime(*text) : Result<Playtime>(text.take_error());
      if (stored)
        answer.total_seconds = stored->total_seconds;
      else
        play_unusable = true;
    }

    if (std::filesystem::exists(run_file, ec)) {
      auto text = read_file(run_file);
      auto run = parse_run_state(text ? std::string_view(*text) : std::string_view());
      std::uint64_t now = clock();
      if (!run || !still_the_game(*run, now)) {
        std::filesystem::remove(run_file, ec);  // a failure is retried at the next poll
      } else {
        answer.is_running = true;
        std::uint64_t counted = run->last_heartbeat;
        if (!run->start_time && run->counted_until) counted = std::max(counted, *run->counted_until);
        // Never more than the game has run: a heartbeat of 0 must not add
        // decades. Unmarked, the heartbeat's own limit bounds the count.
        if (run->start_time) counted = std::max(counted, platform::process_started_at(run->pid).value_or(now));
        // A clock turned back writes nothing until it passes the heartbeat.
        if (now > counted) {
          // Only a marked file gets a new heartbeat: an unmarked one must age,
          // so it only notes how far it was counted.
          RunState next{run->pid, run->last_heartbeat, run->start_time, std::nullopt};
          if (run->start_time)
            next.last_heartbeat = now;
          else
            next.counted_until = now;
          // Counted only once the new mark is written: a run state that cannot
          // be replaced would be counted again from its old mark at every poll.
          if (write_file_atomic(run_file, run_state_text(next))) {
            std::uint64_t gap = now - counted;
            answer.total_seconds = gap > std::numeric_limits<std::uint64_t>::max() - answer.total_seconds
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : answer.total_seconds + gap;
            // A torn total of many hours must not be lost to a few seconds.
            if (play_unusable) keep_aside(play_file, true);
            (void)write_file_atomic(play_file, playtime_text({answer.total_seconds}));
          }
        }
      }
    }

    // Switched in the order the polls read the files; only the send waits.
    if (presence) send = switch_presence(*presence, answer.is_running);
  }
  if (send) app.runtime().spawn([presence] { send_pending_presence(*presence); });
  return answer;
}

}  // namespace vt
