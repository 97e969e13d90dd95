/*
 * Account commands in two layers: the cmd_ functions take the arguments out of the call's JSON,
 * and the plain functions do the work on the account store. A change takes lock_accounts() first
 * and keeps the guard until it returns, so loading, editing and saving are one step for other
 * holders of that lock. The account list and the active id are written separately, list first, so
 * an error can be answered after the list has already changed.
 */
#include "app/account_commands.h"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "auth/account_store.h"
#include "base/args.h"
#include "base/json_read.h"

namespace vt {
namespace {

Result<ordered_json> to_table(Result<ordered_json> r) { return r; }

}  // namespace

std::string new_offline_uuid() {
  // Idempotent and thread-safe; randombytes_buf draws from the system's
  // cryptographic source (getrandom / RtlGenRandom).
  static const bool sodium_ready = sodium_init() >= 0;
  (void)sodium_ready;
  std::array<std::uint8_t, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Keeps the low four bits and sets the high four to 0100: a drawn 0xab becomes 0x4b, so the 13th
  // hex digit is 4.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  // Only the top two bits are fixed, to 10: 0xff becomes 0xbf, and the 17th digit is one of 8, 9,
  // a or b.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto byte : b) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

Result<ordered_json> get_accounts(App& app) {
  // A read needs no lock: one that cannot be had must not hide the accounts.
  VT_TRY_ASSIGN(stored, read_accounts(app));
  ordered_json out = ordered_json::array();
  // The list and the active id come from one snapshot, so the flag fits the list. With no active
  // id stored, no account is marked active.
  for (const auto& a : stored.accounts)
    out.push_back(account_info_to_json(to_account_info(a, stored.active && *stored.active == a.uuid)));
  return out;
}

Result<ordered_json> set_active_account(App& app, const std::string& uuid) {
  VT_TRY_ASSIGN(guard, lock_accounts());
  VT_TRY_ASSIGN(accounts, load_accounts(app));
  // The uuid must be in the list before it is stored; an unknown one leaves the active id as it
  // was.
  for (const auto& a : accounts) {
    if (a.uuid != uuid) continue;
    VT_TRY(set_active_account_id(app, uuid));
    return ordered_json(nullptr);
  }
  return err("Account not found.");
}

Result<ordered_json> remove_account(App& app, const std::string& uuid) {
  VT_TRY_ASSIGN(guard, lock_accounts());
  VT_TRY_ASSIGN(accounts, load_accounts(app));
  // An unknown uuid removes nothing; the list is still saved and the call succeeds.
  remove_accounts_with_uuid(accounts, uuid);
  VT_TRY(save_accounts(app, accounts));
  VT_TRY_ASSIGN(active, get_active_account_id(app));
  // With no account left the stale id stays; the next account added becomes
  // active because it is the only one.
  if (active && *active == uuid && !accounts.empty()) VT_TRY(set_active_account_id(app, accounts.front().uuid));
  return ordered_json(nullptr);
}

Result<ordered_json> add_offline_account(App& app, const std::string& name) {
  MinecraftAccount account;
  account.uuid = new_offline_uuid();
  account.name = name;
  account.type = "offline";

  VT_TRY_ASSIGN(guard, lock_accounts());
  VT_TRY_ASSIGN(accounts, load_accounts(app));
  accounts.push_back(clone_account(account));
  VT_TRY(save_accounts(app, accounts));
  auto active = get_active_account_id(app);
  if (!active) return active.take_error();
  // The size test covers the stale id remove_account leaves behind: after the last account X is
  // removed, X is still stored as active, and the new account replaces it.
  if (accounts.size() == 1 || !*active) VT_TRY(set_active_account_id(app, account.uuid));
  // Read again because the line above may have just changed it.
  active = get_active_account_id(app);
  if (!active) return active.take_error();
  return account_info_to_json(to_account_info(account, *active && **active == account.uuid));
}

Result<ordered_json> cmd_get_accounts(App& app, const json&) { return to_table(get_accounts(app)); }

Result<ordered_json> cmd_set_active_account(App& app, const json& args) {
  VT_TRY_ASSIGN(uuid, take_arg(args, "set_active_account", "uuid", read_string));
  return to_table(set_active_account(app, uuid));
}

Result<ordered_json> cmd_remove_account(App& app, const json& args) {
  VT_TRY_ASSIGN(uuid, take_arg(args, "remove_account", "uuid", read_string));
  return to_table(remove_account(app, uuid));
}

Result<ordered_json> cmd_add_offline_account(App& app, const json& args) {
  VT_TRY_ASSIGN(name, take_arg(args, "add_offline_account", "name", read_string));
  return to_table(add_offline_account(app, name));
}

}  // namespace vt
