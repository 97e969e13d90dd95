/*
 * Tracks whether the launcher or the game is shown and passes activities to Discord through one
 * sender at a time. switch_presence() picks the activity and leaves it in the shared state;
 * send_pending_presence() takes it from there. When the first answers true it has already marked a
 * sender as active, so the caller has to run the second, or later activities would stay unsent.
 */
#include "session/discord_presence.h"

#include <iostream>

#include "build_settings.h"

namespace vt {

std::shared_ptr<DrpState> start_presence(std::ostream& out) {
  auto state = std::make_shared<DrpState>();
  state->client.emplace(build::kDiscordAppId);
  if (auto connected = state->client->connect(); connected.ok())
    out << "Successfully connected to Discord IPC!\n";
  else
    out << "Failed to connect to Discord IPC: " << connected.error() << "\n";
  out.flush();
  (void)state->client->set_activity(discord::launcher_activity());
  return state;
}

std::shared_ptr<DrpState> start_presence() { return start_presence(std::cout); }

void set_presence_modpack(App& app, std::string text) {
  auto state = app.state<DrpState>();
  // Without a registered state the text is dropped.
  if (!state) return;
  std::lock_guard lock(state->modpack_lock);
  state->modpack_text = std::move(text);
}

bool switch_presence(DrpState& state, bool running) {
  std::lock_guard mode_lock(state.mode_lock);
  PresenceMode wanted = running ? PresenceMode::Playing : PresenceMode::Launcher;
  if (state.mode == wanted) return false;
  state.mode = wanted;
  discord::Activity activity;
  {
    std::lock_guard lock(state.modpack_lock);
    if (running) {
      activity = discord::playing_activity(state.modpack_text);
    } else {
      // Cleared so that the next game does not show the previous modpack's text.
      state.modpack_text.reset();
      activity = discord::launcher_activity();
    }
  }
  std::lock_guard send_lock(state.send_lock);
  // Replaces an activity not yet taken: if Playing and then Launcher arrive during a slow send,
  // only Launcher follows.
  state.unsent = std::move(activity);
  if (state.sending) return false;
  state.sending = true;
  return true;
}

void send_pending_presence(DrpState& state) {
  for (;;) {
    discord::Activity activity;
    {
      std::lock_guard lock(state.send_lock);
      if (!state.unsent) {
        // Cleared under the same lock as the check above; otherwise an activity left in between
        // would find a sender marked active that is about to stop.
        state.sending = false;
        return;
      }
      activity = std::move(*state.unsent);
      state.unsent.reset();
    }
    // send_lock is already released, so a slow send does not block switch_presence().
    std::lock_guard client_lock(state.client_lock);
    // A failed send (Discord gone) is passed over; the mode has switched anyway.
    if (state.client) (void)state.client->set_activity(activity);
  }
}

}  // namespace vt
