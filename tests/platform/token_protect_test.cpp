/*
 * Checks that a token protected with the key kept in a folder opens again only with that same key.
 * Values from another folder's key, altered ones and plain text give no value, while a damaged key
 * file makes opening itself fail. Each test uses fresh folders, so the first opening in one has to
 * create token.key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/token_protect.h"
#include "support/temp_dir.h"

namespace vt::platform {
namespace {

TEST(TokenProtect, RoundTripWithoutThePlainTextAtRest) {
  test::TempDir dir;
  auto p = TokenProtector::open(dir.path());
  ASSERT_TRUE(p.ok()) << p.error();
  std::string stored = p->protect("M.C123-refresh-token");
  EXPECT_TRUE(TokenProtector::is_protected(stored));
  EXPECT_EQ(stored.find("refresh-token"), std::string::npos);
  EXPECT_NE(stored, p->protect("M.C123-refresh-token")) << "a fresh nonce every time";
  EXPECT_EQ(p->unprotect(stored), "M.C123-refresh-token");
  // An empty token opens to an empty string, which stays distinct from the missing value that a
  // failed opening gives.
  EXPECT_EQ(p->unprotect(p->protect("")), "");

  struct stat st {};
  ASSERT_EQ(stat((dir / "token.key").c_str(), &st), 0);
  // The key opens every stored token, so only the owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600);

  // A second opening uses the same key.
  auto again = TokenProtector::open(dir.path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->unprotect(stored), "M.C123-refresh-token");
}

TEST(TokenProtect, ForeignDamagedOrPlainValuesDoNotOpen) {
  test::TempDir a, b;
  auto pa = TokenProtector::open(a.path());
  auto pb = TokenProtector::open(b.path());
  ASSERT_TRUE(pa.ok() && pb.ok());
  std::string stored = pa->protect("secret");
  EXPECT_FALSE(pb->unprotect(stored).has_value()) << "another key";
  std::string damaged = stored;
  // Swaps in B where an A stood and A otherwise, so the character really changes whatever the
  // encoded text held.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(pa->unprotect(damaged).has_value());
  EXPECT_FALSE(pa->unprotect("vtp1:").has_value());
  EXPECT_FALSE(pa->unprotect("vtp1:!!!").has_value());
  EXPECT_FALSE(TokenProtector::is_protected("M.C123-plain-legacy"));
  EXPECT_FALSE(pa->unprotect("M.C123-plain-legacy").has_value());
}

TEST(TokenProtect, DamagedKeyFileIsAnError) {
  test::TempDir dir;
  { std::ofstream(dir / "token.key") << "short"; }
  // An error rather than a fresh key, since values stored under the old key would not open with a
  // new one.
  EXPECT_FALSE(TokenProtector::open(dir.path()).ok());
}

// Several tasks of one process may open the protector at once on first
// start: all of them must end up with the one key that is on disk.
TEST(TokenProtect, ConcurrentFirstOpeningsAgreeOnTheKeyOnDisk) {
  // The race exists only while a folder has no key yet, so each round starts with a new one.
  for (int round = 0; round < 20; ++round) {
    test::TempDir dir;
    constexpr int kOpeners = 8;
    std::vector<std::string> stored(kOpeners);
    std::vector<std::thread> threads;
    for (int i = 0; i < kOpeners; ++i)
      threads.emplace_back([&, i] {
        auto p = TokenProtector::open(dir.path());
        // Each thread writes only its own slot of a vector that never resizes, so no lock is
        // needed.
        if (p.ok()) stored[i] = p->protect("token");
      });
    for (auto& t : threads) t.join();
    // Opened after all threads have ended, this one reads the key left on disk; a token made with
    // a key that lost the race would not open with it.
    auto later = TokenProtector::open(dir.path());
    ASSERT_TRUE(later.ok());
    for (int i = 0; i < kOpeners; ++i)
      EXPECT_EQ(later->unprotect(stored[i]), "token") << "round " << round << " opener " << i;
  }
}

}  // namespace
}  // namespace vt::platform
