/*
 * Answers three small commands from the arguments and the machine alone, without using the App.
 * Java is looked for in order: the bundled copy, then JAVA_HOME, then a bare program name.
 */
#include "app/inline_commands.h"

#include <cstdlib>
#include <filesystem>

#include "base/args.h"
#include "base/json_read.h"
#include "platform/data_dir.h"
#include "platform/system_info.h"

namespace vt {

Result<json> cmd_greet(App&, const json& args) {
  VT_TRY_ASSIGN(name, take_arg(args, "greet", "name", read_string));
  return json("Hello, " + name + "! You've been greeted from C++!");
}

Result<json> cmd_detect_java(App&, const json&) {
  namespace fs = std::filesystem;
  // Windows layout on every system: the game-facing paths are the Windows ones.
  fs::path base = platform::roaming_data_dir().value_or(fs::path());
  fs::path bundled = base / ".vantorine" / "java" / "bin" / "javaw.exe";
  std::error_code ec;
  // With an error code passed in, a path that cannot be examined counts as absent instead of
  // throwing.
  if (fs::exists(bundled, ec)) return json(bundled.string());
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    fs::path candidate = fs::path(home) / "bin" / "javaw.exe";
    if (fs::exists(candidate, ec)) return json(candidate.string());
  }
  // No existence check was made for this last choice.
  return json("javaw");
}

// Integer division drops the remainder: 1572864 bytes (1.5 MiB) gives 1.
std::uint64_t bytes_to_mib(std::uint64_t bytes) { return bytes / 1048576ULL; }

Result<json> cmd_get_sys_info(App&, const json&) { return json(bytes_to_mib(platform::total_memory_bytes())); }

}  // namespace vt
