#pragma once
// Fetches one file into its place: written to "<destination>.tmp" first, an
// interrupted attempt resumed from that file's length with a Range request
// (If-Range: only the same version of the file is continued),
// whole-percent "launch-status" progress when a label is given, checked
// against the record's hash when one is given, then moved over the
// destination in one step. A failed download leaves its temporary file
// behind for the next call to continue; one whose bytes fail the check, that
// is not exactly its record's size, or that passes its kind's ceiling,
// leaves nothing. A body that arrives whole within one held buffer is
// written in one go and gets no resume record: a leftover without one is
// never continued, so a crash mid-write only means starting afresh.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/app.h"
#include "base/http_client.h"
#include "base/result.h"
#include "game/download/file_check.h"

namespace vt {

// The file-system steps of the final move, replaceable in tests.
struct DownloadHooks {
  // Moves `from` over `to`, replacing it; answers the error, or none.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // The pause between two move attempts; by default a timer wait of the
  // calling task's runtime.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The ceilings of the file kinds whose records give no size.
inline constexpr std::uint64_t kJavaArchiveCeiling = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kFileCeiling = std::uint64_t{512} << 20;

// The ceilings one launch applies, by kind.
struct DownloadCeilings {
  std::uint64_t java_archive = kJavaArchiveCeiling;
  std::uint64_t file = kFileCeiling;
};

// What to fetch, where it goes, and how it is checked and reported.
struct DownloadRequest {
  std::string url;
  std::filesystem::path dest;
  // Progress is sent only when both `app` and `label` are given.
  App* app = nullptr;
  std::optional<std::string> label;
  // With it, bytes that differ are removed with the temporary file and its
  // record, and the call fails with "Size mismatch for {dest}: expected N
  // bytes, received M" (an answer longer than the size is cut off as soon as
  // it passes it; one that ends short of it fails the same way) or "Hash
  // mismatch for {dest}: expected SHA-1 {sha1}, received {sha1}"; the
  // destination is left as it was.
  std::optional<FileCheck> check;
  // The size a record without a check gives (a modpack file's description):
  // it holds exactly as `check`'s size does.
  std::optional<std::uint64_t> size;
  // Bytes a file of no known size may have at most: the ceiling of its kind.
  // Past it, the temporary file and its record are removed and the call
  // fails with "Size limit exceeded for {dest}: at most N bytes, received M".
  // A Content-Length above the size or the ceiling is refused at the head
  // ("..., announced M"), before a byte is written.
  std::uint64_t ceiling = kFileCeiling;
  DownloadHooks hooks;
};

// The client's own settings (user agent, stall limit) apply; no time-out is
// added.
Status download_file(http::Client& client, const DownloadRequest& request);

// A body held whole against its record's check, with download_file's texts:
// "Size mismatch for {dest}: …", then "Hash mismatch for {dest}: …".
Status check_held_body(const std::filesystem::path& dest, std::string_view body,
                       const std::optional<FileCheck>& check);

// "<destination file name>.tmp" in the destination's folder (a name too long
// for that is cut and marked by its hash first, so the name fits).
std::filesystem::path download_temp_path(const std::filesystem::path& dest);
// "<destination file name>.tmp.meta" (likewise): what the temporary file was
// fetched against (validator, full length); a leftover without it starts
// afresh.
std::filesystem::path download_record_path(const std::filesystem::path& dest);

// A path in double quotes, with \ " ' escaped by a backslash, tab, CR and LF
// as \t \r \n and other control characters as \u{hex}, for error texts.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace vt
