#pragma once
// The three commands the table answers itself, on the calling thread.
#include <cstdint>
#include <string>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

Result<json> cmd_greet(App& app, const json& args);
Result<json> cmd_detect_java(App& app, const json& args);
Result<json> cmd_get_sys_info(App& app, const json& args);

// Whole MiB, rounded down.
std::uint64_t bytes_to_mib(std::uint64_t bytes);

}  // namespace vt
