#pragma once
// A stored file the launcher cannot use is never overwritten: before it is
// replaced it goes (moved, or copied when it stays in use) to
// <name>.bad-<unix time>, and standard error says where.
#include <filesystem>

namespace vt {

void keep_aside(const std::filesystem::path& path, bool move);

}  // namespace vt
