#pragma once
// Unpacks one natives jar into the shared natives folder.
#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace vt {

// What one natives jar may declare in all: far above any real one.
inline constexpr std::uint64_t kNativesBudget = 256ull << 20;

// Every entry in archive order under its stored name, except META-INF*
// (first eight bytes, case-sensitive), folders, links and names that would
// leave the folder. Files of the same name are replaced; nothing is deleted
// but the file of an entry that failed. A jar whose entries declare more
// than `budget` bytes is refused before anything is written.
// Failures: "Open native jar: …", "Read native zip: …", "Zip entry: …",
// "Create native file: FILE: …", "Extract native: FILE: …" (FILE the
// entry's destination).
Status extract_natives(const std::filesystem::path& jar, const std::filesystem::path& natives_dir,
                       std::uint64_t budget = kNativesBudget);

}  // namespace vt
