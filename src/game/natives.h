#pragma once
// Unpacks one natives jar into the shared natives folder.
#include <filesystem>

#include "core/result.h"

namespace vt {

// Every entry in archive order under its stored name, except META-INF*
// (first eight bytes, case-sensitive), folders, links and names that would
// leave the folder. Files of the same name are replaced; nothing is deleted.
// Failures: "Open native jar: …", "Read native zip: …", "Zip entry: …",
// "Create native file: …", "Extract native: …".
Status extract_natives(const std::filesystem::path& jar, const std::filesystem::path& natives_dir);

}  // namespace vt
