/*
 * Runs the updater's page commands through a real dispatcher against a local update world, with
 * the effects on the process replaced by recording hooks. A command goes in through the fixture,
 * its work runs on the runtime, and replies, channel messages, installer starts and exits all land
 * in one recorder guarded by a mutex. Tests therefore wait on the recorder before they judge. An
 * install needs a handle from an earlier check, and a successful one shows as a recorded exit,
 * never as a reply. The last test covers how the feed's address is derived from the settings.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>

#include "base/events.h"
#include "base/runtime.h"
#include "shell/plugins/updater.h"
#include "support/temp_dir.h"
#include "support/update_world.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using vt::test::UpdateWorld;

// Built on first use and kept until the process ends, so the grants and config taken from it stay
// valid for every test.
const AppContext& context() {
  static AppContext ctx = std::move(build_app_context({}, {}).value());
  return ctx;
}

// What the operations hand back to the page and to the process.
class Recorder {
 public:
  Reply reply() {
    return [this](Result<json> r) { add([&] { replies.push_back(std::move(r)); }); };
  }
  // The change runs with the mutex held, so it must not call add or wait itself: the mutex is not
  // recursive and would deadlock.
  void add(const std::function<void()>& change) {
    std::lock_guard lock(mu);
    change();
    cv.notify_all();
  }
  // The predicate is also evaluated under the mutex, so it reads the vectors directly. After 15
  // seconds the answer is whatever the predicate says then, so a false result means the event
  // never came.
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(15), done);
  }

  std::mutex mu;
  std::condition_variable cv;
  std::vector<Result<json>> replies;
  std::vector<json> channel;  // {"label", "channel", "message"}
  std::vector<int> exits;
  std::vector<std::vector<std::string>> starts;
};

class UpdaterPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UpdaterHooks hooks;
    // Tasks run on the runtime's threads, which is why the other hooks record through add.
    hooks.spawn = [this](std::function<void()> task) { runtime.spawn(std::move(task)); };
    hooks.send = [this](const std::string& label, std::int64_t ch, const json& m) {
      rec.add([&] { rec.channel.push_back({{"label", label}, {"channel", ch}, {"message", m}}); });
    };
    // Records the command line with the program as element 0, then clears up in place of an
    // installer: for a program at /t/x/y/setup.exe it removes /t/x. The error code overload keeps
    // a failed removal from throwing.
    hooks.start = [this](const fs::path& program, const std::vector<std::string>& args) {
      std::vector<std::string> all{program.string()};
      all.insert(all.end(), args.begin(), args.end());
      rec.add([&] { rec.starts.push_back(all); });
      std::error_code ec;
      fs::remove_all(program.parent_path().parent_path(), ec);
      return Status();
    };
    // Only notes the code, so the test process survives and execution goes on past the point where
    // the real one would end.
    hooks.exit = [this](int code) { rec.add([&] { rec.exits.push_back(code); }); };
    register_updater_operations(dispatcher, w.settings(), std::move(hooks));
  }

  // Each message carries id 1, so replies are told apart by their order of arrival. The label
  // "main" is the one the channel messages are later expected to carry.
  void call(const std::string& cmd, json args) {
    BridgeMessage m{.kind = "invoke", .id = 1, .cmd = cmd, .args = std::move(args)};
    dispatcher.dispatch({"main", "vantorine://localhost"}, m, rec.reply());
  }
  // The count taken before the call keeps an earlier reply from satisfying the wait. A failed
  // check comes back as a JSON string, so it cannot pass for the null that means no update.
  json check() {
    std::size_t before = rec.replies.size();
    call("plugin:updater|check", json::object());
    EXPECT_TRUE(rec.wait([&] { return rec.replies.size() > before; }));
    auto& r = rec.replies.back();
    return r.ok() ? r.value() : json(r.error());
  }

  UpdateWorld w;
  RecordingEventSink events;
  Runtime runtime{2};
  App app{events, runtime};
  Dispatcher dispatcher{app, context().grants};
  Recorder rec;
};

TEST_F(UpdaterPluginTest, TheCheckAnswersTheDescriptionOrNull) {
  w.reset("none");
  EXPECT_EQ(check(), nullptr);
  w.reset("newer");
  json d = check();
  EXPECT_EQ(d["version"], "0.1.9");
  EXPECT_EQ(d["currentVersion"], "0.1.8");
  EXPECT_EQ(d["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(d["body"], "Mejoras y correcciones");
  // The raw feed entry keeps its leading "v", while the version answered above has it removed.
  EXPECT_EQ(d["rawJson"]["version"], "v0.1.9");
  EXPECT_TRUE(d["rid"].is_number_unsigned());
}

TEST_F(UpdaterPluginTest, AVerifiedUpdateStartsItsInstallerAndEndsTheProcessWithoutAnAnswer) {
  w.reset("newer");
  w.sign_update();
  json d = check();
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 7}}}});
  // Success sends no reply, so the recorded exit is the only sign that the install is over.
  ASSERT_TRUE(rec.wait([&] { return !rec.exits.empty(); }));
  EXPECT_EQ(rec.exits, std::vector<int>{0});
  ASSERT_EQ(rec.starts.size(), 1u);
  // Every message numbered in sending order, then the end notice.
  ASSERT_GE(rec.channel.size(), 4u);
  for (std::size_t i = 0; i < rec.channel.size(); ++i) {
    EXPECT_EQ(rec.channel[i]["label"], "main");
    EXPECT_EQ(rec.channel[i]["channel"], 7);
    EXPECT_EQ(rec.channel[i]["message"]["index"], i);
  }
  EXPECT_EQ(rec.channel.front()["message"]["message"]["event"], "Started");
  EXPECT_EQ(rec.channel[rec.channel.size() - 2]["message"]["message"]["event"], "Finished");
  // The end notice takes an index of its own: with four messages, "Finished" is at 2 and the end
  // notice at 3.
  EXPECT_EQ(rec.channel.back()["message"], (json{{"index", rec.channel.size() - 1}, {"end", true}}));
  EXPECT_EQ(rec.replies.size(), 1u);  // the check's only
}

TEST_F(UpdaterPluginTest, ABadSignatureAnswersItsErrorAndStartsNothing) {
  w.reset("newer");
  // A fresh signer signs the very same archive, so the key is all that differs from a good update.
  w.hand_out(vt::test::Signer().sign(w.setup_zip()));
  json d = check();
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 3}}}});
  ASSERT_TRUE(rec.wait([&] { return rec.replies.size() == 2; }));
  EXPECT_FALSE(rec.replies.back().ok());
  EXPECT_EQ(rec.replies.back().error(), "the update was signed with another key");
  EXPECT_TRUE(rec.starts.empty());
  EXPECT_TRUE(rec.exits.empty());
  EXPECT_EQ(rec.channel.back()["message"]["end"], true);
  // The end notice has no inner "message", so the lookups fall back to an empty object and an
  // empty event instead of throwing.
  for (const auto& m : rec.channel)
    EXPECT_NE(m["message"].value("message", json::object()).value("event", ""), "Finished");
}

// A download and install while another runs is refused at once, so only
// one installer starts; a failed one leaves the way open for the next.
TEST_F(UpdaterPluginTest, OneDownloadAndInstallAtATime) {
  w.reset("newer");
  w.hand_out(vt::test::Signer().sign(w.setup_zip()));
  json d = check();
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 1}}}});
  ASSERT_TRUE(rec.wait([&] { return rec.replies.size() == 2; }));
  EXPECT_EQ(rec.replies.back().error(), "the update was signed with another key");

  w.sign_update();
  d = check();
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 2}}}});
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 3}}}});
  // Four replies: the first check, the failed install, the second check and the refusal. The
  // install that succeeds adds none, and its exit may be recorded before or after the refusal.
  ASSERT_TRUE(rec.wait([&] { return !rec.exits.empty() && rec.replies.size() == 4; }));
  EXPECT_EQ(rec.replies.back().error(), "An update is already in progress.");
  EXPECT_EQ(rec.starts.size(), 1u);
  EXPECT_EQ(rec.exits, std::vector<int>{0});
  // The refused call must send nothing on its channel, not even an end notice.
  for (const auto& m : rec.channel) EXPECT_NE(m["channel"], 3);
}

// Whichever step failed, the next download and install runs instead of
// being refused as one already in progress.
TEST_F(UpdaterPluginTest, AFailedDownloadAndInstallLeavesTheWayOpenForTheNext) {
  const std::string file = std::string(vt::test::kFeedPath) + "/files/setup.zip";
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  } failures[] = {
      {"a download that fails",
       [&] {
         // Signed properly, so the 404 is the only thing that can fail here.
         w.sign_update();
         // Limited to one request, because the later installs fetch the same path and must get the
         // file.
         w.world.script({{"path", file}, {"status", 404}, {"times", 1}});
       },
       "Download request failed with status: 404 Not Found"},
      {"a signature made with another key", [&] { w.hand_out(vt::test::Signer().sign(w.setup_zip())); },
       "the update was signed with another key"},
  };
  w.reset("newer");
  for (const auto& f : failures) {
    f.arrange();
    json d = check();
    // Counted after the check, whose own reply would otherwise be taken for the install's.
    std::size_t before = rec.replies.size();
    call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 1}}}});
    ASSERT_TRUE(rec.wait([&] { return rec.replies.size() == before + 1; })) << f.name;
    ASSERT_FALSE(rec.replies.back().ok()) << f.name;
    EXPECT_EQ(rec.replies.back().error(), f.error) << f.name;
  }
  w.sign_update();
  json d = check();
  call("plugin:updater|download_and_install", {{"rid", d["rid"]}, {"onEvent", {{"__channel", 2}}}});
  // The last reply so far is the successful check's. A refusal would replace it with an error and
  // end the wait at once, rather than after the full time limit.
  ASSERT_TRUE(rec.wait([&] { return !rec.exits.empty() || !rec.replies.back().ok(); }));
  EXPECT_TRUE(rec.replies.back().ok()) << rec.replies.back().error();
  EXPECT_EQ(rec.starts.size(), 1u);
  EXPECT_EQ(rec.exits, std::vector<int>{0});
}

// No check runs here, so no handle was ever offered. The second row's handle 1 is as unknown as
// 999, yet the channel is what gets reported: argument shapes are judged before the handle is
// looked up.
TEST_F(UpdaterPluginTest, DownloadArgumentsAreChecked) {
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {json::object(),
       "invalid args `rid` for command `plugin:updater|download_and_install`: command "
       "plugin:updater|download_and_install missing required key rid"},
      {{{"rid", 1}, {"onEvent", 5}},
       "invalid args `onEvent` for command `plugin:updater|download_and_install`: invalid type: integer `5`, "
       "expected a channel"},
      {{{"rid", 999}, {"onEvent", {{"__channel", 1}}}}, "no update with that handle was offered"},
  };
  for (const auto& c : cases) {
    rec.replies.clear();
    call("plugin:updater|download_and_install", c.args);
    ASSERT_TRUE(rec.wait([&] { return !rec.replies.empty(); }));
    EXPECT_EQ(rec.replies[0].error(), c.error);
  }
}

TEST(UpdaterSettings, TheFeedFollowsTheServerApiSetting) {
  const std::string templ = "https://api.hollowfen.net/api/update?version={{current_version}}";
  EXPECT_EQ(rebase_endpoint(templ, "https://api.hollowfen.net", "http://127.0.0.1:9/server"),
            "http://127.0.0.1:9/server/api/update?version={{current_version}}");
  EXPECT_EQ(rebase_endpoint(templ, "https://api.hollowfen.net", "https://api.hollowfen.net"), templ);
  // The old base must end at a host boundary. A bare prefix match would accept this longer host
  // and leave "work/x" glued to the new base.
  EXPECT_EQ(rebase_endpoint("https://api.hollowfen.network/x", "https://api.hollowfen.net", "http://h"),
            "https://api.hollowfen.network/x");

  {
    // By default the feed is on the server host that the page's build names too.
    vt::test::ScopedEnv unset("VANTORINE_SERVER_API_URL", std::nullopt);
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/config/server_host");
    std::string host;
    std::getline(in, host);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the query open.
    EXPECT_EQ(updater_settings(context().config).endpoint.rfind("https://" + host + "/api/update?", 0), 0u);
  }
  // The trailing slash must not double up: "/server/" still yields "/server/api/update".
  vt::test::ScopedEnv env("VANTORINE_SERVER_API_URL", "http://127.0.0.1:9/server/");
  auto s = updater_settings(context().config);
  EXPECT_EQ(s.endpoint,
            "http://127.0.0.1:9/server/api/update?version={{current_version}}&target={{target}}&arch={{arch}}");
  EXPECT_EQ(s.current_version, "0.1.8");
}

}  // namespace
}  // namespace vt::shell
