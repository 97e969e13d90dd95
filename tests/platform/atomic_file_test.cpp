#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  testing::TempDir dir;
  auto path = dir / "sub" / "run_state.json";
  ASSERT_TRUE(write_file_atomic(path, "first").ok());
  ASSERT_TRUE(write_file_atomic(path, "second, longer").ok());
  EXPECT_EQ(read_file(path).value(), "second, longer");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "sub")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, ConcurrentWritersNeverLeaveAMixedFile) {
  testing::TempDir dir;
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
  testing::TempDir dir;
  auto missing = read_file(dir / "nope.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("nope.json"), std::string::npos);
  std::filesystem::create_directories(dir / "isdir");
  EXPECT_FALSE(write_file_atomic(dir / "isdir", "x").ok());
  // A folder is no empty file.
  auto folder = read_file(dir / "isdir");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Failed to read " + (dir / "isdir").string() + ": Is a directory");
}

}  // namespace
}  // namespace vt
