#pragma once
// The one rule for names from outside (server, version files, asset index,
// archives, the page) that become file or folder names. Windows rules on
// every system: split on '/' and '\'; refuse an empty value, "..", a
// leading separator, a drive ("C:"), a UNC or device prefix, any of
// < > : " | ? * or a control character (NUL included) in any part, a
// Windows device name as any part ("CON", "aux.dll", "CONIN$", "COM¹") and
// a part ending in a dot or a space.
// "." parts and empty inner parts are dropped.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt {

// The parts of a safe relative path; fails with "Unsafe path: VALUE".
Result<std::vector<std::string>> safe_relative_parts(std::string_view value);

bool is_safe_relative(std::string_view value);

// Whether the value names a place of its own rather than one inside a
// folder: a leading separator (a root, "\\server\share", "\\.\device") or
// a drive ("C:"). A name appended to another path is checked with this
// first: the joined path alone no longer shows where the name began.
bool starts_at_a_root(std::string_view value);

// A single safe name: exactly one part (no separator at all).
bool is_safe_name(std::string_view value);

// base / value, with value checked by the rule above.
Result<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view value);

}  // namespace vt
