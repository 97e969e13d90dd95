#pragma once
// The Discord presence shared by start-up, the play-state poll and the launch.
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/app.h"
#include "session/discord_ipc_client.h"

namespace vt {

enum class PresenceMode { Launcher, Playing };

// Three fields, each under its own lock. Lock order: mode, then
// modpack_text (released before the next), then client; the launch takes
// only the modpack_text lock.
struct DrpState {
  std::mutex mode_lock;
  PresenceMode mode = PresenceMode::Launcher;

  std::mutex modpack_lock;
  std::optional<std::string> modpack_text;

  std::mutex client_lock;
  // Kept even when connecting failed; never reconnected.
  std::optional<discord::IpcClient> client;

  // The activity still to be sent (only the newest counts) and whether a
  // sender is at work; taken alone, never with another of these locks
  // held except mode_lock.
  std::mutex send_lock;
  std::optional<discord::Activity> unsent;
  bool sending = false;
};

// Start-up: creates the client for the build's application id, connects
// once (reporting the outcome on `out`), sends the launcher activity
// whatever the outcome, and answers the state to register.
std::shared_ptr<DrpState> start_presence(std::ostream& out);
std::shared_ptr<DrpState> start_presence();

// Launch, once the game has started: the text the playing activity names
// (the modpack's title, or its name without one). Sends nothing; the next
// play-state poll switches the presence.
void set_presence_modpack(App& app, std::string text);

// Play-state poll: switches the mode only when the running state differs
// from it and leaves that activity to be sent. Answers true when the caller
// must start send_pending_presence (no sender is at work).
bool switch_presence(DrpState& state, bool running);

// Sends the activity left to send, and any left while it was sending, on
// the calling thread; a stalled Discord holds only this thread.
void send_pending_presence(DrpState& state);

}  // namespace vt
