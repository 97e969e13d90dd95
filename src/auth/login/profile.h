#pragma once
// Hop 4 of the sign-in chain: the Minecraft profile, and the account built
// from it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/account.h"
#include "base/http_client.h"
#include "base/result.h"

namespace vt::login {

struct McSkin {
  std::string url;
  std::string variant;
};

struct McCape {
  std::string id;
  std::string alias;
  std::string url;
  std::optional<std::string> state;
};

struct McProfile {
  std::string id;
  std::string name;
  std::vector<McSkin> skins;
  std::vector<McCape> capes;
};

Result<McProfile> parse_mc_profile(std::string_view body);

// GET /minecraft/profile with the Minecraft access token as bearer; also
// the session check's request.
http::Request profile_request(const std::string& mc_access_token);

// Sends profile_request and reads the answer as an McProfile.
Result<McProfile> fetch_profile(http::Client& client, const std::string& mc_access_token);

// A 32-character id without dashes in 8-4-4-4-12 form; any other id unchanged.
std::string dashed_uuid(const std::string& id);

// The "microsoft" account of this profile: first skin, first "ACTIVE" cape.
MinecraftAccount account_from_profile(const McProfile& profile, std::string mc_access_token,
                                      std::optional<std::string> ms_refresh_token);

}  // namespace vt::login
