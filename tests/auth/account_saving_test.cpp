// What reaches accounts.json: a change the disk refused is answered as an
// error and forgotten, and changes from several launcher processes at once
// all land.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <set>

#include "account_fixture.h"
#include "app/account_commands.h"
#include "support/other_user.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSaveFailed = "Failed to save accounts: ";

class AccountSaving : public AccountStoreTest {
 public:
  using AccountStoreTest::dir;

 protected:
  // Names with their active flag, as the page lists them.
  std::vector<std::string> listing() {
    auto r = get_accounts(app());
    EXPECT_TRUE(r.ok()) << r.error();
    std::vector<std::string> out;
    if (r.ok())
      for (const auto& i : *r) out.push_back(i["name"].get<std::string>() + (i["isActive"].get<bool>() ? "*" : ""));
    return out;
  }
};

// A disk that refuses the write, in three forms. Each is put in place after
// the store was seeded (when it can be) and lifted after the one call.
struct Fault {
  const char* name;
  bool seeded;  // accounts can be stored before the fault
  std::function<void(AccountSaving&)> apply, lift;
  // The launcher's folder cannot be made under the fault: every change
  // answers this reason of the folder's and goes no further.
  const char* folder_refused = nullptr;
};

// No file may grow: writes fail as on a full disk (EFBIG instead of ENOSPC).
rlimit g_saved_fsize;
void fill_disk(AccountSaving&) {
  ::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &g_saved_fsize);
  rlimit tiny = g_saved_fsize;
  tiny.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
}
void empty_disk(AccountSaving&) {
  ::setrlimit(RLIMIT_FSIZE, &g_saved_fsize);
  std::cerr.clear();  // a line the full disk refused must not silence the stream
}

// "nobody" reaches the store through the test's own folders, whatever the
// umask they were made under.
void let_others_reach(const fs::path& dir) {
  for (const auto& folder : {dir.parent_path().parent_path(), dir.parent_path()})
    fs::permissions(folder, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
}

// Root writes anywhere, so this thread then checks files as "nobody"; the
// store's files stay readable for it.
void make_read_only(AccountSaving& t) {
  let_others_reach(t.dir());
  for (const auto& e : fs::directory_iterator(t.dir()))
    fs::permissions(e.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(t.dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() == 0) ::setfsuid(65534);
}
void make_writable(AccountSaving& t) {
  if (::geteuid() == 0) ::setfsuid(0);
  fs::permissions(t.dir(), fs::perms::owner_all, fs::perm_options::add);
}

void file_for_folder(AccountSaving& t) {
  fs::remove_all(t.dir());
  std::ofstream(t.dir()) << "x";
}
void folder_back(AccountSaving& t) { fs::remove(t.dir()); }

TEST_F(AccountSaving, AChangeTheDiskRefusedIsAnsweredAsAFailureAndForgotten) {
  const std::vector<Fault> faults = {
      {"full disk", true, fill_disk, empty_disk},
      {"read-only folder", true, make_read_only, make_writable},
      {"a file where the folder goes", false, file_for_folder, folder_back, "Not a directory (os error 20)"},
  };
  MinecraftAccount signed_in = account("ms-1", "Steve", "microsoft");
  signed_in.ms_refresh_token = "refresh-token-of-steve";
  struct Command {
    const char* name;
    std::function<Result<ordered_json>(App&, const std::string& second)> run;
  };
  auto info = [](Result<AccountInfo> r) -> Result<ordered_json> {
    if (!r) return r.take_error();
    return account_info_to_json(*r);
  };
  const std::vector<Command> commands = {
      {"add_offline_account", [](App& app, const std::string&) { return add_offline_account(app, "Neu"); }},
      {"set_active_account", [](App& app, const std::string& b) { return set_active_account(app, b); }},
      {"remove_account", [](App& app, const std::string& b) { return remove_account(app, b); }},
      {"sign-in store", [&](App& app, const std::string&) { return info(store_signed_in_account(app, signed_in)); }},
      {"refresh write-back",
       [&](App& app, const std::string& b) {
         MinecraftAccount renamed = account(b, "Renamed");
         return info(replace_account(app, renamed));
       }},
  };

  for (const auto& fault : faults) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(fault.name) + ", " + command.name);
      fs::remove_all(dir());
      restart();
      std::string second;
      if (fault.seeded) {
        ASSERT_TRUE(add_offline_account(app(), "Ana").ok());
        second = add_offline_account(app(), "Bo")->at("uuid");
      }
      auto before = listing();

      fault.apply(*this);
      ::testing::internal::CaptureStderr();
      auto answer = command.run(app(), second);
      std::string printed = ::testing::internal::GetCapturedStderr();
      const std::string folder_text = fault.folder_refused ? std::string(kSaveFailed) + "cannot create " +
                                                                 dir().string() + ": " + fault.folder_refused
                                                           : "";
      // Reading takes no lock, so the list is there under every fault.
      auto after = listing();
      fault.lift(*this);

      ASSERT_FALSE(answer.ok()) << answer.value().dump();
      if (fault.folder_refused)
        EXPECT_EQ(answer.error(), folder_text);
      else if (!fault.seeded && std::string_view(command.name) == "set_active_account")
        EXPECT_EQ(answer.error(), "Account not found.");
      else
        EXPECT_TRUE(answer.error().starts_with(kSaveFailed)) << answer.error();
      EXPECT_EQ(answer.error().find("refresh-token-of-steve"), std::string::npos);
      EXPECT_EQ(printed.find("refresh-token-of-steve"), std::string::npos);
      EXPECT_EQ(after, before) << "the list in memory is the one on disk";
      restart();
      EXPECT_EQ(listing(), before) << "the next start finds the same list";
    }
  }
}

// A lock file that cannot be had guards nothing: every change refuses with
// the lock's failure, and the file and the list stay as they were. Reading
// needs no lock, so the accounts are still listed meanwhile.
TEST_F(AccountSaving, ALockFileThatCannotBeHadRefusesEveryChangeButNotTheList) {
  const auto lock = dir() / "accounts.json.lock";
  struct Case {
    const char* name;
    const char* reason;
    std::function<void()> apply, lift;
    // Root opens any file: the change then runs in a process of the
    // player's own, "nobody", who owns the launcher's folder.
    bool as_player = false;
  };
  auto give_folder_to = [&](uid_t user, gid_t group) {
    let_others_reach(dir());
    for (const auto& e : fs::directory_iterator(dir())) {
      if (e.path() == lock) continue;  // stays root's
      EXPECT_EQ(::chown(e.path().c_str(), user, group), 0);
    }
    EXPECT_EQ(::chown(dir().c_str(), user, group), 0);
  };
  const std::vector<Case> cases = {
      {"a folder in its place", "Is a directory",
       [&] {
         fs::remove(lock);
         fs::create_directories(lock / "inside");
       },
       [&] { fs::remove_all(lock); }},
      {"a file the user may not open", "Permission denied",
       [&] {
         std::ofstream(lock, std::ios::app).flush();
         fs::permissions(lock, fs::perms::none);
         if (can_act_as_another_user()) give_folder_to(kNobody, kNobody);
       },
       [&] {
         if (can_act_as_another_user()) give_folder_to(0, 0);
         fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
       },
       true},
      // A folder from an older version, read-only, that never had one.
      {"a read-only folder without one", "Permission denied",
       [&] {
         fs::remove(lock);
         if (can_act_as_another_user()) give_folder_to(kNobody, kNobody);
         fs::permissions(dir(), fs::perms::owner_write, fs::perm_options::remove);
       },
       [&] {
         fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::add);
         if (can_act_as_another_user()) give_folder_to(0, 0);
       },
       true},
  };
  MinecraftAccount signed_in = account("ms-1", "Steve", "microsoft");
  const std::vector<std::pair<const char*, std::function<Result<ordered_json>(App&, const std::string& uuid)>>>
      commands = {
          {"add_offline_account", [&](App& app, const std::string&) { return add_offline_account(app, "Neu"); }},
          {"set_active_account", [&](App& app, const std::string& uuid) { return set_active_account(app, uuid); }},
          {"remove_account", [&](App& app, const std::string& uuid) { return remove_account(app, uuid); }},
          {"sign-in store",
           [&](App& app, const std::string&) -> Result<ordered_json> {
             auto r = store_signed_in_account(app, signed_in);
             if (!r) return r.take_error();
             return account_info_to_json(*r);
           }},
      };
  // The answer, then the names the next launcher process lists.
  auto change_then_list = [&](const auto& run, const std::string& uuid) {
    std::string out;
    {
      RecordingEventSink sink;
      Runtime runtime(1);
      App app(sink, runtime);
      auto answer = run(app, uuid);
      out = answer.ok() ? "changed: " + answer.value().dump() : answer.error();
    }
    RecordingEventSink sink;
    Runtime runtime(1);
    App next(sink, runtime);
    auto listed = get_accounts(next);
    if (!listed) return out + "\n" + listed.error();
    for (const auto& i : *listed) out += "\n" + i["name"].get<std::string>() + (i["isActive"].get<bool>() ? "*" : "");
    return out;
  };
  ASSERT_TRUE(add_offline_account(app(), "Ana").ok());
  const std::string bo = add_offline_account(app(), "Bo")->at("uuid");
  const auto before = listing();
  const std::string stored = read_raw();
  std::string expected_listing;
  for (const auto& name : before) expected_listing += "\n" + name;
  shut_down();  // no worker thread, so a fork copies no lock one holds
  for (const auto& c : cases) {
    for (const auto& [name, run] : commands) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      c.apply();
      std::optional<std::string> seen;
      if (c.as_player && can_act_as_another_user())
        seen = answer_as_nobody([&] { return change_then_list(run, bo); });
      else
        seen = change_then_list(run, bo);
      c.lift();
      ASSERT_TRUE(seen.has_value()) << "the child could not run as nobody";
      EXPECT_EQ(*seen,
                std::string(kSaveFailed) + "cannot lock " + lock.string() + ": " + c.reason + expected_listing);
      EXPECT_EQ(read_raw(), stored);
    }
  }
  restart();
  EXPECT_EQ(listing(), before);
}

// Several launcher processes add and remove at once; each removes only what
// it added itself. Every kept account must be there, no removed one.
TEST_F(AccountSaving, ChangesFromSeveralProcessesAtOnceAreAllKept) {
  constexpr int kProcesses = 6, kRounds = 15;
  shut_down();
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      {
        RecordingEventSink sink;
        Runtime runtime(1);
        App app(sink, runtime);
        for (int r = 0; r < kRounds; ++r) {
          std::string tag = std::to_string(p) + "-" + std::to_string(r);
          failures += !add_offline_account(app, "keep-" + tag).ok();
          auto gone = add_offline_account(app, "gone-" + tag);
          failures += !gone.ok() || !remove_account(app, gone->at("uuid").get<std::string>()).ok();
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process's command failed";
  }

  restart();
  std::set<std::string> names, expected;
  for (int p = 0; p < kProcesses; ++p)
    for (int r = 0; r < kRounds; ++r) expected.insert("keep-" + std::to_string(p) + "-" + std::to_string(r));
  int active = 0;
  for (const auto& n : listing()) {
    names.insert(n.ends_with("*") ? n.substr(0, n.size() - 1) : n);
    active += n.ends_with("*");
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace vt::test
