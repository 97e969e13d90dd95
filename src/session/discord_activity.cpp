/*
 * Builds the launcher and playing activities from one shared base, which gives both the same image
 * and download button, and turns an activity into the JSON that is sent to Discord.
 */
#include "session/discord_activity.h"

#include "build_settings.h"

namespace vt::discord {
namespace {

Activity with_common(std::string state, std::string details) {
  Activity a;
  a.state = std::move(state);
  a.details = std::move(details);
  a.large_image = "logo";
  a.buttons.push_back({"¡Juega con nosotros!", downloads_url()});
  return a;
}

}  // namespace

json activity_json(const Activity& activity) {
  json out = json::object();
  // Presence is tested, not content: a state set to an empty string is still written.
  if (activity.state) out["state"] = *activity.state;
  if (activity.details) out["details"] = *activity.details;
  if (activity.large_image) out["assets"] = {{"large_image", *activity.large_image}};
  if (!activity.buttons.empty()) {
    json buttons = json::array();
    // A braced list of string-keyed pairs becomes a JSON object, so each button is an object with
    // two keys.
    for (const auto& b : activity.buttons) buttons.push_back({{"label", b.label}, {"url", b.url}});
    out["buttons"] = std::move(buttons);
  }
  return out;
}

std::string downloads_url() { return std::string("https://") + build::kDiscordButtonHost + "/descargas"; }

Activity launcher_activity() { return with_common("En el Launcher", "Preparando para jugar Vantorine!"); }

Activity playing_activity(const std::optional<std::string>& modpack_text) {
  // The fallback applies only when there is no text; an empty one leaves just "Modpack: ".
  return with_common("Jugando Vantorine", "Modpack: " + modpack_text.value_or("un Modpack"));
}

}  // namespace vt::discord
