#pragma once
// What a download's record says its bytes are (a SHA-1, a size, or both),
// and whether a file on disk is those bytes. A file already in place that
// does not match counts as missing, so it is fetched again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vt {

struct FileCheck {
  std::optional<std::string> sha1;  // 40 lower-case hex digits
  std::optional<std::uint64_t> size;
};

// `sha1` when it is 40 hex digits (any case) and `size`: a hash that is not
// one checks nothing, but the size still holds on its own. None when
// neither is left.
std::optional<FileCheck> sha1_check(std::string_view sha1, std::optional<std::uint64_t> size = {});

// The check of a download record: its `sha1` text and its `size` when that
// is an unsigned number. None when the record gives neither: such files are
// taken as they come.
std::optional<FileCheck> file_check_of(const json& record);

// Lower-case hex SHA-1 of the file's bytes, read piece by piece.
Result<std::string> file_sha1(const std::filesystem::path& path);

// Something is at `path` and, when a check is given and it is a file, that
// file holds exactly those bytes.
bool file_in_place(const std::filesystem::path& path, const std::optional<FileCheck>& check);

}  // namespace vt
