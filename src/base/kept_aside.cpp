#include "base/kept_aside.h"

#include <ctime>
#include <iostream>
#include <string>

namespace vt {

void keep_aside(const std::filesystem::path& path, bool move) {
  namespace fs = std::filesystem;
  std::string base = path.filename().string() + ".bad-" + std::to_string(std::time(nullptr));
  fs::path aside = path.parent_path() / base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 100; ++n)
    aside = path.parent_path() / (base + "-" + std::to_string(n));
  if (move)
    fs::rename(path, aside, ec);
  else
    fs::copy_file(path, aside, fs::copy_options::none, ec);
  if (ec)
    std::cerr << "Could not keep unreadable " << path.string() << " aside: " << ec.message() << std::endl;
  else
    std::cerr << "Unreadable " << path.string() << " kept as " << aside.string() << std::endl;
}

}  // namespace vt
