#pragma once
// Our own ZIP reader (the system's libzip lacks xz and zstd): the central
// directory with ZIP64, entries in the archive's own order, and entry
// contents streamed through a fixed buffer with stored, deflate, bzip2, xz
// and zstd. Encrypted entries are refused when opened. The reader never
// writes anything; names are handed out as stored, and callers put them
// through the shared safe-name rule before they become paths. An archive
// whose entries share or overlap their data, or whose local and central
// names differ, is refused, so what an extraction writes is bounded by the
// sizes the archive declares.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::zip {

enum Method : std::uint16_t {
  kStored = 0,
  kDeflate = 8,
  kBzip2 = 12,
  kZstdOld = 20,  // early zstd writers used this number
  kZstd = 93,
  kXz = 95,
};

struct Entry {
  std::string name;  // as stored (bytes of the archive)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::optional<std::uint32_t> unix_mode;  // when written on a Unix system

  bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  bool is_encrypted() const { return (flags & 0x0001) != 0 || method == 99; }
  bool is_symlink() const { return unix_mode && ((*unix_mode & 0170000) == 0120000); }
};

class Archive;

// The decompressed content of one entry, read piece by piece; the size and
// CRC-32 are checked when the entry ends.
class EntryReader {
 public:
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Fills up to `capacity` bytes; 0 means the entry has ended (and checked).
  Result<std::size_t> read(char* out, std::size_t capacity);

  struct Impl;

 private:
  friend class Archive;
  explicit EntryReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Archive {
 public:
  // Opens the file and reads its central directory.
  static Result<std::unique_ptr<Archive>> open(const std::filesystem::path& path);

  const std::vector<Entry>& entries() const { return entries_; }

  // The sum of the entries' declared (uncompressed) sizes.
  std::uint64_t declared_total() const;

  // Checks the entry's local header (its name must be the central one, its
  // data must end before the next entry's), encryption and method. One
  // reader at a time per archive.
  Result<std::unique_ptr<EntryReader>> open_entry(std::size_t index);

 private:
  Archive() = default;
  Status check_layout(std::uint64_t cd_offset);
  std::ifstream file_;
  std::uint64_t file_size_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> data_limits_;  // per entry: where the next entry or the directory starts
};

// Archive::open with the two ways it can fail told apart: `open_failed` +
// the path and the system's reason when the file cannot be opened for
// reading (a folder included), `read_failed` + the reader's text when it is
// no readable ZIP or when its declared sizes add up to more than `budget`
// bytes (what one extraction may write).
Result<std::unique_ptr<Archive>> open_archive(const std::filesystem::path& path, const std::string& open_failed,
                                              const std::string& read_failed, std::uint64_t budget);

// Hands the entry's content to `sink` piece by piece (at most 64 KiB each).
// A failure of the reader is returned as is; a failure of the sink too.
Status stream_entry(EntryReader& reader, const std::function<Status(std::string_view)>& sink);

// Whether an extracted file gets executable bits: the entry's Unix mode when
// it has one, otherwise whether its name in the target folder lies under bin/.
bool wants_executable(const Entry& entry, std::string_view name_in_target);

// Adds the executable bits (owner, group, others) to a written file.
Status make_executable(const std::filesystem::path& file);

// Writes one entry's content to `target`: its parent folders are made (a
// failure there shows when the file is created), whatever is at `target` is
// replaced (a link is replaced, never written through), and the executable
// bits follow wants_executable(entry, name_in_target) where the file system
// takes them. Failures: `texts.create_failed` + the system's reason when the
// file cannot be created; `texts.copy_failed` + the reason when the content
// cannot be read or written, and then the file is removed, never left cut
// short in place.
struct ExtractTexts {
  std::string create_failed;
  std::string copy_failed;
};
Status extract_entry(EntryReader& reader, const Entry& entry, std::string_view name_in_target,
                     const std::filesystem::path& target, const ExtractTexts& texts);

}  // namespace vt::zip
