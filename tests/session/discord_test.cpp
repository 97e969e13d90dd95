/*
 * Runs the Discord presence client against a fake peer whose socket lies in a temporary runtime
 * folder, and checks the frames that arrive and the errors that come back. A peer has to be up
 * before the client connects; the handshake is then frame 0 and the activities follow from frame
 * 1. Further tests leave the peer out, let it answer wrongly, flood the client with replies or
 * stop reading, to show that connects and sends end in bounded time. The last two tests need no
 * peer and look at the socket paths and the activity text alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>

#include "build_settings.h"
#include "platform/discord_pipe.h"
#include "session/discord_presence.h"
#include "session/session_support.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::FakeDiscord;
using test::HandshakeReply;

// The form of a random (version 4) UUID in lower case: the third group starts with the version
// digit 4, the fourth with 8, 9, a or b for the variant.
const std::regex kNonce("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

std::string button_url() { return std::string("https://") + build::kDiscordButtonHost + "/descargas"; }

// Parsed into a value, so comparisons ignore key order and spacing. Both texts are pasted in
// without escaping and must not contain quotes or backslashes.
json expected_activity(const std::string& state, const std::string& details) {
  return json::parse(R"({"assets":{"large_image":"logo"},"buttons":[{"label":"¡Juega con nosotros!","url":")" +
                     button_url() + R"("}],"details":")" + details + R"(","state":")" + state + "\"}");
}

class DiscordPresence : public ::testing::Test {
 protected:
  test::TempDir run_dir;
  // Declared after run_dir because it takes its path. With a new folder for each test, a Discord
  // running on the machine is not found there.
  test::ScopedEnv runtime_env{"XDG_RUNTIME_DIR", run_dir.path().string()};
};

TEST_F(DiscordPresence, StartUpShakesHandsThenSendsTheLauncherActivity) {
  FakeDiscord peer(run_dir.path(), {});
  std::ostringstream out;
  auto state = start_presence(out);

  EXPECT_EQ(out.str(), "Successfully connected to Discord IPC!\n");
  // The frames are indexed below, so a missing one has to end the test here.
  ASSERT_TRUE(peer.wait_frames(2));
  auto frames = peer.frames();
  EXPECT_EQ(frames[0].opcode, 0u);
  // Compared as raw text, so the key order and the lack of spaces count as well.
  EXPECT_EQ(frames[0].payload, std::string(R"({"client_id":")") + build::kDiscordAppId + R"(","v":1})");
  EXPECT_TRUE(std::regex_match(build::kDiscordAppId, std::regex("^[0-9]{19}$")));

  EXPECT_EQ(frames[1].opcode, 1u);
  const std::string& raw = frames[1].payload;
  json payload = json::parse(raw);
  // Compact, keys in byte order at every level, non-ASCII not escaped.
  EXPECT_EQ(raw, payload.dump());
  EXPECT_NE(raw.find("¡Juega con nosotros!"), std::string::npos);
  EXPECT_EQ(payload["cmd"], "SET_ACTIVITY");
  // The client runs inside the test process, so the pid it reports is the test's own.
  EXPECT_EQ(payload["args"]["pid"], ::getpid());
  EXPECT_EQ(payload["args"]["activity"], expected_activity("En el Launcher", "Preparando para jugar Vantorine!"));
  EXPECT_TRUE(std::regex_match(payload["nonce"].get<std::string>(), kNonce));
  // Together with the checks above, this rules out any key besides cmd, args and nonce.
  EXPECT_EQ(payload.size(), 3u);

  EXPECT_EQ(state->mode, PresenceMode::Launcher);
  EXPECT_FALSE(state->modpack_text.has_value());
  ASSERT_TRUE(state->client.has_value());
}

TEST_F(DiscordPresence, FindsDiscordOnALaterSlot) {
  // Slots 0 to 6 have no socket in the new folder, so the client must go on past the failures to
  // reach this one.
  FakeDiscord peer(run_dir.path(), {.slot = 7});
  discord::IpcClient client(build::kDiscordAppId);
  ASSERT_TRUE(client.connect().ok());
  ASSERT_TRUE(client.set_activity(discord::launcher_activity()).ok());
  EXPECT_TRUE(peer.wait_frames(2));
}

TEST_F(DiscordPresence, WithoutDiscordStartUpGoesOnAndSendsFailQuietly) {
  std::ostringstream out;
  auto state = start_presence(out);
  EXPECT_EQ(out.str(), "Failed to connect to Discord IPC: Couldn't connect to the Discord IPC socket\n");
  // The client is kept although the connect failed, so later sends have an object to go through
  // and get an error back.
  ASSERT_TRUE(state->client.has_value());
  auto sent = state->client->set_activity(discord::launcher_activity());
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "Couldn't retrieve the Discord IPC socket");
}

TEST_F(DiscordPresence, EveryFrameCarriesItsOwnNonce) {
  FakeDiscord peer(run_dir.path(), {});
  discord::IpcClient client(build::kDiscordAppId);
  ASSERT_TRUE(client.connect().ok());
  ASSERT_TRUE(client.set_activity(discord::launcher_activity()).ok());
  ASSERT_TRUE(client.set_activity(discord::launcher_activity()).ok());
  ASSERT_TRUE(peer.wait_frames(3));
  auto frames = peer.frames();
  // Frame 0 is the handshake, so the two activities are frames 1 and 2. Their content is the same
  // and the nonce alone tells them apart.
  auto a = json::parse(frames[1].payload)["nonce"].get<std::string>();
  auto b = json::parse(frames[2].payload)["nonce"].get<std::string>();
  EXPECT_TRUE(std::regex_match(a, kNonce));
  EXPECT_TRUE(std::regex_match(b, kNonce));
  EXPECT_NE(a, b);
}

// A peer that answers the handshake wrongly, or not at all, fails the
// connect within the time-out; the pipe stays open and later frames still go out.
TEST_F(DiscordPresence, BadHandshakeAnswersFailTheConnectWithinTheTimeOut) {
  struct Case {
    HandshakeReply reply;
    std::string error_part;
    std::chrono::milliseconds at_least, at_most;
    bool later_frames_arrive;
  };
  // 4294967295 is the largest 32-bit length and 65537 is one byte over the limit, which pins the
  // boundary. Only the silent peer may use up the waiting time, between 1.9 and 3 seconds; the
  // other answers must fail within half a second instead of running into the time-out.
  const Case cases[] = {
      {HandshakeReply::Silent, "Timed out", 1900ms, 3000ms, true},
      {HandshakeReply::HugeLength, "4294967295 bytes exceeds the limit of 65536", 0ms, 500ms, true},
      {HandshakeReply::JustOverCap, "65537 bytes exceeds the limit", 0ms, 500ms, true},
      {HandshakeReply::InvalidUtf8, "invalid utf-8 sequence at byte 8", 0ms, 500ms, true},
      {HandshakeReply::NotJson, "invalid JSON", 0ms, 500ms, true},
      {HandshakeReply::Hangup, "closed", 0ms, 500ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error_part);
    // Peer and client are made anew in each round, so no case inherits a socket or unread bytes
    // from the one before.
    FakeDiscord peer(run_dir.path(), {.handshake = c.reply});
    discord::IpcClient client(build::kDiscordAppId);
    auto start = std::chrono::steady_clock::now();
    auto connected = client.connect();
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(connected.ok());
    EXPECT_NE(connected.error().find(c.error_part), std::string::npos) << connected.error();
    EXPECT_GE(took, c.at_least);
    EXPECT_LE(took, c.at_most);

    // Sends on the same client, without a second connect. The handshake already reached the peer
    // as its first frame, so two frames mean this one arrived.
    auto sent = client.set_activity(discord::launcher_activity());
    if (c.later_frames_arrive) {
      EXPECT_TRUE(sent.ok()) << sent.error();
      EXPECT_TRUE(peer.wait_frames(2));
    } else {
      // A closed peer gives an error, not a signal that ends the process.
      EXPECT_FALSE(sent.ok());
    }
  }
}

TEST_F(DiscordPresence, AnswersToActivityFramesNeverFillThePipe) {
  FakeDiscord peer(run_dir.path(), {.reply_to_frames = true});
  discord::IpcClient client(build::kDiscordAppId);
  ASSERT_TRUE(client.connect().ok());
  // Each answer is 4 KiB; unread, they would stall the peer and then our writes.
  constexpr int kFrames = 1500;
  // 1500 answers of 4 KiB come to about 6 MB, far more than a socket buffer holds by default, so
  // the loop gets through only if the client keeps emptying its side.
  for (int i = 0; i < kFrames; ++i) {
    auto sent = client.set_activity(discord::launcher_activity());
    ASSERT_TRUE(sent.ok()) << "frame " << i << ": " << sent.error();
    if (i % 50 == 0) std::this_thread::sleep_for(1ms);  // let the answers land
  }
}

TEST_F(DiscordPresence, APeerThatStopsReadingCannotHoldASend) {
  FakeDiscord peer(run_dir.path(), {.stop_reading_after_handshake = true});
  discord::IpcClient client(build::kDiscordAppId);
  ASSERT_TRUE(client.connect().ok());
  // The count is just an upper bound: the test ends at the first send that fails. Until then each
  // frame adds to the unread data, and every send, the failing one included, must return within 3
  // seconds.
  for (int i = 0; i < 100000; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto sent = client.set_activity(discord::launcher_activity());
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_LE(took, 3000ms);
    if (!sent.ok()) {
      EXPECT_NE(sent.error().find("Timed out writing"), std::string::npos) << sent.error();
      return;
    }
  }
  FAIL() << "the pipe never filled";
}

TEST(DiscordPipePlaces, RuntimeFolderElseTmp) {
  struct Case {
    std::optional<std::string> runtime_dir;
    std::string folder;
  };
  // An empty variable counts as unset. Used as it stands, it would give a path relative to the
  // working directory.
  const Case cases[] = {{"/run/user/1000", "/run/user/1000"}, {std::nullopt, "/tmp"}, {"", "/tmp"}};
  for (const auto& c : cases) {
    test::ScopedEnv env("XDG_RUNTIME_DIR", c.runtime_dir);
    auto places = platform::discord_pipe_candidates();
    // Ten slots, numbered 0 to 9; the first and last entries show that the list runs upwards.
    ASSERT_EQ(places.size(), 10u);
    EXPECT_EQ(places.front(), std::filesystem::path(c.folder) / "discord-ipc-0");
    EXPECT_EQ(places.back(), std::filesystem::path(c.folder) / "discord-ipc-9");
  }
}

TEST(DiscordActivities, PlayingDetailsNameTheModpack) {
  struct Case {
    std::optional<std::string> text;
    std::string details;
  };
  const Case cases[] = {{std::nullopt, "Modpack: un Modpack"},
                        {"", "Modpack: "},
                        {"Aventura Ñandú", "Modpack: Aventura Ñandú"}};
  for (const auto& c : cases)
    EXPECT_EQ(discord::activity_json(discord::playing_activity(c.text)),
              expected_activity("Jugando Vantorine", c.details));
}

}  // namespace
}  // namespace vt
