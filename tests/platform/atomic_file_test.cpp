#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  test::TempDir dir;
  auto path = dir / "sub" / "run_state.json";
  ASSERT_TRUE(write_file_atomic(path, "first").ok());
  ASSERT_TRUE(write_file_atomic(path, "second, longer").ok());
  EXPECT_EQ(read_file(path).value(), "second, longer");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "sub")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, ConcurrentWritersNeverLeaveAMixedFile) {
  test::TempDir dir;
  auto path = dir / "f.json";
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      std::string body(10000, static_cast<char>('a' + i));
      for (int k = 0; k < 20; ++k) ASSERT_TRUE(write_file_atomic(path, body).ok());
    });
  for (auto& t : writers) t.join();
  auto body = read_file(path).value();
  ASSERT_EQ(body.size(), 10000u);
  EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos);
}

TEST(AtomicFile, ErrorsNameThePath) {
  test::TempDir dir;
  auto missing = read_file(dir / "nope.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("nope.json"), std::string::npos);
  std::filesystem::create_directories(dir / "isdir");
  // The rename over a folder fails: the text carries the rename's own reason.
  auto over_folder = write_file_atomic(dir / "isdir", "x");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_EQ(over_folder.error(), "Failed to write " + (dir / "isdir").string() + ": Is a directory");
  // A folder is no empty file.
  auto folder = read_file(dir / "isdir");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Failed to read " + (dir / "isdir").string() + ": Is a directory");
}

// However the write fails, the folder holds what it held before: no
// temporary file is left beside the launcher's files.
TEST(AtomicFile, AFailedWriteLeavesNoTemporaryFile) {
  struct Case {
    const char* label;
    void (*before)(const std::filesystem::path& target);
    void (*after)();
  };
  static rlimit saved;
  const Case cases[] = {
      {"the name is taken by a folder",
       [](const std::filesystem::path& target) {
         std::filesystem::create_directories(target);
         std::ofstream(target / "inside") << "x";
       },
       [] {}},
      {"the disk is full",
       [](const std::filesystem::path&) {
         ::signal(SIGXFSZ, SIG_IGN);
         ::getrlimit(RLIMIT_FSIZE, &saved);
         rlimit none = saved;
         none.rlim_cur = 0;
         ::setrlimit(RLIMIT_FSIZE, &none);
       },
       [] { ::setrlimit(RLIMIT_FSIZE, &saved); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    std::ofstream(dir / "accounts.json.lock") << "";
    auto target = dir / "accounts.json";
    auto names = [&] {
      std::set<std::string> out;
      for (auto& e : std::filesystem::directory_iterator(dir.path())) out.insert(e.path().filename().string());
      return out;
    };
    c.before(target);
    auto before = names();
    auto written = write_file_atomic(target, std::string(4096, 'a'));
    c.after();
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(names(), before);
  }
}

// What the kernel makes up (the environment, its settings) is told by the
// open file, not by its path: procfs and sysfs mounted beside the user's
// files are refused there too, while a plain file there still reads.
TEST(PlainFile, TheKernelsFilesAreRefusedWhereverTheyAreMounted) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "proc");
  std::filesystem::create_directories(dir / "sys");
  std::ofstream(dir / "skin.png") << "plain";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The mounts live in namespaces of a child's own, so nothing else sees
  // them; procfs wants the pid namespace's first process, a second child.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID) != 0) ::_exit(77);
    pid_t first = ::fork();
    if (first == 0) {
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", (dir / "proc").c_str(), "proc", 0, nullptr) != 0 ||
          ::mount("sysfs", (dir / "sys").c_str(), "sysfs", 0, nullptr) != 0)
        ::_exit(77);
      std::string report;
      for (const char* name : {"proc/self/environ", "sys/devices/system/cpu/online", "skin.png"}) {
        auto read = read_plain_file(dir / name, 1024 * 1024);
        report += std::string(name) + ": " +
                  (read ? "read " + std::to_string(read->size()) + " bytes" : read.error()) + "\n";
      }
      ::_exit(::write(out[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    int status = 0;
    if (first < 0 || ::waitpid(first, &status, 0) != first) ::_exit(1);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  ::close(out[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this system gives no mount namespace of one's own";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(report,
            "proc/self/environ: A file the system makes up, not a regular file\n"
            "sys/devices/system/cpu/online: A file the system makes up, not a regular file\n"
            "skin.png: read 5 bytes\n");
}

}  // namespace
}  // namespace vt
