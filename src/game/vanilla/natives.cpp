#include "game/vanilla/natives.h"

#include "base/safe_name.h"
#include "base/zip/zip_reader.h"

namespace vt {
namespace {

bool skipped(const zip::Entry& entry) {
  return entry.name.compare(0, 8, "META-INF") == 0 || entry.is_directory() || entry.is_symlink();
}

}  // namespace

Status extract_natives(const std::filesystem::path& jar, const std::filesystem::path& natives_dir,
                       std::uint64_t budget) {
  VT_TRY_ASSIGN(archive, zip::open_archive(jar, "Open native jar: ", "Read native zip: ", budget));

  const auto& entries = archive->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const zip::Entry& entry = entries[i];
    // Opened first, so an entry that cannot be decoded fails the jar even when skipped.
    auto reader = archive->open_entry(i);
    if (!reader) return err("Zip entry: " + reader.error());
    if (skipped(entry)) continue;
    auto target = safe_join(natives_dir, entry.name);
    if (!target) continue;  // would leave the folder
    // The texts name the file: a full disk or a refused folder says which.
    const std::string file = target->string() + ": ";
    VT_TRY(zip::extract_entry(*reader.value(), entry, entry.name, target.value(),
                              {.create_failed = "Create native file: " + file,
                               .copy_failed = "Extract native: " + file}));
  }
  return {};
}

}  // namespace vt
