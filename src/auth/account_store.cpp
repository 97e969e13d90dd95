#include "auth/account_store.h"

#include <iostream>
#include <map>
#include <memory>

#include "base/kept_aside.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/data_dir.h"
#include "platform/token_protect.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccountsKey = "accounts";
constexpr const char* kActiveKey = "active_account";

bool accounts_readable(const json& content) {
  auto it = content.find(kAccountsKey);
  if (it == content.end()) return true;
  if (!it->is_array()) return false;
  for (const auto& item : *it)
    if (!account_from_json(item)) return false;
  return true;
}

// The key-value store kept as one JSON file, held in memory and read again
// whenever the file changed since it was last read or written (another
// launcher process wrote it); each write puts the whole content in place.
class StoreFile {
 public:
  explicit StoreFile(fs::path path) : path_(std::move(path)) {}

  std::optional<json> get(const std::string& key) {
    std::lock_guard lock(mu_);
    sync();
    auto it = content_.find(key);
    if (it == content_.end()) return std::nullopt;
    return *it;
  }

  // The whole content as one version of the file.
  json snapshot() {
    std::lock_guard lock(mu_);
    sync();
    return content_;
  }

  // Sets the key and writes the whole store; writes are serialised so an
  // older content never lands over a newer one. When the write fails the
  // content goes back to what the file holds and the failure is answered.
  Status set_and_write(const std::string& key, json value) {
    std::lock_guard lock(mu_);
    sync();
    // Private (made or tightened) before any token or key goes into it.
    VT_TRY(check_launcher_dir(path_.parent_path()));
    if (auto made = platform::make_private_dir(path_.parent_path()); !made)
      return err("Failed to save accounts: " + made.error());
    // The unreadable list is about to be replaced: keep the file first (not
    // at opening, so a file nobody changes is not copied at every start).
    if (key == kAccountsKey && copy_before_save_) {
      copy_before_save_ = false;
      keep_aside(path_, false);
    }
    json before = content_;
    content_[key] = std::move(value);
    std::string text = dump_pretty(at_rest());
    auto written = write_file_atomic(path_, text);
    if (!written) {
      content_ = std::move(before);
      return err("Failed to save accounts: " + written.error());
    }
    on_disk_ = std::move(text);
    read_failed_ = false;
    return {};
  }

  // Opened at the first token that needs it, so reading a file without
  // protected tokens creates nothing; retried after a failure (the folder
  // may become writable later).
  const platform::TokenProtector* protector() {
    std::lock_guard lock(protector_mu_);
    if (!protector_) {
      auto opened = platform::TokenProtector::open(path_.parent_path());
      if (!opened) {
        std::cerr << "Token protection unavailable: " << opened.error() << std::endl;
        return nullptr;
      }
      protector_.emplace(std::move(opened.value()));
    }
    return &*protector_;
  }

 private:
  // The content as written to the file: every plain token protected. A token
  // that cannot be protected is left out of the file (never written in
  // clear) but kept in memory for the next write.
  json at_rest() {
    json out = content_;
    auto list = out.find(kAccountsKey);
    if (list == out.end() || !list->is_array()) return out;
    for (auto& item : *list) {
      if (!item.is_object()) continue;
      for (const char* key : {"ms_refresh_token", "mc_access_token"}) {
        auto it = item.find(key);
        if (it == item.end() || !it->is_string()) continue;
        const auto& text = it->get_ref<const std::string&>();
        if (platform::TokenProtector::is_protected(text)) continue;
        if (const auto* p = protector())
          *it = p->protect(text);
        else
          item.erase(it);
      }
    }
    return out;
  }

  // Reads the file again when its bytes differ from the ones last read or
  // written; unchanged bytes keep the memory copy (it may hold tokens that
  // could not be protected, left out of the file).
  void sync() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path_, ec))) {
      if (loaded_ && !on_disk_ && !read_failed_) return;
      loaded_ = true;
      content_ = json::object();
      on_disk_.reset();
      read_failed_ = copy_before_save_ = false;
      return;
    }
    auto text = read_file(path_);
    // Bytes seen before, usable or not, were handled then (a file kept
    // aside once is not copied again at every read).
    if (loaded_ && (text ? on_disk_ == *text : read_failed_)) return;
    loaded_ = true;
    content_ = json::object();
    copy_before_save_ = false;
    read_failed_ = !text;
    on_disk_.reset();
    if (!text) {
      keep_aside(path_, true);
      return;
    }
    on_disk_ = text.value();
    auto parsed = parse_json(*text);
    if (!parsed || !parsed->is_object()) {
      keep_aside(path_, true);
      return;
    }
    content_ = std::move(parsed.value());
    copy_before_save_ = !accounts_readable(content_);
  }

  fs::path path_;
  std::mutex mu_;
  json content_;
  std::optional<std::string> on_disk_;  // the file's bytes as last read or written
  bool loaded_ = false;
  bool read_failed_ = false;
  bool copy_before_save_ = false;
  std::mutex protector_mu_;
  std::optional<platform::TokenProtector> protector_;
};

// The stores opened by one application, by path.
struct AccountStores {
  std::mutex mu;
  std::map<fs::path, std::shared_ptr<StoreFile>> by_path;
};

Result<std::shared_ptr<StoreFile>> open_store(App& app) {
  VT_TRY_ASSIGN(path, accounts_store_path());
  // Looked at by every operation: the folder may change hands while we run.
  VT_TRY(check_launcher_dir(path.parent_path()));
  static std::mutex registry_mu;
  std::shared_ptr<AccountStores> stores;
  {
    std::lock_guard lock(registry_mu);
    stores = app.state<AccountStores>();
    if (!stores) {
      stores = std::make_shared<AccountStores>();
      app.manage(stores);
    }
  }
  std::lock_guard lock(stores->mu);
  auto& slot = stores->by_path[path];
  if (!slot) slot = std::make_shared<StoreFile>(path);
  return slot;
}

std::optional<std::string> open_token(StoreFile& store, const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  // A value from an older file, written before tokens were protected.
  if (!platform::TokenProtector::is_protected(*stored)) return stored;
  const auto* p = store.protector();
  if (!p) return std::nullopt;
  return p->unprotect(*stored);
}

std::vector<MinecraftAccount> accounts_of(StoreFile& store, const std::optional<json>& list) {
  std::vector<MinecraftAccount> out;
  if (!list || !list->is_array()) return out;
  for (const auto& item : *list) {
    auto account = account_from_json(item);
    if (!account) return std::vector<MinecraftAccount>{};
    out.push_back(std::move(account.value()));
  }
  for (auto& a : out) {
    a.ms_refresh_token = open_token(store, a.ms_refresh_token);
    a.mc_access_token = open_token(store, a.mc_access_token);
  }
  return out;
}

std::optional<std::string> active_of(const std::optional<json>& value) {
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<json> key_of(const json& content, const char* key) {
  auto it = content.find(key);
  if (it == content.end()) return std::nullopt;
  return *it;
}

bool active_matches(const std::optional<std::string>& active, const std::string& uuid) {
  return active && *active == uuid;
}

}  // namespace

Result<fs::path> accounts_store_path() {
  auto dir = launcher_data_dir();
  if (!dir) return err(std::string(kStoreOpenFailed));
  return *dir / "accounts.json";
}

Result<AccountGuard> lock_accounts() {
  static std::mutex process;
  AccountGuard guard;
  guard.process_ = std::unique_lock(process);
  if (auto path = accounts_store_path()) {
    fs::path lock_path = *path;
    lock_path += ".lock";
    VT_TRY(check_launcher_dir(path->parent_path()));
    // As at the write: the lock file goes into a private folder.
    if (auto made = platform::make_private_dir(path->parent_path()); !made)
      return err("Failed to save accounts: " + made.error());
    auto held = platform::FileLock::acquire(lock_path);
    if (!held) return err("Failed to save accounts: cannot lock " + held.error());
    guard.file_.emplace(std::move(held.value()));
  }
  return guard;
}

Result<std::vector<MinecraftAccount>> load_accounts(App& app) {
  VT_TRY_ASSIGN(store, open_store(app));
  return accounts_of(*store, store->get(kAccountsKey));
}

Status save_accounts(App& app, const std::vector<MinecraftAccount>& accounts) {
  VT_TRY_ASSIGN(store, open_store(app));
  json list = json::array();
  for (const auto& a : accounts) {
    json item = account_to_json(a);
    // Protected as they go into the store; one that cannot be protected now
    // stays plain in memory only and is protected on its way to the file.
    for (const char* key : {"ms_refresh_token", "mc_access_token"}) {
      if (!item.contains(key)) continue;
      if (const auto* p = store->protector()) item[key] = p->protect(item[key].get<std::string>());
    }
    list.push_back(std::move(item));
  }
  return store->set_and_write(kAccountsKey, std::move(list));
}

Result<std::optional<std::string>> get_active_account_id(App& app) {
  VT_TRY_ASSIGN(store, open_store(app));
  return active_of(store->get(kActiveKey));
}

Result<StoredAccounts> read_accounts(App& app) {
  VT_TRY_ASSIGN(store, open_store(app));
  json content = store->snapshot();
  return StoredAccounts{accounts_of(*store, key_of(content, kAccountsKey)), active_of(key_of(content, kActiveKey))};
}

Status set_active_account_id(App& app, std::string_view uuid) {
  VT_TRY_ASSIGN(store, open_store(app));
  return store->set_and_write(kActiveKey, json(std::string(uuid)));
}

Result<std::optional<MinecraftAccount>> get_active_account(App& app) {
  VT_TRY_ASSIGN(stored, read_accounts(app));
  if (!stored.active) return std::optional<MinecraftAccount>{};
  for (auto& a : stored.accounts)
    if (a.uuid == *stored.active) return std::optional<MinecraftAccount>(std::move(a));
  return std::optional<MinecraftAccount>{};
}

void remove_accounts_with_uuid(std::vector<MinecraftAccount>& accounts, std::string_view uuid) {
  std::erase_if(accounts, [&](const MinecraftAccount& a) { return a.uuid == uuid; });
}

Result<AccountInfo> store_signed_in_account(App& app, const MinecraftAccount& account) {
  VT_TRY_ASSIGN(guard, lock_accounts());
  VT_TRY_ASSIGN(accounts, load_accounts(app));
  remove_accounts_with_uuid(accounts, account.uuid);
  accounts.push_back(clone_account(account));
  VT_TRY(save_accounts(app, accounts));
  auto active = get_active_account_id(app);
  if (!active) return active.take_error();
  if (accounts.size() == 1 || !*active) {
    VT_TRY(set_active_account_id(app, account.uuid));
    *active = account.uuid;
  }
  return to_account_info(account, active_matches(*active, account.uuid));
}

Result<AccountInfo> replace_account(App& app, const MinecraftAccount& account) {
  VT_TRY_ASSIGN(guard, lock_accounts());
  VT_TRY_ASSIGN(accounts, load_accounts(app));
  for (auto& a : accounts) {
    if (a.uuid == account.uuid) {
      a = clone_account(account);
      break;
    }
  }
  VT_TRY(save_accounts(app, accounts));
  VT_TRY_ASSIGN(active, get_active_account_id(app));
  return to_account_info(account, active_matches(active, account.uuid));
}

}  // namespace vt
