/*
 * Unpacks the regular files of one jar into a folder, walking the archive in stored order and
 * streaming each accepted entry to disk. The first failure ends the walk and comes back as text;
 * files written before it stay, so a failed call can leave the folder partly filled.
 */
#include "game/natives.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/safe_name.h"
#include "game/zip/zip_reader.h"

namespace vt {
namespace {

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

bool skipped(const zip::Entry& entry) {
  return entry.name.compare(0, 8, "META-INF") == 0 || entry.is_directory() || entry.is_symlink();
}

}  // namespace

Status extract_natives(const std::filesystem::path& jar, const std::filesystem::path& natives_dir) {
  {
    // Opened only to get the system's reason for a jar that cannot be read; the block closes it
    // before the archive opens the same path.
    std::ifstream probe(jar, std::ios::binary);
    if (!probe) return err("Open native jar: " + errno_text());
  }
  std::error_code ec;
  // On POSIX systems a folder can open for reading without an error, so it is tested separately.
  if (std::filesystem::is_directory(jar, ec)) return err("Open native jar: Is a directory");
  auto archive = zip::Archive::open(jar);
  if (!archive) return err("Read native zip: " + archive.error());

  const auto& entries = archive.value()->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const zip::Entry& entry = entries[i];
    // Opened first, so an entry that cannot be decoded fails the jar even when skipped.
    auto reader = archive.value()->open_entry(i);
    if (!reader) return err("Zip entry: " + reader.error());
    if (skipped(entry)) continue;
    auto target = safe_join(natives_dir, entry.name);
    if (!target) continue;  // would leave the folder

    std::filesystem::create_directories(target->parent_path(), ec);
    std::ofstream out(target.value(), std::ios::binary | std::ios::trunc);
    if (!out) return err("Create native file: " + errno_text());
    auto copied = zip::stream_entry(*reader.value(), [&](std::string_view piece) -> Status {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      if (!out) return err(errno_text());
      return {};
    });
    if (!copied) return err("Extract native: " + copied.error());
    // Closing flushes what is still buffered, so a full disk may show only here; hence the second
    // test.
    out.close();
    if (!out) return err("Extract native: " + errno_text());
    if (zip::wants_executable(entry, entry.name)) {
      auto exec = zip::make_executable(target.value());
      if (!exec) return err("Extract native: " + exec.error());
    }
  }
  return {};
}

}  // namespace vt
