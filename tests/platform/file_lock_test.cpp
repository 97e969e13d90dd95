#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/temp_dir.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;

// Whether another holder has the lock now (each open holds on its own, so
// this process can ask).
bool held(const fs::path& file) {
  auto probe = FileLock::try_lock(file);
  EXPECT_TRUE(probe.ok()) << probe.error();
  return probe.ok() && !probe.value().has_value();
}

TEST(FileLock, AMovedLockKeepsExactlyTheLockItWasGiven) {
  test::TempDir dir;
  const auto first = dir / "first.lock", second = dir / "second.lock";
  {
    auto a = FileLock::acquire(first);
    auto b = FileLock::acquire(second);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(held(first));
    ASSERT_TRUE(held(second));

    // Assigned over: its own lock goes, the other's comes with it.
    a.value() = std::move(b.value());
    EXPECT_FALSE(held(first));
    EXPECT_TRUE(held(second));

    // Moved on again: the moved-from one lets go of nothing when it ends.
    {
      FileLock c(std::move(a.value()));
      EXPECT_TRUE(held(second));
    }
    EXPECT_FALSE(held(second));
  }
  EXPECT_FALSE(held(first));
  EXPECT_FALSE(held(second));
}

TEST(FileLock, AFolderInPlaceOfTheFileIsNoLock) {
  test::TempDir dir;
  const auto file = dir / "x.lock";
  fs::create_directories(file);
  const std::string text = file.string() + ": Is a directory";
  auto waited = FileLock::acquire(file);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), text);
  auto tried = FileLock::try_lock(file);
  ASSERT_FALSE(tried.ok());
  EXPECT_EQ(tried.error(), text);
}

}  // namespace
}  // namespace vt::platform
