/*
 * Prepares and launches an update's installer: a private temporary folder, a file written into it,
 * and a child process that is not waited for. Folders from earlier runs are found again by prefix
 * and name length, so cleaning up needs the same prefix that was used to create them. It also
 * recovers the launcher's own arguments from /proc.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/installer.h"
#include "platform/process.h"

namespace vt::platform {

namespace fs = std::filesystem;

Result<fs::path> make_private_temp_dir(std::string_view prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return err("no temporary folder: " + ec.message());
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, which
  // afterwards holds the real name.
  std::string templ = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700.
  if (!::mkdtemp(templ.data()))
    return err("could not create a temporary folder: " + std::string(std::strerror(errno)));
  return fs::path(templ);
}

void remove_old_private_temp_dirs(std::string_view prefix, std::chrono::seconds age) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  const auto limit = std::chrono::system_clock::now() - age;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name mkdtemp gives: the prefix and six characters.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    // lstat looks at the entry itself, so a link to a folder fails the directory test and is
    // skipped.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (std::chrono::system_clock::from_time_t(st.st_mtime) > limit) continue;
    // A separate error code keeps a failed removal from ending the loop, which stops when `ec` is
    // set.
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

Status write_new_private_file(const fs::path& file, std::string_view bytes) {
  // O_EXCL makes the open fail if anything already has this name, a link included, so existing
  // content is never overwritten.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return err("could not create " + file.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close may change errno.
      int e = errno;
      ::close(fd);
      return err("could not write " + file.string() + ": " + std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return err("could not write " + file.string() + ": " + std::strerror(errno));
  return {};
}

Status start_installer(const fs::path& program, const std::vector<std::string>& args) {
  // A bare name is left alone: it is looked up on PATH, and chmod would act on a file in the
  // current folder.
  if (program.has_parent_path() && ::chmod(program.c_str(), 0700) != 0)
    return err("could not make " + program.string() + " executable: " + std::strerror(errno));
  SpawnRequest request;
  request.program = program;
  request.args = args;
  VT_TRY(spawn_process(request));
  return {};
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends in a zero byte, so "vt\0-a\0\0" gives "vt", "-a" and an empty argument,
  // which is kept. The first entry, the program, is dropped below.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace vt::platform
