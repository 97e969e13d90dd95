#include "auth/login/profile.h"

#include <algorithm>
#include <cctype>

#include "auth/login/answer_read.h"
#include "base/endpoints.h"
#include "base/json_read.h"

namespace vt::login {

Result<McProfile> parse_mc_profile(std::string_view body) {
  auto object = read_object(body, "struct McProfile");
  if (!object) return object.take_error();
  McProfile out;
  auto id = required_string(*object, "id");
  if (!id) return id.take_error();
  auto name = required_string(*object, "name");
  if (!name) return name.take_error();
  auto skins = required_array(*object, "skins");
  if (!skins) return skins.take_error();
  auto capes = required_array(*object, "capes");
  if (!capes) return capes.take_error();
  out.id = std::move(id.value());
  out.name = std::move(name.value());
  for (const auto& s : *skins) {
    if (!s.is_object()) return invalid_type(s, "struct McSkin");
    auto url = required_string(s, "url");
    if (!url) return url.take_error();
    auto variant = required_string(s, "variant");
    if (!variant) return variant.take_error();
    out.skins.push_back({std::move(url.value()), std::move(variant.value())});
  }
  for (const auto& c : *capes) {
    if (!c.is_object()) return invalid_type(c, "struct McCape");
    auto cid = required_string(c, "id");
    if (!cid) return cid.take_error();
    auto alias = required_string(c, "alias");
    if (!alias) return alias.take_error();
    auto url = required_string(c, "url");
    if (!url) return url.take_error();
    auto state = optional_string(c, "state");
    if (!state) return state.take_error();
    out.capes.push_back({std::move(cid.value()), std::move(alias.value()), std::move(url.value()),
                         std::move(state.value())});
  }
  return out;
}

http::Request profile_request(const std::string& mc_access_token) {
  http::Request request;
  request.method = "GET";
  request.url = service_url(Service::McServices) + "/minecraft/profile";
  request.headers = {{"Authorization", "Bearer " + mc_access_token}};
  return request;
}

Result<McProfile> fetch_profile(http::Client& client, const std::string& mc_access_token) {
  auto sent = client.send(profile_request(mc_access_token));
  if (!sent) return err("Profile fetch failed: " + sent.error());
  if (!sent->is_success()) return err("Profile fetch failed");
  if (sent->body_error) return err("Failed to parse profile: " + *sent->body_error);
  auto profile = parse_mc_profile(sent->body);
  if (!profile) return err("Failed to parse profile: " + std::string(kDecodeError));
  return profile;
}

std::string dashed_uuid(const std::string& id) {
  if (id.size() != 32 || id.find('-') != std::string::npos) return id;
  return id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) +
         "-" + id.substr(20);
}

MinecraftAccount account_from_profile(const McProfile& profile, std::string mc_access_token,
                                      std::optional<std::string> ms_refresh_token) {
  MinecraftAccount account;
  account.uuid = dashed_uuid(profile.id);
  account.name = profile.name;
  account.type = "microsoft";
  if (!profile.skins.empty()) {
    account.skin_url = profile.skins.front().url;
    std::string model = profile.skins.front().variant;
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    account.skin_model = std::move(model);
  }
  for (const auto& cape : profile.capes) {
    account.capes.push_back(Cape{cape.id, cape.alias, cape.url});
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
