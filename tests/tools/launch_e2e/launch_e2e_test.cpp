// launch_minecraft end to end through vantorine-invoke: the stand-in world
// serves every outside service, the client jar holds a tiny Java game built
// here, and the Java archive's javaw.exe runs this machine's own Java.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "build_settings.h"
#include "invoke_runner.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"
#include "support/world.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::InvokeRun;
using test::on_path;
using test::run_invoke;

// Selects the modpack in the launch arguments, and comes back in the expected query and in the
// name of the timestamp file.
const std::string kPack = "vantorine-main";
// The first launch must store this text in the timestamp file. The folder test writes it there
// beforehand, so it has to stay equal to the served modpack's own time.
const std::string kUpdatedAt = "2026-12-01T10:00:00.000Z";

using ::vt::test::file_bytes;

// Blank text returns early, because the length worked out below needs at least one other character
// to stand on. " a b \r" gives "a b".
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Empty pieces in the middle are kept but a closing separator adds none: "a\n\nb\n" gives "a", ""
// and "b". Empty input gives no pieces.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string piece; std::getline(in, piece, sep);) out.push_back(piece);
  return out;
}

// What the game wrote about itself, from its log file.
struct GameReport {
  // `log_lines` holds every non-blank line, trimmed, including those that also feed the other
  // fields; it is what the game-log events are compared with.
  std::vector<std::string> args, jvm, class_path, log_lines;
  std::string cwd;
};

// Repeated arg= and jvm= lines build lists in the order written, while a later classpath= or cwd=
// replaces the earlier one. The class path is split at ':' because the Java that wrote it is this
// machine's own.
GameReport read_game_log(const fs::path& log) {
  GameReport r;
  for (const auto& raw : split(file_bytes(log), '\n')) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("arg=", 0) == 0) r.args.push_back(line.substr(4));
    if (line.rfind("jvm=", 0) == 0) r.jvm.push_back(line.substr(4));
    if (line.rfind("classpath=", 0) == 0) r.class_path = split(line.substr(10), ':');
    if (line.rfind("cwd=", 0) == 0) r.cwd = line.substr(4);
    if (!trim(line).empty()) r.log_lines.push_back(trim(line));
  }
  return r;
}

// A progress text "X (N%)": each run of them for one X must climb to 100
// and is folded into its last text, so the order check does not depend on
// how the bytes were cut into pieces.
std::vector<std::string> fold_progress(const std::vector<std::string>& statuses, std::string* problem) {
  // The percentage must end the text, and the greedy first group keeps earlier brackets:
  // "Downloading sodium.jar (2/8) (100%)" has the prefix "Downloading sodium.jar (2/8)".
  // "Downloading Java 21 (0%)…" ends in an ellipsis, so it counts as a plain text.
  static const std::regex pct(R"(^(.*) \((\d+)%\)$)");
  std::vector<std::string> out;
  // Empty means that no run is open; `last` has a meaning only while one is.
  std::string run_prefix;
  long last = 0;
  for (const auto& s : statuses) {
    std::smatch m;
    if (!std::regex_match(s, m, pct)) {
      // A plain text closes the open run, which must have reached 100 by then.
      if (!run_prefix.empty() && last != 100) *problem += run_prefix + " stopped at " + std::to_string(last) + "%; ";
      run_prefix.clear();
      out.push_back(s);
      continue;
    }
    long value = std::stol(m[2]);
    if (m[1] == run_prefix) {
      // Within one run the value must rise each time, so a repeat is reported as well as a fall.
      // "X (40%)" then "X (100%)" leaves only "X (100%)" in the result.
      if (value <= last) *problem += s + " after " + std::to_string(last) + "%; ";
      out.back() = s;
    } else {
      // A different prefix closes the previous run under the same rule as a plain text does.
      if (!run_prefix.empty() && last != 100) *problem += run_prefix + " stopped at " + std::to_string(last) + "%; ";
      // The first text of a run must already show progress; 0% is reported as a problem.
      if (value <= 0) *problem += s + " sent; ";
      run_prefix = m[1];
      out.push_back(s);
    }
    last = value;
  }
  // A run still open here is not tested for 100, but its last text stays in the result, so a short
  // one shows up in the caller's comparison.
  return out;
}

// The stray spaces and the tab in jvmArgs are deliberate: the game must receive exactly -Dtiny.a=1
// and -Dtiny.b=2, with no empty argument. An empty gameDirectory leaves the launch in the default
// folder, root(); tests that need a clean one put their own path there.
json launch_args(const std::string& api_base, bool auto_connect, bool fullscreen) {
  return {{"apiBase", api_base},
          {"enabledOptionalMods", {"m-minimap"}},
          {"selectedModpackId", kPack},
          {"mcSettings",
           {{"resolutionWidth", 1280},
            {"resolutionHeight", 720},
            {"fullscreen", fullscreen},
            {"autoConnect", auto_connect},
            {"allowUserMods", false}}},
          // The page also sends javaPath; extra keys change nothing.
          {"javaSettings",
           {{"ramMin", 256}, {"ramMax", 512}, {"jvmArgs", " -Dtiny.a=1 \t -Dtiny.b=2 "}, {"javaPath", ""}}},
          {"launcherSettings", {{"gameDirectory", ""}}}};
}

// One home, one environment and one world serve the whole suite, so accounts and installed files
// outlive the test that made them. Each test therefore calls world_->reset() before it looks at
// the request log, and adds the offline account itself when its launch needs one.
class LaunchEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<test::TempDir>();
    fs::create_directories(home_->path() / "data");
    fs::create_directories(home_->path() / "run");
    fs::create_directories(home_->path() / "fixtures");
    // run_invoke starts its child with this process's environment, so the data and run folders
    // have to be set before the first invoke; root() depends on the first of them.
    env_.emplace_back(std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", (home_->path() / "data").string()));
    env_.emplace_back(std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", (home_->path() / "run").string()));
    world_ = std::make_unique<test::World>(home_->path() / "fixtures");
    world_->point_core_services();
    // Nothing of the sign-in services may be asked for an offline account.
    for (const char* s : {"MS_LOGIN", "XBL_AUTH", "XSTS", "MC_SERVICES"}) world_->set_env(s, "/must-not-be-asked");
  }
  static void TearDownTestSuite() {
    // With a dot this destroys the world, while world_->reset() in the tests calls the world's own
    // method. The home goes last, since the world was given a folder inside it.
    world_.reset();
    env_.clear();
    home_.reset();
  }

  // The default game folder, used when gameDirectory is empty. Launches given a folder of their
  // own are checked there instead.
  static fs::path root() { return home_->path() / "data" / ".vantorine"; }

  // The tiny game as the client jar of 1.20.1 and its class as the Fabric
  // profile's main class; answers false when it cannot be built here.
  static bool build_game(std::string* why) {
    // On failure `why` carries the reason for the skip message, and both static members stay as
    // they were.
    auto state = test::build_tiny_game(home_->path() / "fixtures", why);
    if (!state) return false;
    game_state_ = std::move(*state);
    // Kept in memory so that the installed client jar can be compared with it byte for byte.
    game_jar_ = file_bytes(home_->path() / "fixtures" / "tinygame.jar");
    return true;
  }

  // Needs a build_game that succeeded, and is called after world_->reset() before each of the two
  // launches.
  static void serve_game() { world_->set_state(game_state_); }

  static std::unique_ptr<test::TempDir> home_;
  static std::vector<std::unique_ptr<test::ScopedEnv>> env_;
  static std::unique_ptr<test::World> world_;
  static std::string game_jar_;
  static json game_state_;
};

std::unique_ptr<test::TempDir> LaunchEndToEnd::home_;
std::vector<std::unique_ptr<test::ScopedEnv>> LaunchEndToEnd::env_;
std::unique_ptr<test::World> LaunchEndToEnd::world_;
std::string LaunchEndToEnd::game_jar_;
json LaunchEndToEnd::game_state_;

// Starts a separate invoke process on each call. A run without an answer gives an object holding
// its lines under "failed", so a comparison prints them and the polling loop reads it as not
// running.
json play_state() {
  auto run = run_invoke("refresh_play_state", json::object());
  long at = run.index_of("ok");
  if (at < 0) return json{{"failed", run.lines}};
  return run.lines[static_cast<std::size_t>(at)]["ok"];
}

TEST_F(LaunchEndToEnd, RefusedArgumentNamesKeyAndCommandAndTouchesNothing) {
  world_->reset();
  // mcSettings is present though empty, and enabledOptionalMods is left out: the refusal has to
  // name the missing key.
  auto run = run_invoke("launch_minecraft", {{"apiBase", world_->url("/server")}, {"mcSettings", json::object()}});
  EXPECT_EQ(run.exit_code, 1);
  // index_of answers -1 when nothing matches, which would turn into a huge index in the cast
  // below; hence an ASSERT first.
  ASSERT_GE(run.index_of("error"), 0);
  EXPECT_EQ(run.lines[static_cast<std::size_t>(run.index_of("error"))]["error"],
            "invalid args `enabledOptionalMods` for command `launch_minecraft`: "
            "command launch_minecraft missing required key enabledOptionalMods");
  // Neither a status nor a request may be seen, which shows that the arguments are checked before
  // any work starts.
  EXPECT_EQ(run.count("launch-status"), 0u);
  EXPECT_TRUE(world_->log().empty());
}

// Goes through one life of an installation in order: account, first launch with downloads, the
// files and command line it produced, play time, then a second launch. The later parts read what
// the earlier ones left on disk, so they cannot be reordered or run apart.
TEST_F(LaunchEndToEnd, InstallsStartsAndFollowsTheGameThenRelaunchesFromDisk) {
  std::string why;
  // A machine that cannot build the small Java game skips the test instead of failing it.
  if (!build_game(&why)) GTEST_SKIP() << why;
  world_->reset();
  serve_game();
  const std::string api = world_->url("/server");

  auto added = run_invoke("add_offline_account", {{"name", "Steve"}});
  ASSERT_GE(added.index_of("ok"), 0) << json(added.lines).dump();
  // Remembered because the game must later be started with this same value after --uuid.
  const std::string uuid = added.lines[static_cast<std::size_t>(added.index_of("ok"))]["ok"]["uuid"];
  ASSERT_FALSE(uuid.empty());

  json before = play_state();
  // The starting point for the play time: nothing runs and no second has been counted yet.
  EXPECT_EQ(before, (json{{"is_running", false}, {"total_seconds", 0}}));

  // First launch: everything comes from the world. The play state is polled
  // by a second invoke while the game runs.
  json during;
  auto first = run_invoke("launch_minecraft", launch_args(api, true, false), {"--wait-event", "game-exited"},
                          [&](const json& line) {
                            // This runs inside run_invoke's read loop. While it polls, the child's
                            // further lines wait in the pipe and the 60 s limit is not checked,
                            // though its time goes on; the polling limit of 15 s has to stay well
                            // below that.
                            if (!line.is_object() || !line.contains("ok")) return;
                            // Poll as the page does until a second of play has been counted.
                            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                            // Polls at least once, and `during` keeps the last state seen even
                            // when time runs out, so the checks further down can print it.
                            do {
                              std::this_thread::sleep_for(std::chrono::milliseconds(300));
                              during = play_state();
                            } while (!(during.value("is_running", false) &&
                                       during.value("total_seconds", std::uint64_t{0}) >= 1) &&
                                     std::chrono::steady_clock::now() < limit);
                            // Written on both ways out of the loop, after a counted second or
                            // after the time limit, into the folder the game runs in.
                            std::ofstream(root() / "instance" / "release-game") << "";
                          });
  // Checked before the exit code, because a child killed at the limit reports -1 and would hide
  // the real cause.
  ASSERT_FALSE(first.timed_out);
  EXPECT_EQ(first.exit_code, 0);
  long answer_at = first.index_of("ok");
  ASSERT_GE(answer_at, 0) << json(first.lines).dump();
  EXPECT_EQ(first.lines[static_cast<std::size_t>(answer_at)]["ok"], "Minecraft launched!");

  {
    SCOPED_TRACE("status texts");
    std::string problem;
    // Folding is needed because the number of percentage texts varies from run to run; `problem`
    // collects broken runs, and the order is compared separately.
    auto statuses = fold_progress(first.payloads("launch-status"), &problem);
    EXPECT_EQ(problem, "");
    std::vector<std::string> expected = {
        "Checking for updates…",      "Downloading Minecraft 1.20.1…", "Downloading Minecraft 1.20.1… (100%)",
        "Downloading libraries…",     "Downloading assets…",           "Downloading assets (100%)",
        "Downloading modpack files…",
    };
    // Required, the kept optional one, the packs, the config, the player's
    // file and the pin; neither the optional mod left out nor the disabled one.
    std::vector<std::string> files = {"core-lib.jar",   "sodium.jar",
                                      "Mini Map+1.jar", "Faithful.zip",
                                      "BSL.zip",        "core-lib.json",
                                      "options.txt",    "fabric_version_dependant.txt"};
    // Each file gives a plain text and a folded progress text: for i = 1 they are "Downloading
    // file 2/8…" and "Downloading sodium.jar (2/8) (100%)". Adding a served file changes the total
    // in all of them.
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string of = std::to_string(i + 1) + "/" + std::to_string(files.size());
      expected.push_back("Downloading file " + of + "…");
      expected.push_back("Downloading " + files[i] + " (" + of + ") (100%)");
    }
    expected.insert(expected.end(),
                    {"Downloading Fabric loader v0.16.10…", "Checking Java 21…", "Downloading Java 21 (0%)…",
                     "Downloading Java 21… (100%)", "Extracting Java 21…", "Launching Minecraft…"});
    EXPECT_EQ(statuses, expected);
    // Every status comes before the answer, which comes before the game's lines.
    long last_status = -1;
    for (std::size_t i = 0; i < first.lines.size(); ++i)
      if (first.lines[i].is_object() && first.lines[i].value("event", "") == "launch-status")
        last_status = static_cast<long>(i);
    EXPECT_LT(last_status, answer_at);
    // Without any game-log line first_event answers -1, and the comparison fails as it should.
    EXPECT_LT(answer_at, first.first_event("game-log"));
  }

  {
    SCOPED_TRACE("files installed");
    const fs::path r = root();
    EXPECT_EQ(file_bytes(r / "versions/1.20.1.jar"), game_jar_);
    for (const char* f : {"versions/1.20.1.json", "versions/fabric-1.20.1-0.16.10.json", "assets/indexes/17.json",
                          "libraries/com/mojang/logging/1.1.1/logging-1.1.1.jar",
                          "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                          "libraries/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar",
                          "natives/windows/x64/lwjgl_zstd.dll", "natives/windows/x64/lwjgl_tinyfd.dll",
                          "instance/mods/core-lib.jar", "instance/mods/sodium.jar", "instance/mods/Mini Map+1.jar",
                          "instance/resourcepacks/Faithful.zip", "instance/config/core-lib.json"})
      EXPECT_TRUE(fs::is_regular_file(r / f)) << f;
    // Windows libraries only; optional mods not kept and disabled mods never land.
    for (const char* f : {"libraries/ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar",
                          "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-macos.jar", "natives/META-INF",
                          "instance/mods/iris.jar", "instance/mods/old-mod.jar", "java-21.zip"})
      EXPECT_FALSE(fs::exists(r / f)) << f;
    // Objects lie in subfolders, so the walk is recursive and counts regular files only, not the
    // folders.
    std::size_t objects = 0;
    for (const auto& e : fs::recursive_directory_iterator(r / "assets/objects"))
      if (e.is_regular_file()) ++objects;
    EXPECT_EQ(objects, 300u);
    struct stat st {};
    ASSERT_EQ(stat((r / "java-21/bin/javaw.exe").c_str(), &st), 0);
    // The owner's execute bit has to be set by the time the file is unpacked, since a program
    // without it cannot be started.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Trimmed, so a line end after the time would not matter. This stored text is what lets the
    // second launch see that nothing has changed.
    EXPECT_EQ(trim(file_bytes(r / ("modpack_timestamp_" + kPack + ".txt"))), kUpdatedAt);
  }

  const fs::path instance = root() / "instance";
  GameReport game = read_game_log(instance / "logs/latest.log");
  {
    SCOPED_TRACE("the game's command line");
    EXPECT_EQ(fs::path(game.cwd), instance);
    // ramMax 512 turns into -Xmx512M and ramMin 256 into -Xms256M; the player's own arguments
    // follow them.
    std::vector<std::string> expected_jvm = {"-Djava.library.path=" + (root() / "natives").string(), "-Xmx512M",
                                             "-Xms256M", "-Dtiny.a=1", "-Dtiny.b=2"};
    EXPECT_EQ(game.jvm, expected_jvm);
    const fs::path lib = root() / "libraries";
    // The order counts as well as the content: the Fabric entries lead and the client jar closes
    // the list. The jar of native libraries is not on it, as its files are unpacked into natives.
    std::vector<std::string> expected_cp = {
        (lib / "net/fabricmc/sponge-mixin/0.15.4+mixin.0.8.7/sponge-mixin-0.15.4+mixin.0.8.7.jar").string(),
        (lib / "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar").string(),
        (lib / "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar").string(),
        (lib / "org/ow2/asm/asm/9.6/asm-9.6.jar").string(),
        (lib / "com/mojang/logging/1.1.1/logging-1.1.1.jar").string(),
        (lib / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar").string(),
        (lib / "com/example/x86only/1.0/x86only-1.0.jar").string(),
        (root() / "versions/1.20.1.jar").string(),
    };
    EXPECT_EQ(game.class_path, expected_cp);
    // --width and --height are here because fullscreen is false, and --quickPlayMultiplayer
    // because autoConnect is true. An offline account shows as access token 0 and user type
    // legacy.
    std::vector<std::string> expected_args = {"--username",
                                              "Steve",
                                              "--version",
                                              "1.20.1",
                                              "--gameDir",
                                              instance.string(),
                                              "--assetsDir",
                                              (root() / "assets").string(),
                                              "--assetIndex",
                                              "17",
                                              "--uuid",
                                              uuid,
                                              "--accessToken",
                                              "0",
                                              "--userType",
                                              "legacy",
                                              "--versionType",
                                              "release",
                                              "--width",
                                              "1280",
                                              "--height",
                                              "720",
                                              "--quickPlayMultiplayer",
                                              std::string(build::kGameServerHost) + ":25565"};
    EXPECT_EQ(game.args, expected_args);
  }

  {
    SCOPED_TRACE("game log and exit");
    // Each line of the log exactly once, whole, in order: the line written
    // in two halves included, the blank one and the line ends left out.
    EXPECT_EQ(first.payloads("game-log"), game.log_lines);
    // The equality above would also hold if the game had never written the split line, so its
    // presence is checked on its own.
    EXPECT_NE(std::find(game.log_lines.begin(), game.log_lines.end(),
                        "[Render thread/INFO]: Loading half and the other half"),
              game.log_lines.end());
    EXPECT_EQ(first.count("game-exited"), 1u);
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(first.lines.empty());
    EXPECT_EQ(first.lines.back(), (json{{"event", "game-exited"}, {"payload", nullptr}}));
  }

  {
    SCOPED_TRACE("play state");
    // `during` is still null when no answer line ever reached the callback.
    ASSERT_TRUE(during.is_object()) << during.dump();
    EXPECT_EQ(during["is_running"], true) << during.dump();
    // The type is checked first, because get on a value of another type would throw or convert it.
    ASSERT_TRUE(during["total_seconds"].is_number_unsigned()) << during.dump();
    EXPECT_GE(during["total_seconds"].get<std::uint64_t>(), 1u);
    json after = play_state();
    EXPECT_EQ(after["is_running"], false) << after.dump();
    // The total last read during play must still stand after the exit: the end of the game neither
    // loses counted seconds nor adds any.
    EXPECT_EQ(after["total_seconds"], during["total_seconds"]) << after.dump();
    EXPECT_FALSE(fs::exists(root() / "run_state.json"));
  }

  // Second launch: everything is on disk; only the description is asked for.
  // The real game moves its old log aside as it starts; removing it here
  // keeps the follower's first pass from racing the JVM's start-up.
  fs::remove(instance / "logs/latest.log");
  // Drops the first launch's requests, so the log checked below belongs to the second launch
  // alone.
  world_->reset();
  serve_game();
  // Both switches are the reverse of the first launch, which covers the other branch of the window
  // and quick play arguments without another install.
  auto second = run_invoke("launch_minecraft", launch_args(api, false, true), {"--wait-event", "game-exited"});
  ASSERT_FALSE(second.timed_out);
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_GE(second.index_of("ok"), 0) << json(second.lines).dump();
  EXPECT_EQ(second.lines[static_cast<std::size_t>(second.index_of("ok"))]["ok"], "Minecraft launched!");
  EXPECT_EQ(second.payloads("launch-status"),
            (std::vector<std::string>{"Checking for updates…", "Checking Java 21…", "Launching Minecraft…"}));
  json log = world_->log();
  // One request in all: the served time equals the stored one and the files are in place, so no
  // download may follow.
  ASSERT_EQ(log.size(), 1u) << log.dump();
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["path"], "/server/api/modpack/info");
  // The log keeps the values of a query key as a list, hence the braces round the single id.
  EXPECT_EQ(log[0]["query"], (json{{"id", {kPack}}})) << log[0].dump();

  GameReport again = read_game_log(instance / "logs/latest.log");
  ASSERT_GE(again.args.size(), 2u);
  // Full screen instead of a size, and no quick play without autoConnect.
  EXPECT_EQ(std::vector<std::string>(again.args.end() - 3, again.args.end()),
            (std::vector<std::string>{"--versionType", "release", "--fullscreen"}));
  // The new log only: nothing of the first game's log is sent again.
  EXPECT_EQ(second.payloads("game-log"), again.log_lines);
  // Waiting for this event also made sure that the game's log was complete before it was read.
  EXPECT_EQ(second.count("game-exited"), 1u);
}

TEST_F(LaunchEndToEnd, UnusableModpackDescriptionsEndTheLaunchBeforeAnyInstall) {
  ASSERT_GE(run_invoke("add_offline_account", {{"name", "Steve"}}).index_of("ok"), 0);
  // A description that is complete by itself, so the case using it can fail only for its missing
  // mods list.
  const json complete = {
      {"id", kPack}, {"name", "Main"}, {"updatedAt", kUpdatedAt}, {"mcVersion", "1.20.1"}, {"loader", "fabric"}};
  const std::string undecodable = "Failed to parse modpack info: error decoding response body";
  // The status message quotes the full address, query included, so it is built from the world's
  // own URL.
  const std::string refused = "HTTP 404 Not Found for " + world_->url("/server/api/modpack/info?id=" + kPack);
  // Bodies are raw text where a JSON object could not express them, such as an error page or a key
  // given twice.
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string error;
  } cases[] = {
      {"modpack null", 200, R"({"modpack":null,"mods":[]})", "No modpack configured on server."},
      {"modpack absent", 200, R"({"mods":[]})", "No modpack configured on server."},
      {"no mods list", 200, json{{"modpack", complete}}.dump(), undecodable},
      // A refusal is named by its status, even when its body would read.
      {"status 404 with a body that reads", 404, R"({"mods":[]})", refused},
      {"error page", 404, "<html>Not Found</html>", refused},
      {"mods given twice", 200, R"({"modpack":null,"mods":[],"mods":[]})", undecodable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world_->reset();
    // Set after the reset and for this one path, so the launch gets the case's status and body in
    // place of the usual description.
    world_->script({{"method", "GET"}, {"path", "/server/api/modpack/info"}, {"status", c.status}, {"body", c.body}});
    // A new folder for each case, so nothing installed earlier can hide a wrong install or cause
    // one.
    test::TempDir custom;
    json args = launch_args(world_->url("/server"), false, false);
    args["launcherSettings"]["gameDirectory"] = custom.path().string();
    auto run = run_invoke("launch_minecraft", args);
    ASSERT_GE(run.index_of("error"), 0) << json(run.lines).dump();
    EXPECT_EQ(run.lines[static_cast<std::size_t>(run.index_of("error"))]["error"], c.error);
    // Exactly one status: the launch had begun to check for updates but went no further.
    EXPECT_EQ(run.payloads("launch-status"), std::vector<std::string>{"Checking for updates…"});
    EXPECT_EQ(world_->log().size(), 1u) << "only the description is asked for";
    // is_empty throws for a missing path, so this also demands that the launch had already made
    // the versions folder, with nothing in it.
    EXPECT_TRUE(fs::is_empty(custom / "versions"));
  }

  // No server at all.
  test::TempDir custom;
  // Port 1 on this machine, where no server is expected, so the connection itself fails and no
  // HTTP status exists.
  json args = launch_args("http://127.0.0.1:1", false, false);
  args["launcherSettings"]["gameDirectory"] = custom.path().string();
  auto run = run_invoke("launch_minecraft", args);
  ASSERT_GE(run.index_of("error"), 0) << json(run.lines).dump();
  const std::string error = run.lines[static_cast<std::size_t>(run.index_of("error"))]["error"];
  // Only the start is compared, since the rest is the reason given by the network layer.
  EXPECT_EQ(error.rfind("Failed to reach server: ", 0), 0u) << error;
}

// A folder where the launch reads a file is the reader's failure naming the
// path, never an empty or absent file.
TEST_F(LaunchEndToEnd, AFolderWhereTheLaunchReadsAFileEndsItWithTheReadFailure) {
  world_->reset();
  ASSERT_GE(run_invoke("add_offline_account", {{"name", "Steve"}}).index_of("ok"), 0);
  // Each case breaks one read at a different stage of the launch, and its prefix tells which
  // reader reported it.
  struct Case {
    const char* folder;              // made where the launch reads this file
    std::vector<const char*> files;  // made beside it, so the launch gets that far
    const char* error_prefix;
  } cases[] = {
      {"instance/fabric_version_dependant.txt", {}, "Read fabric version file: "},
      {"assets/indexes/17.json", {}, "Read asset index: "},
      {"versions/1.20.1.json", {"versions/1.20.1.jar"}, "Read version JSON: "},
      {"versions/fabric-1.20.1-0.16.10.json", {}, "Read fabric JSON: "},
      {"libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar", {}, "Open native jar: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    world_->reset();
    test::TempDir custom;
    // Makes a folder with the very name of the file, along with the parents above it.
    fs::create_directories(custom / c.folder);
    for (const char* f : c.files) {
      fs::create_directories((custom / f).parent_path());
      std::ofstream(custom / f) << "x";
    }
    // The modpack counts as in step, so its own pin entry is not fetched over the folder.
    std::ofstream(custom / ("modpack_timestamp_" + kPack + ".txt")) << kUpdatedAt;
    json args = launch_args(world_->url("/server"), false, false);
    args["launcherSettings"]["gameDirectory"] = custom.path().string();
    auto run = run_invoke("launch_minecraft", args);
    // Records the failure and goes on, so the remaining cases still run; an ASSERT here would end
    // the whole test.
    if (run.index_of("error") < 0) {
      ADD_FAILURE() << "no failure: " << json(run.payloads("launch-status")).dump();
      continue;
    }
    const std::string error = run.lines[static_cast<std::size_t>(run.index_of("error"))]["error"];
    // The message has three parts, checked one by one: the step that failed, the full path, and
    // the system's own reason for reading a folder as a file.
    EXPECT_EQ(error.rfind(c.error_prefix, 0), 0u) << error;
    EXPECT_NE(error.find((custom / c.folder).string()), std::string::npos) << error;
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  }
}

TEST_F(LaunchEndToEnd, AFileWhereADataFolderGoesEndsTheLaunchBeforeAnyStatus) {
  world_->reset();
  // The same name as the launch above, whichever runs first.
  ASSERT_GE(run_invoke("add_offline_account", {{"name", "Steve"}}).index_of("ok"), 0);
  test::TempDir custom;
  // Takes the name the launch needs for its instance folder, so creating that folder must fail.
  std::ofstream(custom / "instance") << "a file, not a folder";
  json args = launch_args(world_->url("/server"), false, false);
  args["launcherSettings"]["gameDirectory"] = custom.path().string();

  auto run = run_invoke("launch_minecraft", args);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_GE(run.index_of("error"), 0) << json(run.lines).dump();
  const std::string error = run.lines[static_cast<std::size_t>(run.index_of("error"))]["error"];
  const std::string prefix = "Failed to create dir " + (custom / "instance").string() + ": ";
  EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
  // The error number is left open, but the message has to end with it.
  EXPECT_TRUE(std::regex_search(error, std::regex(R"(\(os error \d+\)$)"))) << error;
  // No status here, while a bad description gives one: the folders are made before the first
  // status is sent and before the server is asked.
  EXPECT_EQ(run.count("launch-status"), 0u);
  EXPECT_TRUE(world_->log().empty());
}

}  // namespace
}  // namespace vt
