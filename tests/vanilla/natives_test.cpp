/*
 * Builds small jars, runs extract_natives on them and compares the files on disk with what should
 * be there. Each test gets a temporary folder with the jars under libraries and the target under
 * root/natives. Since the target lies two levels down, an entry that climbs out of it by one level
 * still lands inside the temporary folder, where the listing of files finds it. Failures are told
 * apart by the start of their error text.
 */
#include "game/natives.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "vanilla/zip_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::build_zip;
using testing::read_bytes;
using testing::ZipItem;

struct NativesTest : ::testing::Test {
  testing::TempDir dir;
  // Only the path is set, so extraction has to create the folder. It is built from dir, which must
  // therefore be declared first.
  fs::path natives = dir / "root/natives";
  fs::path jar(const std::string& name, const std::vector<ZipItem>& items) {
    auto p = dir / ("libraries/" + name);
    testing::write_bytes(p, build_zip(items));
    return p;
  }
  // Lists the regular files under the whole temporary folder, not just the target, so strays show
  // up. Jars are left out as input, and sorting makes the result independent of directory order.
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
  for (std::uint16_t m : {0, 8, 12, 95, 93}) {
    std::string name = "windows/x64/lib" + std::to_string(m) + ".dll";
    items.push_back({name, testing::sample_data(90 * 1024, m), m});
    expected.push_back("root/natives/" + name);
  }
  ASSERT_TRUE(extract_natives(jar("n.jar", items), natives).ok());
  // The names must be in string order to match files(): lib12.dll comes before lib8.dll, although
  // 8 was added first.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
  // Compares inside EXPECT_TRUE so that a mismatch prints the entry's name and not 90 KB of bytes.
  for (const auto& item : items) EXPECT_TRUE(read_bytes(natives / item.name) == item.data) << item.name;
}

TEST_F(NativesTest, SkipsMetaInfFoldersLinksAndNamesLeavingTheFolder) {
  // Unwanted entries are passed over without failing the jar. META-INF is matched as a
  // case-sensitive prefix without a slash, so META-INFO goes too while meta-inf stays. Mode
  // 0120777 marks a symbolic link, whose data is its target.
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
  // The first x.dll is the longest, so writing "b" over it without truncating would leave a tail
  // behind. The second run repeats this over files that already exist.
  auto first = jar("a.jar", {{"x.dll", "from a, longer"}, {"only-a.dll", "a"}});
  auto second = jar("b.jar", {{"x.dll", "first"}, {"x.dll", "b"}});
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(extract_natives(first, natives).ok());
    ASSERT_TRUE(extract_natives(second, natives).ok());
  }
  EXPECT_EQ(read_bytes(natives / "x.dll"), "b");
  EXPECT_EQ(read_bytes(natives / "only-a.dll"), "a");
}

TEST_F(NativesTest, ALinkInTheFilesPlaceIsReplacedNotWrittenThrough) {
  testing::write_bytes(dir / "outside.txt", "keep");
  fs::create_directories(natives);
  // Opening x.dll for writing would follow this link and overwrite outside.txt, so the link itself
  // has to go first.
  fs::create_symlink(dir / "outside.txt", natives / "x.dll");
  ASSERT_TRUE(extract_natives(jar("n.jar", {{"x.dll", "dll"}}), natives).ok());
  EXPECT_EQ(read_bytes(dir / "outside.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(natives / "x.dll"));
  EXPECT_EQ(read_bytes(natives / "x.dll"), "dll");
}

TEST_F(NativesTest, GivesExecutableBitsByTheEntryMode) {
  ASSERT_TRUE(extract_natives(jar("n.jar", {{"tool", "#!", 0, 0100755}, {"lib.so", "x", 0, 0100644}}),
                              natives).ok());
  EXPECT_NE(fs::status(natives / "tool").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(natives / "lib.so").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(NativesTest, FailureTexts) {
  ZipItem encrypted{"META-INF/SIG.RSA", "x"};
  // Bit 0 of a zip entry's flags means encrypted. The name is one that extraction skips, yet the
  // jar must still be refused.
  encrypted.flags = 1;
  testing::write_bytes(dir / "libraries/notzip.jar", "plain text");
  fs::create_directories(natives / "taken.dll");  // a folder where the file should go
  struct Case {
    const char* name;
    fs::path jar;
    const char* prefix;
  } cases[] = {
      {"missing jar", dir / "libraries/none.jar", "Open native jar: "},
      {"not a zip", dir / "libraries/notzip.jar", "Read native zip: "},
      {"encrypted entry, even a skipped one", jar("e.jar", {encrypted}), "Zip entry: encrypted"},
      {"target is a folder", jar("t.jar", {{"taken.dll", "x"}}), "Create native file: "},
      {"corrupt data", jar("c.jar", {{"c.dll", "data", 8, {}, 0, true}}), "Extract native: CRC-32 mismatch"},
  };
  for (const auto& c : cases) {
    auto r = extract_natives(c.jar, natives);
    ASSERT_FALSE(r.ok()) << c.name;
    // Only the beginning is compared, which leaves the detail after it open.
    EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << c.name << ": " << r.error();
  }
}

}  // namespace
}  // namespace vt
