/*
 * Builds small ZIP archives in memory, writes them to a temporary folder and reads them back
 * through zip::Archive. A bad archive may be refused at one of three steps: when the archive
 * opens, when one entry opens, or while its content is streamed. The tests pin down which step
 * refuses, mostly by exact error text, and check that sound archives give back their names, sizes,
 * modes and bytes.
 */
#include "base/zip/zip_reader.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace vt {
namespace {

using test::build_zip;
using test::sample_data;
using test::ZipItem;

struct ZipReaderTest : ::testing::Test {
  test::TempDir dir;
  // Each call overwrites the same a.zip, and a later step may open that path again. A refusal is
  // recorded as a test failure and gives null, so callers assert the pointer before using it.
  std::unique_ptr<zip::Archive> open(const std::string& bytes) {
    test::write_bytes(dir / "a.zip", bytes);
    auto a = zip::Archive::open(dir / "a.zip");
    EXPECT_TRUE(a.ok()) << (a.ok() ? "" : a.error());
    return a.ok() ? std::move(a.value()) : nullptr;
  }
  // Failures to open the entry and failures while streaming come back the same way, so a test can
  // compare the error without knowing which step gave it.
  static Result<std::string> content(zip::Archive& a, std::size_t i) {
    auto r = a.open_entry(i);
    if (!r) return r.take_error();
    std::string out;
    // The reader stays owned by r until the stream has ended.
    auto s = zip::stream_entry(*r.value(), [&](std::string_view p) -> Status {
      out.append(p);
      return {};
    });
    if (!s) return s.take_error();
    return out;
  }
};

TEST_F(ZipReaderTest, EveryMethodRoundTripsInArchiveOrder) {
  // Large enough to pass through the fixed buffer many times; one empty entry per method too.
  const std::string big = sample_data(300 * 1024);
  std::vector<ZipItem> items;
  // The ZIP method numbers: 0 stored, 8 deflate, 12 bzip2, 95 xz, 93 Zstandard.
  for (std::uint16_t m : {0, 8, 12, 95, 93}) {
    items.push_back({"m" + std::to_string(m) + ".bin", big, m});
    items.push_back({"empty" + std::to_string(m), "", m});
  }
  for (bool zip64 : {false, true}) {
    auto a = open(build_zip(items, zip64));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->entries().size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(a->entries()[i].name, items[i].name);
      EXPECT_EQ(a->entries()[i].uncompressed_size, items[i].data.size());
      auto c = content(*a, i);
      ASSERT_TRUE(c.ok()) << items[i].name << (zip64 ? " zip64: " : ": ") << c.error();
      // Compared as a plain bool, so a mismatch prints the entry's name and not 300 KiB of data.
      EXPECT_TRUE(c.value() == items[i].data) << items[i].name;
    }
  }
}

TEST_F(ZipReaderTest, ReadsFoldersLinksAndUnixModes) {
  // The modes are octal: 0100755 is a regular file with execute bits, 0120777 a symbolic link,
  // 0100644 a regular file without execute bits.
  auto a = open(build_zip(
      {{"dir/", ""}, {"bin/tool", "x", 0, 0100755}, {"link", "target", 0, 0120777}, {"plain.txt", "y", 0, 0100644}}));
  ASSERT_TRUE(a);
  const auto& e = a->entries();
  EXPECT_TRUE(e[0].is_directory());
  // With no mode recorded, this entry can stand in below for any file whose archive gives none;
  // the path is passed separately.
  EXPECT_FALSE(e[0].unix_mode);
  EXPECT_TRUE(e[2].is_symlink());
  EXPECT_FALSE(e[1].is_symlink());
  EXPECT_TRUE(zip::wants_executable(e[1], "bin/tool"));
  EXPECT_FALSE(zip::wants_executable(e[3], "bin/plain.txt"));  // mode wins over the folder
  EXPECT_TRUE(zip::wants_executable(e[0], "bin/java"));        // no mode: files under bin/
  // Only a bin folder at the start of the path counts.
  EXPECT_FALSE(zip::wants_executable(e[0], "lib/bin/x"));
}

TEST_F(ZipReaderTest, RefusesEntriesItCannotDecode) {
  ZipItem encrypted{"enc.dll", "x", 8};
  // Bit 0 of an entry's flags marks it as encrypted.
  encrypted.flags = 0x0001;
  ZipItem lzma{"lzma.dll", "x", 0};
  lzma.stated_method = 14;
  // Such entries do not stop the archive from opening; each is refused when it is opened itself.
  auto a = open(build_zip({encrypted, lzma}));
  ASSERT_TRUE(a);
  const char* errors[] = {"encrypted entries are not supported: enc.dll",
                          "unsupported compression method 14: lzma.dll"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto r = a->open_entry(i);
    ASSERT_FALSE(r.ok()) << i;
    EXPECT_EQ(r.error(), errors[i]);
  }
}

TEST_F(ZipReaderTest, DetectsCorruptContent) {
  const std::string data = sample_data(200 * 1024);
  // In the rows below, true asks for a wrong checksum and the last number is a false stated size.
  // The data is 200 KiB, so 1000 is passed while reading and 300 KiB is never reached.
  struct Case {
    ZipItem item;
    const char* error;
  } cases[] = {
      {{"crc", data, 8, {}, 0, true}, "CRC-32 mismatch"},
      {{"short", data, 93, {}, 0, false, 1000}, "entry is larger than its stated size"},
      {{"long", data, 12, {}, 0, false, 300 * 1024}, "entry is shorter than its stated size"},
      {{"stored", data, 0, {}, 0, true}, "CRC-32 mismatch"},
      {{"xz", data, 95, {}, 0, true}, "CRC-32 mismatch"},
  };
  for (const auto& c : cases) {
    auto a = open(build_zip({c.item}));
    ASSERT_TRUE(a);
    auto got = content(*a, 0);
    ASSERT_FALSE(got.ok()) << c.item.name;
    EXPECT_EQ(got.error(), c.error) << c.item.name;
  }
}

TEST_F(ZipReaderTest, TruncatedCompressedDataFails) {
  const std::string data = sample_data(100 * 1024);
  for (std::uint16_t m : {8, 12, 95, 93}) {
    ZipItem item{"x", data, m};
    // Packed once beforehand only to learn the packed length, so that the cut falls in the middle
    // of the stream.
    item.cut_packed = test::compress_for_zip(m, data).size() / 2;
    auto a = open(build_zip({item}));
    ASSERT_TRUE(a) << m;
    EXPECT_FALSE(content(*a, 0).ok()) << "method " << m;
  }
}

TEST_F(ZipReaderTest, RefusesEntriesThatShareOrOverlapTheirDataOrDisagreeOnTheirName) {
  const std::string data = sample_data(4096);
  ZipItem into_next{"a.dll", data, 8};
  into_next.stated_packed = test::compress_for_zip(8, data).size() + 40;  // ends inside b.dll's header
  ZipItem past_end{"b.dll", data, 0};
  // 1 GiB stated for 4096 stored bytes. This is the last entry, so its data meets no next entry
  // but leaves the range that entry data may occupy.
  past_end.stated_packed = 1u << 30;
  ZipItem renamed{"a.dll", data, 8};
  renamed.local_name = "b.dll";
  ZipItem longer_name{"a.dll", data, 8};
  // Begins with the whole central name, so comparing only the first five characters would let it
  // pass.
  longer_name.local_name = "a.dll.and-more";
  ZipItem pushed_out{"a.dll", data, 8};
  // 65535 is the most a 16-bit length can state, far more than this small archive holds. The field
  // belongs to the local header, so the refusal comes when the entry is opened.
  pushed_out.local_extra = 0xFFFF;
  // Each case sets exactly one of the two errors.
  struct Case {
    const char* name;
    std::string bytes;
    const char* open_error;   // null: the archive opens
    const char* entry_error;  // then the first entry fails to open with this
  } cases[] = {
      {"20 central records for one local entry", test::share_local_entry({"a.dll", data, 8}, 20),
       "entries share their data: a.dll", nullptr},
      {"data running into the next entry", build_zip({into_next, {"b.dll", data, 8}}),
       "entry data overlaps the next entry: a.dll", nullptr},
      {"data running into the directory", build_zip({{"a.dll", data, 8}, past_end}), "entry data out of range: b.dll",
       nullptr},
      {"local name differs from the central one", build_zip({renamed}), nullptr,
       "local and central names differ: a.dll"},
      {"a longer local name", build_zip({longer_name, {"b.dll", data, 8}}), nullptr,
       "local and central names differ: a.dll"},
      {"a local extra field pushing the data past the end", build_zip({pushed_out, {"b.dll", data, 8}}), nullptr,
       "entry data out of range: a.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written here and not through open(), which would count an expected refusal as a failure.
    test::write_bytes(dir / "a.zip", c.bytes);
    auto a = zip::Archive::open(dir / "a.zip");
    if (c.open_error) {
      ASSERT_FALSE(a.ok());
      EXPECT_EQ(a.error(), c.open_error);
      continue;
    }
    ASSERT_TRUE(a.ok()) << a.error();
    auto r = a.value()->open_entry(0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.entry_error);
  }
  // One record per entry, in order, with nothing shared: the plain case opens.
  auto plain = open(build_zip({{"a.dll", data, 8}, {"b.dll", data, 0}}));
  ASSERT_TRUE(plain);
  // Unpacked sizes are summed, 4096 + 4096 = 8192, although a.dll is deflated.
  EXPECT_EQ(plain->declared_total(), 2 * data.size());
}

// Declared sizes that add up past 64 bits count as the most there is, never
// as the little left after wrapping around, so the budget still refuses them.
TEST_F(ZipReaderTest, TheDeclaredTotalSaturates) {
  ZipItem huge{"a.bin", "x", 0};
  // Two of these make 2^64, which would wrap to 0 and slip under the budget of 1000.
  huge.stated_size = 1ull << 63;
  ZipItem other = huge;
  other.name = "b.bin";
  // Sizes this large do not fit the 32-bit fields, hence the zip64 form.
  const std::string bytes = build_zip({huge, other}, true);
  auto a = open(bytes);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->declared_total(), UINT64_MAX);
  // Reads the a.zip that open() left behind. The refusal carries the second prefix, not the one
  // for opening.
  auto budgeted = zip::open_archive(dir / "a.zip", "open: ", "read: ", 1000);
  ASSERT_FALSE(budgeted.ok());
  EXPECT_EQ(budgeted.error(), "read: the archive declares more than 1000 bytes of content");
}

TEST_F(ZipReaderTest, FindsTheDirectoryBehindAnArchiveComment) {
  // The comment itself holds an end-of-directory signature that must not be taken.
  const std::string comment = std::string("note PK\x05\x06 inside") + std::string(3000, 'c');
  std::string bytes = build_zip({{"a.dll", "content", 8}});
  // The end record closes with the comment's length, low byte first. Here it is 16 + 3000 = 3016,
  // or 0x0BC8, stored as C8 0B; without it the appended text would not belong to the archive.
  bytes[bytes.size() - 2] = static_cast<char>(comment.size() & 0xFF);
  bytes[bytes.size() - 1] = static_cast<char>(comment.size() >> 8);
  auto a = open(bytes + comment);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->entries().size(), 1u);
  EXPECT_EQ(content(*a, 0).value(), "content");
}

TEST_F(ZipReaderTest, RefusesWhatIsNotAnArchive) {
  // The local entry takes 30 + 1 + 1 bytes: header, name, content. The last case keeps 20 bytes of
  // a central record that needs at least 46, then the intact 22-byte end record.
  auto good = build_zip({{"a", "b"}});
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "this is not a zip file at all, really not"},
      {"cut central directory", good.substr(0, 30 + 1 + 1 + 20) + good.substr(good.size() - 22)},
  };
  for (const auto& c : cases) {
    test::write_bytes(dir / "bad.zip", c.bytes);
    EXPECT_FALSE(zip::Archive::open(dir / "bad.zip").ok()) << c.name;
  }
  EXPECT_FALSE(zip::Archive::open(dir / "missing.zip").ok());
}

}  // namespace
}  // namespace vt
