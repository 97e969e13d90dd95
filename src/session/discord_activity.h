#pragma once
// The activities the launcher shows in Discord and their JSON form.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vt::discord {

struct Button {
  std::string label;
  std::string url;
};

// Only the fields the launcher uses; unset fields are not written at all.
struct Activity {
  std::optional<std::string> state;
  std::optional<std::string> details;
  std::optional<std::string> large_image;  // assets.large_image
  std::vector<Button> buttons;
};

// Keys in ascending byte order at every level (json keeps them sorted).
json activity_json(const Activity& activity);

// https://<button host>/descargas
std::string downloads_url();

Activity launcher_activity();
// "Modpack: " and the text, or "un Modpack" without one.
Activity playing_activity(const std::optional<std::string>& modpack_text);

}  // namespace vt::discord
