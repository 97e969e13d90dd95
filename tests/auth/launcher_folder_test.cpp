// The launcher's own folder holds the accounts, the token key and the
// locks: it is made private by whatever first writes or locks there, and
// one that belongs to another user is not used at all.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

#include <cerrno>

#include "account_fixture.h"
#include "app/account_commands.h"
#include "base/os_error.h"
#include "support/other_user.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

template <class R>
std::string outcome(const R& r) {
  return r.ok() ? std::string("ok") : r.error();
}

// Made by root, open to all, with an account in it: as the player
// ("nobody") every command that reads or writes the store refuses, and
// nothing lands in the folder.
TEST_F(AccountStoreTest, ALauncherFolderOfAnotherUserIsNotUsed) {
  if (!can_act_as_another_user()) GTEST_SKIP() << "acting as another user needs root";
  const std::string planted = R"({"accounts":[{"uuid":"u1","name":"Planted","capes":[]}],"active_account":"u1"})";
  write_raw(planted);
  fs::permissions(file(), fs::perms(0644));
  fs::permissions(dir(), fs::perms(0777));
  let_others_through({dir().parent_path().parent_path(), dir().parent_path()});
  const std::string refused = "The launcher's folder " + dir().string() + " belongs to another user";

  shut_down();
  auto answers = answer_as_nobody([&] {
    RecordingEventSink sink;
    Runtime runtime(1);
    App app(sink, runtime);
    std::string out;
    auto note = [&](const char* what, const std::string& text) { out += std::string(what) + ": " + text + "\n"; };
    note("get_accounts", outcome(get_accounts(app)));
    note("active account", outcome(get_active_account(app)));
    note("load", outcome(load_accounts(app)));
    note("lock", outcome(lock_accounts()));
    note("save", outcome(save_accounts(app, {account("u2", "Mine")})));
    note("set active id", outcome(set_active_account_id(app, "u1")));
    note("add_offline_account", outcome(add_offline_account(app, "Neu")));
    note("set_active_account", outcome(set_active_account(app, "u1")));
    note("remove_account", outcome(remove_account(app, "u1")));
    note("sign-in store", outcome(store_signed_in_account(app, account("ms-1", "Steve", "microsoft"))));
    note("refresh write-back", outcome(replace_account(app, account("u1", "Renamed"))));
    return out;
  });
  ASSERT_TRUE(answers.has_value()) << "the child could not run as nobody";
  std::string expected;
  for (const char* what :
       {"get_accounts", "active account", "load", "lock", "save", "set active id", "add_offline_account",
        "set_active_account", "remove_account", "sign-in store", "refresh write-back"})
    expected += std::string(what) + ": " + refused + "\n";
  EXPECT_EQ(*answers, expected);

  EXPECT_EQ(fs::status(dir()).permissions(), fs::perms(0777));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"accounts.json"}) << "no lock, no key, no temporary file";
  EXPECT_EQ(read_raw(), planted);
}

// Taking the lock may be the first thing done in the folder: it is made
// private then, not only at the first save.
TEST_F(AccountStoreTest, TakingTheAccountLockMakesAFreshLauncherFolderPrivate) {
  ASSERT_FALSE(fs::exists(dir()));
  const mode_t umask_before = ::umask(022);
  auto guard = lock_accounts();
  ::umask(umask_before);
  ASSERT_TRUE(guard.ok()) << guard.error();
  EXPECT_EQ(fs::status(dir()).permissions(), fs::perms(0700));
  EXPECT_TRUE(fs::exists(dir() / "accounts.json.lock"));
}

// The roaming folder is not the player's to write: the text names the
// folder that could not be made, not a lock file that was never reached.
TEST_F(AccountStoreTest, ALauncherFolderThatCannotBeMadeIsNamed) {
  const fs::path roaming = dir().parent_path().parent_path();
  fs::permissions(roaming, fs::perms(0555));
  if (can_act_as_another_user()) ::setfsuid(kNobody);  // root writes anywhere
  auto locked = lock_accounts();
  auto saved = save_accounts(app(), {account("u1", "Ana")});
  auto added = add_offline_account(app(), "Neu");
  if (can_act_as_another_user()) ::setfsuid(0);
  fs::permissions(roaming, fs::perms(0700));

  const std::string expected = "Failed to save accounts: cannot create " +
                               (roaming / "net.hollowfen.vantorine").string() + ": " + os_error_text(EACCES);
  EXPECT_EQ(outcome(locked), expected);
  EXPECT_EQ(outcome(saved), expected);
  EXPECT_EQ(outcome(added), expected);
  EXPECT_FALSE(fs::exists(roaming / "net.hollowfen.vantorine"));
}

}  // namespace
}  // namespace vt::test
