/*
 * Converts account records between memory, their stored JSON form and the view for the page.
 * Reading accepts an object or a positional array and stops at the first value that fails. The
 * stored form carries the tokens, while the page's view is built through AccountInfo, which has no
 * field for them.
 */
#include "auth/account.h"

#include <array>

#include "base/json_fields.h"
#include "base/json_read.h"

namespace vt {
namespace {

// One bad cape fails the whole list, and with it the account being read.
Result<std::vector<Cape>> read_capes(const json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<Cape> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    VT_TRY_ASSIGN(cape, cape_from_json(item));
    out.push_back(std::move(cape));
  }
  return out;
}

json optional_to_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

Result<Cape> cape_from_json(const json& v) {
  Cape cape;
  if (v.is_array()) {
    if (v.size() != 3) return invalid_length(v.size(), "struct Cape with 3 elements");
    // The pointers follow the array's positions: 0 is id, 1 is alias, 2 is url. A new field needs
    // its place here and a new length above.
    std::array<std::string*, 3> fields{&cape.id, &cape.alias, &cape.url};
    for (std::size_t i = 0; i < 3; ++i) {
      VT_TRY_ASSIGN(s, read_string(v[i]));
      *fields[i] = std::move(s);
    }
    return cape;
  }
  if (!v.is_object()) return invalid_type(v, "struct Cape");
  VT_TRY_ASSIGN(id, required_string(v, "id"));
  VT_TRY_ASSIGN(alias, required_string(v, "alias"));
  VT_TRY_ASSIGN(url, required_string(v, "url"));
  cape.id = std::move(id);
  cape.alias = std::move(alias);
  cape.url = std::move(url);
  return cape;
}

json cape_to_json(const Cape& cape) { return json{{"id", cape.id}, {"alias", cape.alias}, {"url", cape.url}}; }

// A failure here reaches beyond one account: accounts_of in the store answers an empty list when a
// single entry cannot be read.
Result<MinecraftAccount> account_from_json(const json& v) {
  MinecraftAccount a;
  if (v.is_array()) {
    // All ten values in field order; `type` has no default here.
    if (v.size() != 10) return invalid_length(v.size(), "struct MinecraftAccount with 10 elements");
    // The array form is read in runs that must follow the field order: texts at 0 to 2, skin and
    // cape url at 3 to 5, capes at 6, and the rest at 7 to 9.
    std::array<std::string*, 3> texts{&a.uuid, &a.name, &a.type};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      VT_TRY_ASSIGN(s, read_string(v[i]));
      *texts[i] = std::move(s);
    }
    std::array<std::optional<std::string>*, 3> skin{&a.skin_url, &a.skin_model, &a.cape_url};
    for (std::size_t i = 0; i < skin.size(); ++i) {
      VT_TRY_ASSIGN(s, read_optional_string(v[3 + i]));
      *skin[i] = std::move(s);
    }
    VT_TRY_ASSIGN(capes, read_capes(v[6]));
    a.capes = std::move(capes);
    std::array<std::optional<std::string>*, 3> rest{&a.active_cape_id, &a.ms_refresh_token, &a.mc_access_token};
    for (std::size_t i = 0; i < rest.size(); ++i) {
      // For i = 1 this reads v[8], the refresh token.
      VT_TRY_ASSIGN(s, read_optional_string(v[7 + i]));
      *rest[i] = std::move(s);
    }
    return a;
  }
  if (!v.is_object()) return invalid_type(v, "struct MinecraftAccount");

  VT_TRY_ASSIGN(uuid, required_string(v, "uuid"));
  a.uuid = std::move(uuid);
  VT_TRY_ASSIGN(name, required_string(v, "name"));
  a.name = std::move(name);
  // The default passed in is the value the member already holds, "microsoft" from its initialiser.
  VT_TRY_ASSIGN(type, read_field_or(v, "type", read_string, a.type));  // absent: the default
  a.type = std::move(type);
  // Pairs a key with the member it fills, so the optional texts share one loop. The loops stand on
  // either side of capes to keep the reading in field order, which decides which error is answered
  // first.
  struct Opt {
    const char* key;
    std::optional<std::string>* field;
  };
  for (const Opt& o :
       {Opt{"skin_url", &a.skin_url}, Opt{"skin_model", &a.skin_model}, Opt{"cape_url", &a.cape_url}}) {
    VT_TRY_ASSIGN(s, optional_string(v, o.key));
    *o.field = std::move(s);
  }
  VT_TRY_ASSIGN(capes, read_field(v, "capes", read_capes));
  a.capes = std::move(capes);
  for (const Opt& o : {Opt{"active_cape_id", &a.active_cape_id}, Opt{"ms_refresh_token", &a.ms_refresh_token},
                       Opt{"mc_access_token", &a.mc_access_token}}) {
    VT_TRY_ASSIGN(s, optional_string(v, o.key));
    *o.field = std::move(s);
  }
  return a;
}

json account_to_json(const MinecraftAccount& a) {
  json capes = json::array();
  for (const auto& c : a.capes) capes.push_back(cape_to_json(c));
  json out{{"uuid", a.uuid},
           {"name", a.name},
           {"type", a.type},
           {"skin_url", optional_to_json(a.skin_url)},
           {"skin_model", optional_to_json(a.skin_model)},
           {"cape_url", optional_to_json(a.cape_url)},
           {"capes", std::move(capes)},
           {"active_cape_id", optional_to_json(a.active_cape_id)}};
  // An absent token must leave its key out, not write null: save_accounts takes any token key it
  // finds as a string.
  if (a.ms_refresh_token) out["ms_refresh_token"] = *a.ms_refresh_token;
  if (a.mc_access_token) out["mc_access_token"] = *a.mc_access_token;
  return out;
}

MinecraftAccount clone_account(const MinecraftAccount& account) { return account; }

// The values are matched to AccountInfo by position. Neighbours such as skin_url and skin_model
// share a type, so a swapped pair would still compile; change this list together with the struct.
AccountInfo to_account_info(const MinecraftAccount& a, bool is_active) {
  return AccountInfo{a.uuid,     a.name,  a.type,           a.skin_url, a.skin_model,
                     a.cape_url, a.capes, a.active_cape_id, is_active};
}

// ordered_json keeps keys as they were inserted, so the order of these assignments is the order
// the page receives.
ordered_json account_info_to_json(const AccountInfo& info) {
  auto opt = [](const std::optional<std::string>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
  ordered_json capes = ordered_json::array();
  for (const auto& c : info.capes) {
    ordered_json cape = ordered_json::object();
    cape["id"] = c.id;
    cape["alias"] = c.alias;
    cape["url"] = c.url;
    capes.push_back(std::move(cape));
  }
  ordered_json out = ordered_json::object();
  out["uuid"] = info.uuid;
  out["name"] = info.name;
  out["type"] = info.type;
  out["skinUrl"] = opt(info.skin_url);
  out["skinModel"] = opt(info.skin_model);
  out["capeUrl"] = opt(info.cape_url);
  out["capes"] = std::move(capes);
  out["activeCapeId"] = opt(info.active_cape_id);
  out["isActive"] = info.is_active;
  return out;
}

}  // namespace vt
