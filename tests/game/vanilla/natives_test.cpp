/*
 * Builds small jars in a temporary folder, runs extract_natives on them and compares the files
 * left on disk and the error text with what is expected. The jars cover ordinary entries, skipped
 * names, links, mode bits, hostile sizes and damaged data. Extraction has two stages that matter
 * here: a refusal while reading the archive leaves existing files alone, while a failure during an
 * entry's extraction leaves no file in its place. The last test lowers a limit of the whole
 * process and must restore it before checking anything.
 */
#include "game/vanilla/natives.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::file_bytes;
using test::ZipItem;

// Each test gets its own fixture object and so its own temporary folder. The natives folder is
// just a path at first, and tests that need it beforehand create it.
struct NativesTest : ::testing::Test {
  test::TempDir dir;
  fs::path natives = dir / "root/natives";
  // Jars are written under libraries/, outside the natives folder, and the path is returned for
  // extract_natives.
  fs::path jar(const std::string& name, const std::vector<ZipItem>& items) {
    auto p = dir / ("libraries/" + name);
    test::write_bytes(p, build_zip(items));
    return p;
  }
  // Walks the whole temporary folder rather than just natives, so a file that escaped to a parent
  // such as root/ shows up too. Jars are left out because the tests put them there, and sorting is
  // needed because directory order is unspecified.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() && e.path().extension() != ".jar")
        out.push_back(fs::relative(e.path(), dir.path()).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(NativesTest, EveryMethodExtractsByteForByte) {
  std::vector<ZipItem> items;
  std::vector<std::string> expected;
  // One entry per ZIP method id, with the id in the file name so that a failure points to its
  // method.
  for (std::uint16_t m : {0, 8, 12, 95, 93}) {
    std::string name = "windows/x64/lib" + std::to_string(m) + ".dll";
    items.push_back({name, test::sample_data(90 * 1024, m), m});
    expected.push_back("root/natives/" + name);
  }
  ASSERT_TRUE(extract_natives(jar("n.jar", items), natives).ok());
  // Text order differs from the loop's order: lib12.dll sorts before lib8.dll. files() returns
  // sorted names, so this list must be sorted as well.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
  // Compared inside EXPECT_TRUE so that a mismatch prints the name and not 90 KiB of binary data.
  for (const auto& item : items) EXPECT_TRUE(file_bytes(natives / item.name) == item.data) << item.name;
}

TEST_F(NativesTest, SkipsMetaInfFoldersLinksAndNamesLeavingTheFolder) {
  // The skip rule matches the start of the name with its case and without a slash, so
  // META-INFO/x.dll is skipped and meta-inf/x.dll is kept. Names that would leave the folder, by
  // dots, backslash, root or drive letter, are passed over without failing the jar. The mode
  // 0120777 marks link.dll as a symbolic link.
  auto p = jar("n.jar", {{"META-INF/MANIFEST.MF", "m"},
                         {"META-INF/", ""},
                         {"META-INFO/x.dll", "skipped too"},
                         {"meta-inf/x.dll", "kept"},
                         {"sub/", ""},
                         {"../escape.dll", "no"},
                         {"..\\escape2.dll", "no"},
                         {"/abs.dll", "no"},
                         {"C:/drive.dll", "no"},
                         {"a/../../up.dll", "no"},
                         {"link.dll", "/etc/passwd", 0, 0120777},
                         {"lwjgl.dll", "dll", 8}});
  ASSERT_TRUE(extract_natives(p, natives).ok());
  EXPECT_EQ(files(), (std::vector<std::string>{"root/natives/lwjgl.dll", "root/natives/meta-inf/x.dll"}));
  EXPECT_FALSE(fs::is_symlink(natives / "link.dll"));
}

TEST_F(NativesTest, LaterJarsAndLaterEntriesReplaceFilesAndRunsRepeat) {
  // The text from a.jar is longer than "b", so a file overwritten without being cut to length
  // would keep leftover bytes and fail the check below.
  auto first = jar("a.jar", {{"x.dll", "from a, longer"}, {"only-a.dll", "a"}});
  auto second = jar("b.jar", {{"x.dll", "first"}, {"x.dll", "b"}});
  // The second run starts with files already in place and must end in the same state.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(extract_natives(first, natives).ok());
    ASSERT_TRUE(extract_natives(second, natives).ok());
  }
  EXPECT_EQ(file_bytes(natives / "x.dll"), "b");
  EXPECT_EQ(file_bytes(natives / "only-a.dll"), "a");
}

TEST_F(NativesTest, ALinkInTheFilesPlaceIsReplacedNotWrittenThrough) {
  test::write_bytes(dir / "outside.txt", "keep");
  fs::create_directories(natives);
  // The link leads out of the natives folder, so writing through it would change outside.txt.
  fs::create_symlink(dir / "outside.txt", natives / "x.dll");
  ASSERT_TRUE(extract_natives(jar("n.jar", {{"x.dll", "dll"}}), natives).ok());
  EXPECT_EQ(file_bytes(dir / "outside.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(natives / "x.dll"));
  EXPECT_EQ(file_bytes(natives / "x.dll"), "dll");
}

TEST_F(NativesTest, GivesExecutableBitsByTheEntryMode) {
  ASSERT_TRUE(extract_natives(jar("n.jar", {{"tool", "#!", 0, 0100755}, {"lib.so", "x", 0, 0100644}}), natives).ok());
  EXPECT_NE(fs::status(natives / "tool").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(natives / "lib.so").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// What a hostile jar can make the launcher write: nothing beyond its budget,
// nothing from data counted twice, and no file cut short by a failed entry.
TEST_F(NativesTest, JarsAreBoundedByWhatTheyDeclareAndAFailedEntryLeavesNoFile) {
  const std::string zeros(8u << 20, '\0');
  ZipItem huge{"old.dll", std::string(4u << 20, '\0'), 8};
  // The entry holds 4 MiB but declares 4 GiB, so the declared size alone must exceed the 256 MiB
  // budget.
  huge.stated_size = 4ull << 30;
  ZipItem bomb{"old.dll", zeros, 12};
  ZipItem lying_bomb = bomb;
  // Declaring 1000 bytes gets the entry past the 1 MiB budget, so its 8 MiB of output must be
  // stopped during extraction.
  lying_bomb.stated_size = 1000;
  ZipItem bad_crc{"old.dll", test::sample_data(256 * 1024), 8};
  bad_crc.wrong_crc = true;
  ZipItem past_end{"old.dll", "dll", 0};
  past_end.stated_packed = 1u << 20;
  // In the shared-entry case, 20 times 8 MiB is 160 MiB, which is below the 256 MiB budget, so it
  // takes the sharing check to refuse it.
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t budget;
    std::string error;
    bool old_file_kept;  // refused before anything was touched
  } cases[] = {
      {"a ZIP64 entry declaring 4 GiB", build_zip({huge}, true), kNativesBudget,
       "Read native zip: the archive declares more than 268435456 bytes of content", true},
      {"20 central records for one local entry", test::share_local_entry({"old.dll", zeros, 8}, 20), kNativesBudget,
       "Read native zip: entries share their data: old.dll", true},
      {"a bzip2 entry over the budget", build_zip({bomb}), 1u << 20,
       "Read native zip: the archive declares more than 1048576 bytes of content", true},
      {"a bzip2 entry larger than it declares", build_zip({lying_bomb}), 1u << 20,
       "Extract native: " + (natives / "old.dll").string() + ": entry is larger than its stated size", false},
      {"a bad CRC at the end of 256 KiB", build_zip({bad_crc}), kNativesBudget,
       "Extract native: " + (natives / "old.dll").string() + ": CRC-32 mismatch", false},
      {"data stated past the end of the jar", build_zip({{"a.dll", "a"}, past_end}), kNativesBudget,
       "Read native zip: entry data out of range: old.dll", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a folder holding just the old file, so nothing carries over from the
    // case before.
    fs::remove_all(natives);
    test::write_bytes(natives / "old.dll", "keep");
    test::write_bytes(dir / "libraries/hostile.jar", c.bytes);
    auto r = extract_natives(dir / "libraries/hostile.jar", natives, c.budget);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    if (c.old_file_kept) {
      // In the out-of-range case a valid a.dll comes first in the jar. Its absence here shows that
      // the ranges are checked before any entry is written.
      EXPECT_EQ(files(), std::vector<std::string>{"root/natives/old.dll"});
      EXPECT_EQ(file_bytes(natives / "old.dll"), "keep");
    } else {
      // The old file is gone as well: once its replacement has begun, a failure brings back
      // neither the old content nor a partial new one.
      EXPECT_EQ(files(), std::vector<std::string>{});
    }
  }
}

TEST_F(NativesTest, FailureTexts) {
  // This name would be skipped by its META-INF prefix, yet the encryption flag still fails the
  // jar.
  ZipItem encrypted{"META-INF/SIG.RSA", "x"};
  encrypted.flags = 1;
  test::write_bytes(dir / "libraries/notzip.jar", "plain text");
  fs::create_directories(natives / "taken.dll");  // a folder where the file should go
  struct Case {
    const char* name;
    fs::path jar;
    std::string prefix;
  } cases[] = {
      {"missing jar", dir / "libraries/none.jar", "Open native jar: "},
      {"not a zip", dir / "libraries/notzip.jar", "Read native zip: "},
      {"encrypted entry, even a skipped one", jar("e.jar", {encrypted}), "Zip entry: encrypted"},
      {"target is a folder", jar("t.jar", {{"taken.dll", "x"}}),
       "Create native file: " + (natives / "taken.dll").string() + ": "},
      {"corrupt data", jar("c.jar", {{"c.dll", "data", 8, {}, 0, true}}),
       "Extract native: " + (natives / "c.dll").string() + ": CRC-32 mismatch"},
  };
  for (const auto& c : cases) {
    auto r = extract_natives(c.jar, natives);
    ASSERT_FALSE(r.ok()) << c.name;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << c.name << ": " << r.error();
  }
}

// The disk refuses the write (here no file may grow, as on a full disk):
// the text names the native being written, and no cut-short file stays.
TEST_F(NativesTest, AWriteTheDiskRefusesNamesTheNativeFile) {
  auto p = jar("n.jar", {{"windows/x64/lwjgl.dll", test::sample_data(256 * 1024), 8}});
  // By default this signal ends the process when a write passes the file size limit. Ignored, it
  // lets the write fail with EFBIG, which the extractor can report.
  const auto sigxfsz = ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit none = saved;
  // Only the soft limit is lowered, because an ordinary process can raise it again up to the hard
  // limit but can't raise the hard limit itself.
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  // No assertion may come between this call and the two restoring calls, since a fatal one would
  // return with the process still unable to grow files.
  auto r = extract_natives(p, natives);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, sigxfsz);
  ASSERT_FALSE(r.ok());
  const fs::path file = natives / "windows/x64/lwjgl.dll";
  EXPECT_EQ(r.error(), "Extract native: " + file.string() + ": " + std::strerror(EFBIG));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace vt
