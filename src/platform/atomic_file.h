#pragma once
// Files the launcher owns are replaced whole: written to a temporary file in
// the same folder, flushed, then renamed over the old one.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vt {

Status write_file_atomic(const std::filesystem::path& path, std::string_view content);

// `path` with `suffix` added to its file name. When that would pass the 255
// bytes a file name may have, the name is cut (between two characters) and
// marked with "~" and 16 hex digits of its whole name's SHA-1 before the
// suffix: it fits, and stays apart from the names of other files.
std::filesystem::path with_name_suffix(const std::filesystem::path& path, std::string_view suffix);

// Removes the temporary files a write_file_atomic of `path` left when its
// process died before the rename ("<name>.tmp-<pid>-<n>"), once they are
// older than `age`: no write still in progress is that old. Failures are
// passed over; the next call tries again.
void remove_stale_temporaries(const std::filesystem::path& path, std::chrono::seconds age);

// Whole file as bytes; error text names the path and the system's reason
// ("Failed to read PATH: REASON"). A folder is no file: "Is a directory".
Result<std::string> read_file(const std::filesystem::path& path);

// Where a file's bytes live: one for all the names (hard links) of a file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The file `path` names, links followed; none when it cannot be reached.
std::optional<FileId> file_id(const std::filesystem::path& path);

// A regular file of at most `max_bytes` (links followed), never a device,
// pipe or folder nor a file of the kernel's own file systems (procfs, sysfs
// and the like, wherever mounted), and never more than that read; every
// check is made on the descriptor that is read. The error is the reason only.
// `id`, when given, receives the id of the very file that was read.
Result<std::string> read_plain_file(const std::filesystem::path& path, std::size_t max_bytes, FileId* id = nullptr);

}  // namespace vt
