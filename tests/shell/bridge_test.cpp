/*
 * Drives the bridge between page and launcher: a message is parsed, checked against the grants,
 * handed to a command or plugin handler, and answered by a callback that may come from another
 * thread. The fixtures build a real dispatcher, and their call helper turns that callback into a
 * plain return value. The plugin tests then run file operations on real folders and look at the
 * disk afterwards, not just at the reply. The remaining tests cover the reply script, the JSON
 * store, and building the context on a thread of its own.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/events.h"
#include "base/runtime.h"
#include "shell/acl.h"
#include "shell/bridge.h"
#include "shell/plugins/register.h"
#include "shell/run.h"
#include "shell/store.h"
#include "support/temp_dir.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

// A function static lives until the process ends, so the grants given to each test's dispatcher
// outlive it.
const AppContext& context() {
  static AppContext ctx = std::move(build_app_context({}, {}).value());
  return ctx;
}

// Collects the one reply of a dispatched message, from any thread.
class Answer {
 public:
  // The callback captures this object, so the Answer must still exist when the reply arrives. The
  // result is stored under the lock because the reply may run on another thread.
  Reply reply() {
    return [this](Result<json> r) {
      std::lock_guard lock(mu_);
      result_.emplace(std::move(r));
      cv_.notify_all();
    };
  }
  // Waits for the reply and returns a copy, so it can be called again. The predicate covers a
  // reply that came before the wait began as well as spurious wake-ups. After ten seconds without
  // one it returns an error, so a lost reply fails the test and does not hang it.
  Result<json> get() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return result_.has_value(); });
    if (!result_) return err("no reply");
    return *result_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  // Empty until the reply arrives; guarded by mu_.
  std::optional<Result<json>> result_;
};

// Gives each test a fresh dispatcher over the built-in grants, with no window or page involved:
// the page context is a label and an origin passed in by hand.
class DispatcherTest : public ::testing::Test {
 protected:
  // Sends one invoke message and blocks until its reply. The id can be the same for each call
  // because the Answer is local and takes that one reply.
  Result<json> call(const std::string& cmd, json args = json::object(), PageContext page = main_page()) {
    BridgeMessage m;
    m.kind = "invoke";
    m.id = 1;
    m.cmd = cmd;
    m.args = std::move(args);
    Answer answer;
    dispatcher.dispatch(page, m, answer.reply());
    return answer.get();
  }
  static PageContext main_page() { return {"main", kOwnOrigin}; }
  static constexpr const char* kOwnOrigin = "vantorine://localhost";

  // The order of these members matters: App is built from the sink and the runtime, and the
  // dispatcher from App. Destruction runs the other way, so the dispatcher goes before what it was
  // built on.
  RecordingEventSink events;
  Runtime runtime{2};
  App app{events, runtime};
  Dispatcher dispatcher{app, context().grants};
};

// A name without "plugin:" goes to the command table and needs no entry in the grant list. A
// missing argument comes back as an error reply that names the argument and the command.
TEST_F(DispatcherTest, LauncherCommandsReachTheCommandTableWithoutAGrant) {
  auto r = call("greet", {{"name", "Ana"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "Hello, Ana! You've been greeted from C++!");
  auto bad = call("greet", json::object());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid args `name` for command `greet`: command greet missing required key name");
}

// Tells three outcomes apart: an operation without a grant gets the ACL text, a granted one
// without a handler gets "not found", and the rest reaches its handler. The origin matters for
// launcher commands too: "greet" needs no grant, yet an outside page is refused.
TEST_F(DispatcherTest, RefusalsAndUnknownNames) {
  // Handlers are registered without "plugin:", while the page sends the name with it.
  dispatcher.add("window|minimize", [](const PageContext&, const json&, Reply r) { r(json("minimised")); });
  struct Case {
    std::string cmd;
    PageContext page;
    std::string result;  // "ok:..." or the error text
  } cases[] = {
      {"plugin:window|minimize", main_page(), "ok:minimised"},
      {"plugin:window|minimize", {"ms-login", kOwnOrigin}, "Command plugin:window|minimize not allowed by ACL"},
      {"plugin:process|restart", main_page(), "Command plugin:process|restart not allowed by ACL"},
      {"plugin:store|set", main_page(), "Command plugin:store|set not allowed by ACL"},
      {"plugin:menu|new", main_page(), "Command plugin:menu|new not found"},  // granted, not offered
      {"no_such_command", main_page(), "Command no_such_command not found"},
      // An outside page in the main window reaches neither area.
      {"plugin:window|minimize",
       {"main", "https://evil.example"},
       "Command plugin:window|minimize not allowed by ACL"},
      {"greet", {"main", "https://evil.example"}, "Command greet not allowed by ACL"},
  };
  for (const auto& c : cases) {
    // Each case carries the "name" argument that "greet" requires, so its refusal can't be
    // mistaken for a missing argument.
    auto r = call(c.cmd, {{"name", "x"}}, c.page);
    EXPECT_EQ(r.ok() ? "ok:" + r->get<std::string>() : r.error(), c.result) << c.cmd << " from " << c.page.label;
  }
}

TEST_F(DispatcherTest, ListenersAreKeptPerWindowUntilUnlistened) {
  // One Answer for each message: a used one still holds its old result, and get() would return
  // that at once.
  Answer a1, a2, a3;
  // The fields are filled by position. The 7 is the message's own id, which the reply hands back
  // as the listener's id; the last field names a listener to drop and is put to use by the
  // unlisten message below.
  BridgeMessage listen{"listen", 7, "", "", json::object(), "launch-status", 0};
  dispatcher.dispatch(main_page(), listen, a1.reply());
  EXPECT_EQ(*a1.get(), 7);
  EXPECT_TRUE(dispatcher.listens("main", "launch-status"));
  EXPECT_FALSE(dispatcher.listens("main", "game-log"));
  EXPECT_FALSE(dispatcher.listens("other", "launch-status"));

  BridgeMessage refused = listen;
  dispatcher.dispatch({"ms-login", kOwnOrigin}, refused, a2.reply());
  // A listen message carries no command name, yet it is checked and refused as the operation
  // event|listen.
  EXPECT_EQ(a2.get().error(), "Command plugin:event|listen not allowed by ACL");

  // 8 is this message's own id and 7 the listener it ends.
  BridgeMessage unlisten{"unlisten", 8, "", "", json::object(), "launch-status", 7};
  dispatcher.dispatch(main_page(), unlisten, a3.reply());
  EXPECT_TRUE(a3.get().ok());
  EXPECT_FALSE(dispatcher.listens("main", "launch-status"));
}

TEST(BridgeMessages, ParseTheWireFormat) {
  auto m = parse_bridge_message(R"({"kind":"invoke","id":3,"key":"k","cmd":"get_accounts","args":{"a":1}})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->cmd, "get_accounts");
  EXPECT_EQ(m->args, json({{"a", 1}}));
  EXPECT_EQ(m->key, "k");
  // In turn: no JSON at all, JSON that isn't an object, an unknown kind, and an invoke without an
  // id.
  for (const char* bad : {"not json", "[]", R"({"kind":"run","id":1})", R"({"kind":"invoke"})"})
    EXPECT_FALSE(parse_bridge_message(bad).ok()) << bad;
}

TEST(BridgeMessages, ValuesReachThePageAsParsedJsonOnly) {
  // The text tries to close the string and the call, and adds a line separator and a closing
  // script tag. Any of these would do harm if the value were pasted into the script as it stands.
  json tricky = {{"text", "\");alert(1);//\u2028</script>"}, {"n", 1}};
  std::string script = reply_script(4, true, tricky);
  // Plain ASCII, one JSON.parse of one string literal.
  for (unsigned char c : script) EXPECT_LT(c, 0x80);
  std::string prefix = "window.__VANTORINE__&&window.__VANTORINE__.__reply(4,true,JSON.parse(";
  ASSERT_EQ(script.rfind(prefix, 0), 0u);
  // The 2 is for the closing brackets of JSON.parse and of __reply, which leaves just the string
  // literal.
  std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
  // Two parses undo two layers: the first reads the string literal, the second the JSON text
  // inside it, and the result must equal the value sent.
  auto inner = parse_json(literal);
  ASSERT_TRUE(inner.ok());
  EXPECT_EQ(parse_json(inner->get<std::string>()).value(), tricky);
}

// No screen uses the file system: with the built-in grants a script in the
// page reaches neither the home folder nor the application's own folder.
TEST_F(DispatcherTest, TheBuiltInFileGrantReachesNoFolder) {
  test::TempDir temp;
  fs::path home = temp.path() / "home", app_dir = home / ".local" / "share" / "net.hollowfen.vantorine";
  // Both variables must be set before scope_roots reads them below; otherwise the roots would be
  // worked out from the real home folder.
  test::ScopedEnv home_env("HOME", home.string());
  test::ScopedEnv data_env("XDG_DATA_HOME", (home / ".local" / "share").string());
  fs::create_directories(app_dir);
  std::ofstream(home / ".bashrc") << "# mine";
  std::ofstream(app_dir / "notes.txt") << "notes";
  // The roots come from the built-in grants and not from a list made for the test, so adding a
  // folder to those grants makes this test fail.
  register_fs_plugin(dispatcher, {scope_roots(context().grants, context().config.identifier), {}});
  const std::string bashrc = (home / ".bashrc").string(), notes = (app_dir / "notes.txt").string();
  struct Case {
    std::string cmd;
    json args;
  } cases[] = {
      {"exists", {{"path", bashrc}}},
      {"read_file", {{"path", bashrc}}},
      {"read_text_file", {{"path", notes}}},
      {"write_file", {{"path", bashrc}, {"data", {35}}}},
      {"write_text_file", {{"path", (home / ".config" / "autostart" / "x.desktop").string()}, {"data", "x"}}},
      {"mkdir", {{"path", (home / ".config").string()}, {"recursive", true}}},
      {"read_dir", {{"path", home.string()}}},
      {"remove", {{"path", notes}}},
      {"stat", {{"path", bashrc}}},
      {"lstat", {{"path", bashrc}}},
      {"truncate", {{"path", bashrc}}},
      {"rename", {{"fromPath", notes}, {"toPath", (app_dir / "moved.txt").string()}}},
      {"copy_file", {{"fromPath", notes}, {"toPath", (home / "copy.txt").string()}}},
  };
  for (const auto& c : cases) {
    auto r = call("plugin:fs|" + c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd;
    // The prefix proves that the path check refused the call, and not the grant list, a missing
    // argument or a failed file operation.
    EXPECT_EQ(r.error().rfind("forbidden path: ", 0), 0u) << c.cmd << ": " << r.error();
  }
  std::ostringstream bash, kept;
  bash << std::ifstream(home / ".bashrc").rdbuf();
  kept << std::ifstream(app_dir / "notes.txt").rdbuf();
  EXPECT_EQ(bash.str(), "# mine");
  EXPECT_EQ(kept.str(), "notes");
  // A refusal must come before any change on disk: neither the write below .config nor the mkdir
  // may have left a folder behind.
  EXPECT_FALSE(fs::exists(home / ".config"));
  EXPECT_FALSE(fs::exists(home / "copy.txt"));
}

// Adds the file and store plugins to the dispatcher, with one open folder, home, and one refused
// folder inside it.
class PluginTest : public DispatcherTest {
 protected:
  // "homeb" starts with the same letters as "home" and lies outside the scope, so a check by text
  // prefix would let it through. Handlers are registered here for each test because each has its
  // own dispatcher.
  void SetUp() override {
    base = fs::temp_directory_path() / ("vt-plugins-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "home");
    fs::create_directories(base / "homeb");
    register_fs_plugin(dispatcher, {{base / "home"}, {secrets()}});
    register_store_plugin(dispatcher, base / "store");
  }
  void TearDown() override { fs::remove_all(base); }
  // The launcher's own folder, inside the home folder as it is on a player's machine.
  fs::path secrets() const { return base / "home" / "roaming" / "net.hollowfen.vantorine" / ".vantorine"; }
  std::string in_home(const std::string& name) const { return (base / "home" / name).string(); }
  // A file that is missing or can't be opened reads as an empty string, so comparing with known
  // contents also proves that the file is there.
  static std::string text_of(const fs::path& p) {
    std::ostringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  }
  // symlink_status looks at the link itself, so a link whose target is gone still counts and a
  // missing name gives false.
  static bool is_link(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }
  fs::path base;
};

TEST_F(PluginTest, FileSystemWorksInsideItsFoldersOnly) {
  std::string inside = (base / "home" / "notes.txt").string();
  ASSERT_TRUE(call("plugin:fs|write_text_file", {{"path", inside}, {"data", "hola"}}).ok());
  EXPECT_EQ(*call("plugin:fs|read_text_file", {{"path", inside}}), "hola");
  EXPECT_EQ(*call("plugin:fs|exists", {{"path", inside}}), true);

  // The file is created first, so the refusal can't be the result of a missing file.
  std::string sibling = (base / "homeb" / "x.txt").string();
  std::ofstream(sibling) << "x";
  auto refused = call("plugin:fs|read_text_file", {{"path", sibling}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "forbidden path: " + sibling);
  EXPECT_FALSE(call("plugin:fs|read_text_file", {{"path", "/etc/hostname"}}).ok());
  // A rename may not carry a file out of the folder either.
  EXPECT_FALSE(call("plugin:fs|rename", {{"fromPath", inside}, {"toPath", sibling}}).ok());
  EXPECT_TRUE(fs::exists(inside));
  auto missing = call("plugin:fs|read_text_file", json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "invalid args `path` for command `plugin:fs|read_text_file`: command plugin:fs|read_text_file missing "
            "required key path");
}

// Removing, renaming and replacing work on the name in the folder, so the target of a link keeps
// its contents. Reading follows the link and is refused when that leads out. Each case starts from
// the same set of files and checks the disk after the call.
TEST_F(PluginTest, OperationsOnAPathActOnTheLinkNotItsTarget) {
  fs::path home = base / "home";
  fs::create_directories(home / "data");
  fs::create_directories(base / "outside");
  struct Case {
    const char* what;
    std::string cmd;
    json args;
    std::string outcome;  // "ok" or the error text
    // Runs after the call and looks at the disk; the lambdas refer to home and base by reference,
    // so they are valid within this test.
    std::function<void()> check;
  } cases[] = {
      {"a link to a folder, removed with its contents",
       "plugin:fs|remove",
       {{"path", in_home("dlink")}, {"recursive", true}},
       "ok",
       [&] {
         EXPECT_FALSE(is_link(home / "dlink"));
         EXPECT_EQ(text_of(home / "data" / "keep.txt"), "keep");
       }},
      {"the same, named with a final separator",
       "plugin:fs|remove",
       {{"path", in_home("dlink") + "/"}, {"recursive", true}},
       "ok",
       [&] {
         EXPECT_FALSE(is_link(home / "dlink"));
         EXPECT_EQ(text_of(home / "data" / "keep.txt"), "keep");
       }},
      {"a link to a file, removed",
       "plugin:fs|remove",
       {{"path", in_home("flink")}},
       "ok",
       [&] {
         EXPECT_FALSE(is_link(home / "flink"));
         EXPECT_EQ(text_of(home / "f.txt"), "file");
       }},
      {"a link renamed",
       "plugin:fs|rename",
       {{"fromPath", in_home("flink")}, {"toPath", in_home("moved")}},
       "ok",
       [&] {
         EXPECT_TRUE(is_link(home / "moved"));
         EXPECT_EQ(text_of(home / "f.txt"), "file");
       }},
      {"a link that leads out, written",
       "plugin:fs|write_text_file",
       {{"path", in_home("outlink")}, {"data", "nuevo"}},
       "ok",
       [&] {
         // The write puts an ordinary file in place of the link. Writing through the link would
         // have changed o.txt outside the folder, which must still hold its old text.
         EXPECT_FALSE(is_link(home / "outlink"));
         EXPECT_EQ(text_of(home / "outlink"), "nuevo");
         EXPECT_EQ(text_of(base / "outside" / "o.txt"), "outside");
       }},
      {"a file copied onto a link that leads out",
       "plugin:fs|copy_file",
       {{"fromPath", in_home("f.txt")}, {"toPath", in_home("outlink")}},
       "ok",
       [&] {
         EXPECT_FALSE(is_link(home / "outlink"));
         EXPECT_EQ(text_of(home / "outlink"), "file");
         EXPECT_EQ(text_of(base / "outside" / "o.txt"), "outside");
       }},
      {"a link that leads out, read",
       "plugin:fs|read_text_file",
       {{"path", in_home("outlink")}},
       "forbidden path: " + in_home("outlink"),
       [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, as creating a link fails when its name is taken.
    // fs::remove takes away the link and not its target, and a name that is absent is no error.
    for (const char* name : {"dlink", "flink", "moved", "outlink"}) fs::remove(home / name);
    // Opening for output empties the file first, so the contents are reset even if the last case
    // changed them.
    std::ofstream(home / "data" / "keep.txt") << "keep";
    std::ofstream(home / "f.txt") << "file";
    std::ofstream(base / "outside" / "o.txt") << "outside";
    fs::create_directory_symlink(home / "data", home / "dlink");
    fs::create_symlink(home / "f.txt", home / "flink");
    fs::create_symlink(base / "outside" / "o.txt", home / "outlink");
    auto r = call(c.cmd, c.args);
    EXPECT_EQ(r.ok() ? "ok" : r.error(), c.outcome);
    c.check();
  }

  // lstat answers the link, stat its target.
  auto link = call("plugin:fs|lstat", {{"path", in_home("flink")}});
  ASSERT_TRUE(link.ok()) << link.error();
  EXPECT_EQ((*link)["isSymlink"], true);
  EXPECT_EQ((*link)["isFile"], false);
  // The size of a link is the length of the path stored in it, here the full path of f.txt given
  // when it was made.
  EXPECT_EQ((*link)["size"], (home / "f.txt").string().size());
  auto target = call("plugin:fs|stat", {{"path", in_home("flink")}});
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ((*target)["isSymlink"], false);
  EXPECT_EQ((*target)["isFile"], true);
  // Four bytes, for the text "file".
  EXPECT_EQ((*target)["size"], 4);
}

// The refused folder lies inside the open one, and the refusal wins however the path is spelled:
// directly, through a link to the file or to its folder, through "..", or in other letter case.
// Operations on a parent folder are refused as well when they would move or delete it along with
// the rest.
TEST_F(PluginTest, TheLauncherFolderIsOutOfReachWhateverThePath) {
  fs::path home = base / "home", dir = secrets();
  fs::create_directories(dir);
  std::ofstream(dir / "accounts.json") << R"({"accounts":[]})";
  std::ofstream(dir / "token.key") << "key";
  // An allowed file, so the copy and rename onto accounts.json can fail because of their
  // destination alone.
  std::ofstream(home / "mine.txt") << "mine";
  fs::create_symlink(dir / "token.key", home / "keylink");
  fs::create_directory_symlink(dir, home / "dirlink");
  // "app" is the folder above the refused one: it can't be moved, yet other files in it stay
  // writable.
  std::string accounts = (dir / "accounts.json").string(), key = (dir / "token.key").string(),
              app = dir.parent_path().string();
  struct Case {
    std::string cmd;
    json args;
  } refused[] = {
      {"plugin:fs|read_text_file", {{"path", accounts}}},
      {"plugin:fs|read_file", {{"path", key}}},
      {"plugin:fs|read_text_file", {{"path", in_home("keylink")}}},
      {"plugin:fs|read_text_file", {{"path", in_home("dirlink") + "/accounts.json"}}},
      {"plugin:fs|read_text_file", {{"path", dir.string() + "/../.vantorine/accounts.json"}}},
      {"plugin:fs|read_text_file", {{"path", app + "/.VANTORINE/Accounts.json"}}},
      {"plugin:fs|exists", {{"path", key}}},
      {"plugin:fs|stat", {{"path", key}}},
      {"plugin:fs|lstat", {{"path", key}}},
      {"plugin:fs|read_dir", {{"path", dir.string()}}},
      {"plugin:fs|read_dir", {{"path", in_home("dirlink")}}},
      {"plugin:fs|write_text_file", {{"path", accounts}, {"data", "{}"}}},
      {"plugin:fs|write_text_file", {{"path", in_home("dirlink") + "/accounts.json"}, {"data", "{}"}}},
      {"plugin:fs|truncate", {{"path", accounts}}},
      {"plugin:fs|mkdir", {{"path", dir.string() + "/sub"}}},
      {"plugin:fs|copy_file", {{"fromPath", key}, {"toPath", in_home("copy")}}},
      {"plugin:fs|copy_file", {{"fromPath", in_home("mine.txt")}, {"toPath", accounts}}},
      {"plugin:fs|rename", {{"fromPath", accounts}, {"toPath", in_home("stolen.json")}}},
      {"plugin:fs|rename", {{"fromPath", in_home("mine.txt")}, {"toPath", accounts}}},
      // Moving or removing a folder that holds it would carry it along.
      {"plugin:fs|rename", {{"fromPath", app}, {"toPath", in_home("app")}}},
      {"plugin:fs|remove", {{"path", key}}},
      {"plugin:fs|remove", {{"path", dir.string()}, {"recursive", true}}},
      {"plugin:fs|remove", {{"path", (home / "roaming").string()}, {"recursive", true}}},
      {"plugin:fs|remove", {{"path", home.string()}, {"recursive", true}}},
  };
  for (const auto& c : refused) {
    auto r = call(c.cmd, c.args);
    // The arguments go into the message because several cases share the same command.
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(r.error().rfind("forbidden path: ", 0), 0u) << c.cmd << " " << c.args.dump() << ": " << r.error();
  }
  // Refused writes, truncations and renames must leave the contents as they were, and the refused
  // copy must not have created its destination.
  EXPECT_EQ(text_of(dir / "accounts.json"), R"({"accounts":[]})");
  EXPECT_EQ(text_of(dir / "token.key"), "key");
  EXPECT_EQ(text_of(home / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(home / "copy"));

  // Links to it are the page's own: they go, the folder stays.
  EXPECT_TRUE(call("plugin:fs|remove", {{"path", in_home("keylink")}}).ok());
  // Renaming a link changes its own name alone, so this is allowed although its target is refused.
  EXPECT_TRUE(call("plugin:fs|rename", {{"fromPath", in_home("dirlink")}, {"toPath", in_home("moved")}}).ok());
  EXPECT_TRUE(is_link(home / "moved"));
  EXPECT_EQ(text_of(dir / "token.key"), "key");
  // The rest of the application's folder is not refused.
  EXPECT_TRUE(call("plugin:fs|write_text_file", {{"path", app + "/notes.txt"}, {"data", "ok"}}).ok());
}

// set and remove change the values in memory; save writes them out and reload goes back to the
// file. The second JsonStores object shares nothing with the first but the folder, so what it
// reads must have come from disk.
TEST(JsonStore, SavesWholeFilesAndReadsThemBack) {
  fs::path dir = fs::temp_directory_path() / ("vt-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    JsonStores stores(dir);
    ASSERT_TRUE(stores.set("prefs.json", "lang", "es").ok());
    ASSERT_TRUE(stores.save("prefs.json").ok());
    // A store name that climbs out of the folder is refused when a value is set, before any save.
    EXPECT_FALSE(stores.set("../escape.json", "a", 1).ok());
  }
  JsonStores again(dir);
  EXPECT_EQ(*again.get("prefs.json", "lang"), "es");
  // A key that isn't there gives a null value and not an error.
  EXPECT_EQ(*again.get("prefs.json", "none"), nullptr);
  EXPECT_TRUE(*again.remove("prefs.json", "lang"));
  ASSERT_TRUE(again.reload("prefs.json").ok());  // drops the unsaved removal
  EXPECT_EQ(*again.get("prefs.json", "lang"), "es");
  std::ofstream(dir / "broken.json") << "{not json";
  // A file that doesn't parse gives an error; treating it as an empty store would let the next
  // save overwrite it.
  EXPECT_FALSE(again.get("broken.json", "a").ok());
  fs::remove_all(dir);
}

// The lambda runs on the thread that builds the context, so pthread_self describes that thread and
// not the test's own. A build that succeeds must also write nothing to the error stream.
TEST(ContextThread, RunsOnAn8MiBStackAndReportsFailures) {
  std::size_t stack = 0;
  std::ostringstream errors;
  auto built = build_context_on_thread(
      [&](std::span<const Asset> a, std::span<const std::string_view> h) -> Result<AppContext> {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        return build_app_context(a, h);
      },
      errors);
  EXPECT_TRUE(built.has_value());
  // At least, not exactly: a reported size above the one asked for is accepted.
  EXPECT_GE(stack, kContextThreadStack);
  EXPECT_EQ(errors.str(), "");

  // A builder can fail by returning an error or by throwing, and both must end in the same message
  // and no value. An exception leaving a thread's function would otherwise end the whole process.
  for (bool throws : {false, true}) {
    std::ostringstream failure;
    auto none = build_context_on_thread(
        [throws](std::span<const Asset>, std::span<const std::string_view>) -> Result<AppContext> {
          if (throws) throw std::runtime_error("bad value");
          return err("bad value");
        },
        failure);
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(failure.str(), "the generated application context panicked during creation: bad value\n");
  }
}

TEST(ContextThread, AFailedContextEndsTheRunWith101BeforeAnyWindow) {
  // No window could open anyway; the failure comes first.
  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv may not survive the unsetenv below.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  std::stringstream captured;
  // run writes its failure to std::cerr, so the stream's buffer is swapped to catch the text. The
  // old buffer has to go back before "captured" is destroyed, or std::cerr would be left pointing
  // at a dead buffer.
  auto* old = std::cerr.rdbuf(captured.rdbuf());
  int code = run(
      [](std::span<const Asset>, std::span<const std::string_view>) -> Result<AppContext> { return err("broken"); });
  std::cerr.rdbuf(old);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  // The code tells a failed context apart from other ways for the run to end, and the text below
  // confirms that the message was printed.
  EXPECT_EQ(code, 101);
  EXPECT_NE(captured.str().find("panicked during creation"), std::string::npos);
}

}  // namespace
}  // namespace vt::shell
