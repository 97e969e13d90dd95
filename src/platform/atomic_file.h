#pragma once
// Files the launcher owns are replaced whole: written to a temporary file in
// the same folder, flushed, then renamed over the old one.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vt {

Status write_file_atomic(const std::filesystem::path& path, std::string_view content);

// Whole file as bytes; error text names the path and the system's reason
// ("Failed to read PATH: REASON"). A folder is no file: "Is a directory".
Result<std::string> read_file(const std::filesystem::path& path);

// A regular file of at most `max_bytes` (links followed), never a device,
// pipe or folder, and never more than that read. The error is the reason only.
Result<std::string> read_plain_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace vt
