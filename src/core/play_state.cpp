#include "core/play_state.h"

#include <chrono>
#include <limits>
#include <mutex>

#include "core/data_root.h"
#include "core/discord/presence.h"
#include "core/json_read.h"
#include "platform/atomic_file.h"
#include "platform/process.h"

namespace vt {
namespace {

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

}  // namespace

std::string run_state_text(const RunState& state) {
  return "{\"pid\":" + std::to_string(state.pid) + ",\"last_heartbeat\":" + std::to_string(state.last_heartbeat) +
         "}";
}

std::string playtime_text(const Playtime& playtime) {
  return "{\"total_seconds\":" + std::to_string(playtime.total_seconds) + "}";
}

json play_state_json(const PlayState& state) {
  // json keeps keys sorted, which is also the order the page expects.
  return json{{"is_running", state.is_running}, {"total_seconds", state.total_seconds}};
}

Result<RunState> parse_run_state(std::string_view text) {
  auto doc = parse_object(text);
  if (!doc) return doc.take_error();
  auto pid = required<std::uint32_t>(*doc, "pid", read_u32);
  if (!pid) return pid.take_error();
  auto beat = required<std::uint64_t>(*doc, "last_heartbeat", read_u64);
  if (!beat) return beat.take_error();
  return RunState{*pid, *beat};
}

Result<Playtime> parse_playtime(std::string_view text) {
  auto doc = parse_object(text);
  if (!doc) return doc.take_error();
  auto total = required<std::uint64_t>(*doc, "total_seconds", read_u64);
  if (!total) return total.take_error();
  return Playtime{*total};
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
  auto folder = default_data_folder();
  if (!folder) return folder.take_error();
  std::lock_guard lock(files_lock());
  return write_file_atomic(run_state_path(*folder), run_state_text(state));
}

Status record_game_start(std::uint32_t pid) { return write_run_state(RunState{pid, unix_now()}); }

Result<PlayState> refresh_play_state(App& app) {
  auto folder = default_data_folder();
  if (!folder) return folder.take_error();
  const auto run_file = run_state_path(*folder);
  const auto play_file = playtime_path(*folder);

  // Held through the presence switch too, so overlapping polls switch it in
  // the order they read the files.
  std::lock_guard lock(files_lock());
  std::error_code ec;

  PlayState answer;
  if (std::filesystem::exists(play_file, ec)) {
    auto text = read_file(play_file);
    if (text) {
      if (auto stored = parse_playtime(*text)) answer.total_seconds = stored->total_seconds;
    }
  }

  if (std::filesystem::exists(run_file, ec)) {
    auto text = read_file(run_file);
    auto run = parse_run_state(text ? std::string_view(*text) : std::string_view());
    if (!run || !platform::process_alive(run->pid)) {
      std::filesystem::remove(run_file, ec);  // a failure is retried at the next poll
    } else {
      answer.is_running = true;
      std::uint64_t now = unix_now();
      // A clock turned back writes nothing until it passes the heartbeat.
      if (now > run->last_heartbeat) {
        (void)write_file_atomic(run_file, run_state_text({run->pid, now}));
        std::uint64_t gap = now - run->last_heartbeat;
        answer.total_seconds = gap > std::numeric_limits<std::uint64_t>::max() - answer.total_seconds
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : answer.total_seconds + gap;
        (void)write_file_atomic(play_file, playtime_text({answer.total_seconds}));
      }
    }
  }

  if (auto presence = app.state<DrpState>()) switch_presence(*presence, answer.is_running);
  return answer;
}

}  // namespace vt
