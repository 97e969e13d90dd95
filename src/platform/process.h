#pragma once
// Processes: look-up by id and start from an argument list (never a shell).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vt::platform {

// True while a process with that id exists and has not ended; a zombie
// (ended, not yet reaped) counts as gone.
bool process_alive(std::uint32_t pid);

// When the process started, as the system marks it (Linux: clock ticks
// since boot; Windows: its creation time); only ever compared for
// equality, so a reused id is told apart from the process it once named.
// None when no such process exists.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid);

// When the process started, in whole seconds since the Unix epoch (rounded
// down), as the wall clock reads now; none when no such process exists.
std::optional<std::uint64_t> process_started_at(std::uint32_t pid);

// The id of this process.
std::uint32_t current_process_id();

struct SpawnRequest {
  std::filesystem::path program;      // searched on PATH when it has no separator
  std::vector<std::string> args;      // without the program itself
  std::filesystem::path working_dir;  // empty: inherit
  // Called once from a watcher thread when the child ended and was reaped.
  std::function<void(int exit_code)> on_exit;
};

// Starts the child; it is always reaped. Answers its process id.
Result<std::uint32_t> spawn_process(const SpawnRequest& request);

}  // namespace vt::platform
