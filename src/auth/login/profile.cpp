/*
 * Fetches the Minecraft profile and turns it into the account that gets stored. fetch_profile
 * sends the request and hands the body to parse_mc_profile, which checks it strictly;
 * account_from_profile then maps the record and adds the tokens. Only fetch_profile touches the
 * network, so parsing and mapping work on plain values.
 */
#include "auth/login/profile.h"

#include <algorithm>
#include <cctype>

#include "auth/login/answer_read.h"
#include "base/endpoints.h"
#include "base/json_read.h"

namespace vt::login {

// One bad skin or cape fails the whole profile; no partial record is returned. Empty skins and
// capes arrays are accepted, missing ones are not.
Result<McProfile> parse_mc_profile(std::string_view body) {
  VT_TRY_ASSIGN(object, read_object(body, "struct McProfile"));
  McProfile out;
  VT_TRY_ASSIGN(id, required_string(object, "id"));
  VT_TRY_ASSIGN(name, required_string(object, "name"));
  VT_TRY_ASSIGN(skins, required_array(object, "skins"));
  VT_TRY_ASSIGN(capes, required_array(object, "capes"));
  out.id = std::move(id);
  out.name = std::move(name);
  for (const auto& s : skins) {
    if (!s.is_object()) return invalid_type(s, "struct McSkin");
    VT_TRY_ASSIGN(url, required_string(s, "url"));
    VT_TRY_ASSIGN(variant, required_string(s, "variant"));
    out.skins.push_back({std::move(url), std::move(variant)});
  }
  for (const auto& c : capes) {
    if (!c.is_object()) return invalid_type(c, "struct McCape");
    VT_TRY_ASSIGN(cid, required_string(c, "id"));
    VT_TRY_ASSIGN(alias, required_string(c, "alias"));
    VT_TRY_ASSIGN(url, required_string(c, "url"));
    // The one optional field: a cape without a state is still listed but cannot become the active
    // one.
    VT_TRY_ASSIGN(state, optional_string(c, "state"));
    out.capes.push_back({std::move(cid), std::move(alias), std::move(url), std::move(state)});
  }
  return out;
}

http::Request profile_request(const std::string& mc_access_token) {
  http::Request request;
  request.method = "GET";
  request.url = service_url(Service::McServices) + "/minecraft/profile";
  request.headers = {{"Authorization", "Bearer " + mc_access_token}};
  request.redirects = http::Redirects::same_origin;
  return request;
}

Result<McProfile> fetch_profile(http::Client& client, const std::string& mc_access_token) {
  auto sent = client.send(profile_request(mc_access_token));
  if (!sent) return err("Profile fetch failed: " + sent.error());
  // The answer's body is left out of this error, unlike in minecraft_login.
  if (!sent->is_success()) return err("Profile fetch failed");
  if (sent->body_error) return err("Failed to parse profile: " + *sent->body_error);
  auto profile = parse_mc_profile(sent->body);
  if (!profile) return err("Failed to parse profile: " + std::string(kDecodeError));
  return profile;
}

// Cuts 32 characters into groups of 8, 4, 4, 4 and 12, so "0123456789abcdef0123456789abcdef"
// becomes "01234567-89ab-cdef-0123-456789abcdef". An id of another length or with a dash comes
// back unchanged. The characters are not checked for being hex, and their case is kept, which
// matters because the store compares uuids byte for byte.
std::string dashed_uuid(const std::string& id) {
  if (id.size() != 32 || id.find('-') != std::string::npos) return id;
  return id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) + "-" +
         id.substr(20);
}

MinecraftAccount account_from_profile(const McProfile& profile, std::string mc_access_token,
                                      std::optional<std::string> ms_refresh_token) {
  MinecraftAccount account;
  account.uuid = dashed_uuid(profile.id);
  account.name = profile.name;
  account.type = "microsoft";
  // Only the first skin counts; with none, the skin fields keep their defaults.
  if (!profile.skins.empty()) {
    account.skin_url = profile.skins.front().url;
    std::string model = profile.skins.front().variant;
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    account.skin_model = std::move(model);
  }
  for (const auto& cape : profile.capes) {
    account.capes.push_back(Cape{cape.id, cape.alias, cape.url});
    // The first cape marked exactly "ACTIVE" wins; later ones are listed but do not replace it.
    if (!account.active_cape_id && cape.state && *cape.state == "ACTIVE") {
      account.active_cape_id = cape.id;
      account.cape_url = cape.url;
    }
  }
  account.ms_refresh_token = std::move(ms_refresh_token);
  account.mc_access_token = std::move(mc_access_token);
  return account;
}

}  // namespace vt::login
