// The ZIP reader over any bytes: the central directory, every entry opened
// and its content read to the end (or to a cap, so a bomb costs no time).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/zip/zip_reader.h"
#include "scratch.h"

namespace {

constexpr std::size_t kReadCap = 8 << 20;

const std::filesystem::path& archive_path() {
  static const std::filesystem::path path = vt::fuzz::scratch_dir() / "input.zip";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(archive_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto archive = vt::zip::Archive::open(archive_path());
  if (!archive) return 0;
  std::size_t read_total = 0;
  const auto& entries = (*archive)->entries();
  for (std::size_t i = 0; i < entries.size() && read_total < kReadCap; ++i) {
    (void)vt::zip::wants_executable(entries[i], entries[i].name);
    auto reader = (*archive)->open_entry(i);
    if (!reader) continue;
    (void)vt::zip::stream_entry(**reader, [&](std::string_view piece) -> vt::Status {
      read_total += piece.size();
      if (read_total >= kReadCap) return vt::err("cap");
      return {};
    });
  }
  return 0;
}
