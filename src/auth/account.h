#pragma once
// The account records: what the launcher keeps per player (MinecraftAccount,
// with its capes) and the view the page receives (AccountInfo, never a token).
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vt {

struct Cape {
  std::string id;
  std::string alias;
  std::string url;

  bool operator==(const Cape&) const = default;
};

// Tokens are held plain in memory; the store protects them at rest.
struct MinecraftAccount {
  std::string uuid;
  std::string name;
  std::string type = "microsoft";  // "microsoft" or "offline"; other texts kept as read
  std::optional<std::string> skin_url;
  std::optional<std::string> skin_model;
  std::optional<std::string> cape_url;
  std::vector<Cape> capes;
  std::optional<std::string> active_cape_id;
  std::optional<std::string> ms_refresh_token;
  std::optional<std::string> mc_access_token;

  bool operator==(const MinecraftAccount&) const = default;
};

struct AccountInfo {
  std::string uuid;
  std::string name;
  std::string type;
  std::optional<std::string> skin_url;
  std::optional<std::string> skin_model;
  std::optional<std::string> cape_url;
  std::vector<Cape> capes;
  std::optional<std::string> active_cape_id;
  bool is_active = false;

  bool operator==(const AccountInfo&) const = default;
};

// A cape from an object {id, alias, url} or an array of those three texts.
Result<Cape> cape_from_json(const json& v);
json cape_to_json(const Cape& cape);

// An account from its stored object form (missing `type` reads "microsoft";
// unknown keys ignored) or from an array of all ten values in field order.
// Tokens are taken as they stand in `v`.
Result<MinecraftAccount> account_from_json(const json& v);
// The stored object form: optional texts as null when none, the two token
// keys only when present, written as they are held in `account`.
json account_to_json(const MinecraftAccount& account);

MinecraftAccount clone_account(const MinecraftAccount& account);

AccountInfo to_account_info(const MinecraftAccount& account, bool is_active);
// Keys in the page's order: uuid, name, type, skinUrl, skinModel, capeUrl,
// capes (each id, alias, url), activeCapeId, isActive.
ordered_json account_info_to_json(const AccountInfo& info);

}  // namespace vt
