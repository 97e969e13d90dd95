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

// A suffix is added to the whole name while the result fits in 255 bytes;
// a longer name is cut between two characters and marked by its hash, so
// two long names alike up to the cut still get names of their own.
TEST(AtomicFile, ANameWithItsSuffixAlwaysFits) {
  const std::string a250(250, 'a');
  // The cut for ".tmp" falls after byte 234: inside the "ñ" at 233 and 234.
  const std::string accented = std::string(233, 'b') + "\xc3\xb1" + std::string(20, 'c');
  struct Case {
    std::string name;
    std::string suffix;
    std::string expected;  // empty: cut and marked
  };
  const Case cases[] = {
      {"a.json", ".tmp", "a.json.tmp"},    {std::string(251, 'm'), ".tmp", std::string(251, 'm') + ".tmp"},
      {std::string(252, 'm'), ".tmp", ""}, {a250 + ".jar", ".tmp", ""},
      {a250 + ".jar", ".tmp.meta", ""},    {accented, ".tmp", ""},
  };
  std::set<std::string> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    const auto out = with_name_suffix(std::filesystem::path("/d/mods") / c.name, c.suffix);
    EXPECT_EQ(out.parent_path(), std::filesystem::path("/d/mods"));
    const std::string name = out.filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(c.suffix)) << name;
    EXPECT_TRUE(seen.insert(name).second) << "a name of its own: " << name;
    if (!c.expected.empty()) {
      EXPECT_EQ(name, c.expected);
      continue;
    }
    EXPECT_EQ(name.substr(0, 200), c.name.substr(0, 200));
    EXPECT_EQ(with_name_suffix(std::filesystem::path("/d/mods") / c.name, c.suffix), out) << "the same each time";
    // No character is split: every byte after the cut point is of the mark.
    const std::string stem = name.substr(0, name.size() - c.suffix.size());
    ASSERT_EQ(stem[stem.size() - 17], '~') << stem;
    const std::string kept = stem.substr(0, stem.size() - 17);
    EXPECT_EQ(c.name.rfind(kept, 0), 0u);
    EXPECT_NE(static_cast<unsigned char>(c.name[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
  }
}

// A 252-byte name is one the system allows; its temporary name must be too.
TEST(AtomicFile, AFileWithALongNameIsWrittenWhole) {
  test::TempDir dir;
  const auto path = dir / std::string(252, 'n');
  ASSERT_TRUE(write_file_atomic(path, "content").ok());
  EXPECT_EQ(read_file(path).value(), "content");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

// Only the leftovers of the file's own pattern that are older than the age
// go: a write still running, other files and folders stay.
TEST(AtomicFile, StaleTemporariesOfTheFileAreSweptAndNothingElse) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  struct Entry {
    std::string name;
    bool old;
    bool folder;
    bool swept;
  };
  const Entry entries[] = {
      {"run_state.json.tmp-4242-0", true, false, true},   {"run_state.json.tmp-1-17", true, false, true},
      {"run_state.json.tmp-4242-1", false, false, false}, {"run_state.json.tmp-4242-", true, false, false},
      {"run_state.json.tmp-x-1", true, false, false},     {"run_state.json.tmp-1-2-3", true, false, false},
      {"run_state.json.tmp-9-9", true, true, false},      {"run_state.json", true, false, false},
      {"playtime.json.tmp-4242-0", true, false, false},   {"xrun_state.json.tmp-1-1", true, false, false},
  };
  for (const auto& e : entries) {
    const auto p = dir / e.name;
    if (e.folder)
      fs::create_directory(p);
    else
      std::ofstream(p) << "x";
    if (e.old) fs::last_write_time(p, old_time);
  }
  remove_stale_temporaries(dir / "run_state.json", std::chrono::seconds(60));
  for (const auto& e : entries) EXPECT_EQ(fs::exists(dir / e.name), !e.swept) << e.name;
}

}  // namespace
}  // namespace vt
