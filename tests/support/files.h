#pragma once
// Whole-file reads and writes for test fixtures; a missing file reads as empty.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vt::test {

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first.
inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vt::test
