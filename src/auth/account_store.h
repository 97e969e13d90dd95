#pragma once
// The account store: accounts.json in the launcher's own folder, holding
// `accounts` (the list, tokens protected) and `active_account` (a uuid).
// The file is read at the first use (per App) and again whenever another
// process changed it; each write replaces the whole file atomically. A
// failed write fails its operation with "Failed to save accounts: …" and
// the memory copy goes back to what the file holds.
//
// Every operation fails with "Failed to open store" when the launcher's
// folder cannot be determined, and with "The launcher's folder PATH belongs
// to another user" when someone else owns it.
//
// Locking: hold lock_accounts()'s guard from the first read to the last
// write of any read-modify-write sequence, and never while waiting on the
// network. The whole-step helpers at the end take it themselves. A read
// alone takes no lock (read_accounts): the file is only ever replaced
// whole, so it always sees one version.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/account.h"
#include "base/app.h"
#include "base/result.h"
#include "platform/file_lock.h"

namespace vt {

inline constexpr std::string_view kStoreOpenFailed = "Failed to open store";

// <roaming>/net.hollowfen.vantorine/.vantorine/accounts.json
Result<std::filesystem::path> accounts_store_path();

// The lock of the account list and the active id: one per process, and
// held across processes through accounts.json.lock beside the file, until
// the guard goes.
class AccountGuard {
 public:
  AccountGuard(AccountGuard&&) noexcept = default;
  AccountGuard& operator=(AccountGuard&&) noexcept = default;

 private:
  friend Result<AccountGuard> lock_accounts();
  AccountGuard() = default;
  // Declared in the order taken, so the file goes first.
  std::unique_lock<std::mutex> process_;
  std::optional<platform::FileLock> file_;
};
// Waits for the lock, in the launcher's folder made private first (its
// failure: "Failed to save accounts: cannot create PATH: REASON" or "…
// cannot make PATH private: REASON"). A lock file that cannot be opened or
// locked (a folder in its place, a file the user may not open) fails with
// "Failed to save accounts: cannot lock PATH: REASON": nothing goes on
// unguarded. Without a
// launcher folder only this process's lock is taken; every store operation
// then fails with "Failed to open store".
Result<AccountGuard> lock_accounts();

// The stored list in stored order, tokens plain. An absent or unreadable
// list gives an empty list; a token that cannot be opened reads as none.
Result<std::vector<MinecraftAccount>> load_accounts(App& app);
// Stores the list as `accounts` (tokens protected) and writes the file.
// A failed write answers "Failed to save accounts: …" and changes nothing.
Status save_accounts(App& app, const std::vector<MinecraftAccount>& accounts);

// The text under `active_account`, or none (absent or not a text).
Result<std::optional<std::string>> get_active_account_id(App& app);
// Stores the uuid as `active_account` and writes the file; does not check
// that an account with that uuid exists.
Status set_active_account_id(App& app, std::string_view uuid);

// The list and the active id from one version of the file, without any
// lock, so a lock file that cannot be had keeps no one from seeing the
// accounts. As load_accounts and get_active_account_id otherwise.
struct StoredAccounts {
  std::vector<MinecraftAccount> accounts;
  std::optional<std::string> active;
};
Result<StoredAccounts> read_accounts(App& app);

// A copy of the first stored account whose uuid equals the active id, or
// none; read as read_accounts does.
Result<std::optional<MinecraftAccount>> get_active_account(App& app);

// Drops every account whose uuid equals `uuid` byte for byte; keeps order.
void remove_accounts_with_uuid(std::vector<MinecraftAccount>& accounts, std::string_view uuid);

// --- Whole steps; each takes lock_accounts() itself (do not hold it). ---

// Sign-in's store step: removes every account with the same uuid, appends
// this one, and makes it active when it is now the only account or when no
// active id is stored. Answers its AccountInfo, isActive as now stored.
Result<AccountInfo> store_signed_in_account(App& app, const MinecraftAccount& account);

// Refresh write-back: replaces the first stored account with the same uuid in
// place and saves the list (also when none matched). Answers its AccountInfo,
// isActive as stored.
Result<AccountInfo> replace_account(App& app, const MinecraftAccount& account);

}  // namespace vt
