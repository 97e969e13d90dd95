#include "game/modpack/modpack_sync.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/download/download.h"
#include "game/modpack/modpack_plan.h"
#include "support/game_world.h"

namespace vt::test {
namespace {

using Paths = std::vector<std::string>;

// Holds what a launch would have prepared by the time it syncs, so the tests can start at that
// step.
class ModpackSync : public GameWorldTest {
 protected:
  // Stands for one launch: the request and context are new on each call, and what carries over
  // lies on disk. `changed` picks a full sync (true) or a repair (false) directly, whatever the
  // timestamp file says.
  Status sync(const ModpackInfoResponse& info, bool changed, bool allow_user_mods = false,
              std::vector<std::string> optional_on = {"m-minimap"}) {
    LaunchRequest request;
    request.enabled_optional_mods = std::move(optional_on);
    request.mc_settings.allow_user_mods = allow_user_mods;
    request.api_base = api_base();
    LaunchContext ctx(app, request, kWindowsTarget);
    ctx.client = client.get();
    ctx.ceilings = ceilings;
    ctx.dirs = dirs;
    if (info.modpack) ctx.modpack = *info.modpack;
    ctx.mods = info.mods;
    // Selected from `ctx.mods`, not `info.mods`, and after the copy above: the selection is a list
    // of pointers and has to point into the list the context owns.
    ctx.selected = select_modpack_mods(ctx.mods, request.enabled_optional_mods);
    ctx.modpack_changed = changed;
    ctx.timestamp_file = timestamp();
    return sync_modpack_files(ctx);
  }

  // Lies in `root`, not in the instance, so a test that removes the instance folder leaves the
  // timestamp as it was.
  fs::path timestamp() const { return root / "modpack_timestamp_vantorine-main.txt"; }
  fs::path in(const std::string& rel) const { return dirs.instance() / fs::path(rel); }

  // Handed to the context on each sync, so a test that wants a lower limit sets it before calling
  // sync().
  DownloadCeilings ceilings;
};

// The default modpack's selection with the optional minimap switched on.
const Paths kInstalled = {
    "mods/core-lib.jar",   "mods/sodium.jar",      "mods/Mini Map+1.jar", "resourcepacks/Faithful.zip",
    "shaderpacks/BSL.zip", "config/core-lib.json", "options.txt",         "fabric_version_dependant.txt",
};

// The bodies name the route that served them, which shows that core-lib.jar came from the server
// and sodium.jar from its Modrinth address.
TEST_F(ModpackSync, FullSyncFetchesTheWholeSelectionThenWritesTheTimestamp) {
  auto info = description();
  ASSERT_TRUE(sync(info, true).ok());

  for (const auto& rel : kInstalled) EXPECT_TRUE(fs::exists(in(rel))) << rel;
  EXPECT_FALSE(fs::exists(in("mods/iris.jar")));     // optional, not chosen
  EXPECT_FALSE(fs::exists(in("mods/old-mod.jar")));  // disabled
  EXPECT_EQ(file_bytes(in("mods/core-lib.jar")), "server file mods/core-lib.jar\n");
  EXPECT_EQ(file_bytes(in("mods/sodium.jar")), "modrinth file AANobbMI/1.0/sodium.jar\n");
  // The modpack's own time, byte for byte and without a line end; a later launch compares against
  // it.
  EXPECT_EQ(file_bytes(timestamp()), "2026-12-01T10:00:00.000Z");

  const auto texts = statuses();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Downloading modpack files…");
  // Eight is the number of selected entries, the same as in `kInstalled`; the optional and
  // disabled ones left out do not count towards the total.
  for (int i = 1; i <= 8; ++i) {
    const std::string step = "Downloading file " + std::to_string(i) + "/8…";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), step), 1) << step;
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Downloading core-lib.jar (1/8) (100%)"), texts.end());
}

TEST_F(ModpackSync, RepairAfterAFullSyncFetchesNothingAndRestoresADeletedMod) {
  auto info = description();
  ASSERT_TRUE(sync(info, true).ok());

  // Clears the request log, so that what requested() returns next belongs to the repair alone.
  world().reset();
  ASSERT_TRUE(sync(info, false).ok());
  EXPECT_EQ(requested(), Paths{});

  world().reset();
  fs::remove(in("mods/core-lib.jar"));
  ASSERT_TRUE(sync(info, false).ok());
  EXPECT_EQ(requested(), Paths{"/server/api/modpack/files/mods/core-lib.jar"});
  EXPECT_EQ(file_bytes(in("mods/core-lib.jar")), "server file mods/core-lib.jar\n");
  const auto texts = statuses();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Restoring missing file: core-lib.jar"), texts.end());
}

// With own mods allowed nothing of the player's is removed, yet the stale core-lib.jar is replaced
// in both cases. The voicechat.properties file is cleared like other config, since the kept name
// is voicechat-client.properties. The options.txt file is part of the modpack too, but a kept file
// that is present is not fetched over.
TEST_F(ModpackSync, FullSyncClearsManagedFoldersUnlessThePlayerKeepsOwnMods) {
  struct Case {
    bool allow_user_mods;
    bool own_files_stay;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.allow_user_mods ? "own mods allowed" : "own mods not allowed");
    // The second case must not start with files the first one installed.
    fs::remove_all(dirs.instance());
    put_file(in("mods/own.jar"), "mine");
    put_file(in("scripts/a.js"), "mine");
    put_file(in("config/voicechat/voicechat.properties"), "mine");
    put_file(in("mods/core-lib.jar"), "stale");
    put_file(in("options.txt"), "lang:en_us\n");
    put_file(in("saves/world/level.dat"), "mine");
    auto info = description();
    ASSERT_TRUE(sync(info, true, c.allow_user_mods).ok());

    EXPECT_EQ(fs::exists(in("mods/own.jar")), c.own_files_stay);
    EXPECT_EQ(fs::exists(in("scripts/a.js")), c.own_files_stay);
    EXPECT_EQ(fs::exists(in("config/voicechat/voicechat.properties")), c.own_files_stay);
    // Folders that are never cleared, and a kept file present: untouched.
    EXPECT_EQ(file_bytes(in("saves/world/level.dat")), "mine");
    EXPECT_EQ(file_bytes(in("options.txt")), "lang:en_us\n");
    // Everything else of the modpack is fetched anew.
    EXPECT_EQ(file_bytes(in("mods/core-lib.jar")), "server file mods/core-lib.jar\n");
  }
}

// A stray is a file directly in mods or resourcepacks that the current selection does not name.
// Sub-folders, config and shaderpacks are left alone, and with own mods allowed there is no sweep.
TEST_F(ModpackSync, RepairSweepsStraysFromModsAndResourcepacksOnly) {
  struct Case {
    bool allow_user_mods;
    bool strays_stay;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.allow_user_mods ? "own mods allowed" : "own mods not allowed");
    fs::remove_all(dirs.instance());
    auto info = description();
    // Installs the shader mod first, so that iris.jar turns from a wanted file into a stray once
    // the choice changes.
    ASSERT_TRUE(sync(info, true, false, {"m-minimap", "m-shaders"}).ok());
    // Replaces the time the full sync has just written; if the repair wrote the timestamp as well,
    // this text would be gone.
    put_file(timestamp(), "as before");
    put_file(in("mods/own.jar"), "mine");
    put_file(in("resourcepacks/own.zip"), "mine");
    // Differs from a modpack file in case alone and still counts as a stray. The check needs a
    // file system that tells the two names apart.
    put_file(in("mods/Core-lib.jar"), "other case");
    put_file(in("mods/sub/keep.jar"), "in a sub-folder");
    put_file(in("config/own.json"), "mine");
    put_file(in("shaderpacks/own.zip"), "mine");

    // The player switched the optional shader mod off since.
    ASSERT_TRUE(sync(info, false, c.allow_user_mods, {"m-minimap"}).ok());
    EXPECT_EQ(fs::exists(in("mods/iris.jar")), c.strays_stay);
    EXPECT_EQ(fs::exists(in("mods/own.jar")), c.strays_stay);
    EXPECT_EQ(fs::exists(in("resourcepacks/own.zip")), c.strays_stay);
    EXPECT_EQ(fs::exists(in("mods/Core-lib.jar")), c.strays_stay);
    EXPECT_TRUE(fs::exists(in("mods/sub/keep.jar")));
    EXPECT_TRUE(fs::exists(in("config/own.json")));
    EXPECT_TRUE(fs::exists(in("shaderpacks/own.zip")));
    for (const auto& rel : kInstalled) EXPECT_TRUE(fs::exists(in(rel))) << rel;
    EXPECT_EQ(file_bytes(timestamp()), "as before");
  }
}

// An entry without a usable place or address is passed over and the sync still succeeds, so one
// such entry does not keep the others from being installed.
TEST_F(ModpackSync, ServerNamesThatLeaveTheInstanceAreSkipped) {
  auto entry = [](std::string id, std::string filename, std::string target, std::string source = "server") {
    return json{{"id", id},
                {"filename", filename},
                {"downloadUrl", nullptr},
                {"filePath", nullptr},
                {"targetPath", target},
                {"source", source},
                {"enabled", true},
                {"optional", false}};
  };
  world().set_state({{"modpack_mods", json::array({
                                          entry("a", "a.jar", "../outside.jar"),
                                          entry("b", "b.jar", "C:\\temp"),
                                          entry("c", "..\\evil.jar", "mods"),
                                          entry("d", "d.jar", "/mods"),
                                          entry("e", "e.jar", "mods", "modrinth"),  // no downloadUrl
                                          entry("f", "fine.jar", "mods"),
                                      })}});
  auto info = description();
  // Shows that reading the description dropped nothing, so the skipping below is the work of the
  // sync.
  ASSERT_EQ(info.mods.size(), 6u);
  ASSERT_TRUE(sync(info, true).ok());

  // With no filePath the address is made from the filename alone; the target folder "mods" does
  // not appear in it.
  EXPECT_EQ(requested(), Paths{"/server/api/modpack/files/fine.jar"});
  EXPECT_TRUE(fs::exists(in("mods/fine.jar")));
  EXPECT_FALSE(fs::exists(root / "outside.jar"));
  EXPECT_FALSE(fs::exists(root / "evil.jar"));
  const auto texts = statuses();
  // Skipped entries stay in the total: it says 6 although one file is fetched.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Downloading file 5/6…"), texts.end());
}

// An entry that names no file, or a server path outside the file route, is
// refused before the sync removes or fetches anything: an empty name once
// made the mods folder itself the target and saved the answer as a file
// named "mods".
TEST_F(ModpackSync, AnEntryThatNamesNoFileIsRefusedBeforeAnythingHappens) {
  struct Case {
    const char* what;
    std::string filename;
    std::optional<std::string> file_path;
    std::string error;
  };
  // Unlike the climbing filename in the test above, which is skipped, these entries end the sync
  // with an error. A filePath is checked with both kinds of slash, because backslashes turn into
  // slashes on the way to an address and "..\admin" would climb just as well.
  const Case cases[] = {
      {"empty filename", "", std::nullopt, "Modpack entry \"bad\" has an empty filename"},
      // Appended to the folder, these once landed in mods/etc and mods/srv.
      {"filename from the root", "/etc/x.jar", std::nullopt,
       "Modpack entry \"bad\" has an unsafe filename: \"/etc/x.jar\""},
      {"filename from a share", "\\\\srv\\s\\x.jar", std::nullopt,
       "Modpack entry \"bad\" has an unsafe filename: \"\\\\srv\\s\\x.jar\""},
      {"filename on a drive", "C:x.jar", std::nullopt, "Modpack entry \"bad\" has an unsafe filename: \"C:x.jar\""},
      {"filePath climbing with /", "x.jar", "mods/../../admin/export",
       "Modpack entry \"bad\" has an unsafe filePath: \"mods/../../admin/export\""},
      {"filePath climbing with \\", "x.jar", "..\\admin",
       "Modpack entry \"bad\" has an unsafe filePath: \"..\\admin\""},
  };
  // The folder's own address answers, as the server that broke launches did.
  world().set_state({{"modpack_files", {{"", "a listing"}}}});
  for (const auto& c : cases) {
    // Both ways have an early step that removes files, the clearing and the sweep, and the check
    // has to come before either.
    for (bool changed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (changed ? ", full sync" : ", repair"));
      fs::remove_all(dirs.instance());
      // Not the server's content, so a fetch that replaced the file would show.
      put_file(in("mods/core-lib.jar"), "kept");
      put_file(in("mods/own.jar"), "a stray a repair would sweep");
      put_file(in("config/own.json"), "a file a full sync would clear");
      auto info = description();
      ModInfo bad;
      bad.id = "bad";
      bad.filename = c.filename;
      bad.file_path = c.file_path;
      bad.target_path = "mods";
      bad.source = "server";
      bad.enabled = true;
      // The bad entry comes last, behind good ones. A check made entry by entry during the
      // download would have fetched those first and left requests in the log.
      info.mods.push_back(bad);
      world().reset();
      world().set_state({{"modpack_files", {{"", "a listing"}}}});

      auto r = sync(info, changed);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
      EXPECT_EQ(requested(), Paths{});
      EXPECT_TRUE(fs::is_directory(in("mods")));
      EXPECT_EQ(file_bytes(in("mods/core-lib.jar")), "kept");
      EXPECT_TRUE(fs::exists(in("mods/own.jar")));
      EXPECT_TRUE(fs::exists(in("config/own.json")));
      // The temporary file a download would use if the mods folder itself were the target.
      EXPECT_FALSE(fs::exists(in("mods.tmp")));
      EXPECT_FALSE(fs::exists(timestamp()));
    }
  }
}

// The timestamp is written after the last file, so a sync that breaks off leaves the old value and
// the modpack still counts as changed. Files fetched before the failure stay where they are.
TEST_F(ModpackSync, AFailedFullSyncLeavesTheTimestampSoTheNextLaunchSyncsAgain) {
  put_file(timestamp(), "2026-01-01");
  // One failing answer is enough to end the sync: with a retry the second request would have been
  // served and the sync would have succeeded. It also lets the later sync through without
  // resetting the world.
  world().script({{"path", "/server/api/modpack/files/mods/Mini%20Map%2B1.jar"}, {"status", 500}, {"times", 1}});
  auto info = description();
  auto failed = sync(info, true);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(),
            "HTTP 500 Internal Server Error for " + api_base() + "/api/modpack/files/mods/Mini%20Map%2B1.jar");
  EXPECT_EQ(file_bytes(timestamp()), "2026-01-01");
  EXPECT_TRUE(fs::exists(in("mods/sodium.jar")));              // before the failure
  EXPECT_FALSE(fs::exists(in("resourcepacks/Faithful.zip")));  // after it

  ASSERT_TRUE(sync(info, true).ok());
  EXPECT_EQ(file_bytes(timestamp()), "2026-12-01T10:00:00.000Z");
  for (const auto& rel : kInstalled) EXPECT_TRUE(fs::exists(in(rel))) << rel;
}

// A file stops at the size its description gives, or without one (size 0)
// at the ceiling of its kind; a length above the size is refused at the
// head, and a body that ends cleanly short of the size is no file either.
// Nothing of it is kept, in a full sync as in a repair.
TEST_F(ModpackSync, AFileStopsAtItsDescribedSizeOrItsCeilingAndLeavesNothing) {
  // Low enough that an endless body reaches it quickly.
  ceilings.file = 40000;
  // Two GiB, or 2147483648; the shift is done in 64 bits because the result does not fit a 32-bit
  // int.
  const std::string big_length = std::to_string(std::uint64_t{2} << 30);
  const fs::path dest = in("mods/big.jar");
  struct Case {
    const char* what;
    json size;
    json answer;
    std::string error;  // its start
  };
  // The size given is the limit when there is one, and the string "12" is not one, so the ceiling
  // applies. "Announced" in an error means the length header was enough to refuse; "received"
  // means that the body was read. A body of 29 bytes for a size of 30 fails although the transfer
  // itself ended well.
  const Case cases[] = {
      {"size 0, endless", 0, {{"endless", true}}, "Size limit exceeded for {dest}: at most 40000 bytes, received "},
      {"size not a whole number, endless",
       "12",
       {{"endless", true}},
       "Size limit exceeded for {dest}: at most 40000 bytes, received "},
      {"size given, endless", 12, {{"endless", true}}, "Size mismatch for {dest}: expected 12 bytes, received "},
      {"size given, length above it",
       12,
       {{"headers", {{"Content-Length", big_length}}}, {"drop_after", 5}},
       "Size mismatch for {dest}: expected 12 bytes, announced " + big_length},
      {"size given, body one byte short",
       30,
       {{"body", std::string(29, 'j')}},
       "Size mismatch for {dest}: expected 30 bytes, received 29"},
      {"size given, body of another short length",
       31,
       {{"body", std::string(30, 'j')}},
       "Size mismatch for {dest}: expected 31 bytes, received 30"},
  };
  for (const auto& c : cases) {
    for (bool changed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (changed ? ", full sync" : ", repair"));
      world().reset();
      fs::remove_all(dirs.instance());
      world().set_state({{"modpack_mods", json::array({{{"id", "big"},
                                                        {"filename", "big.jar"},
                                                        {"targetPath", "mods"},
                                                        {"source", "server"},
                                                        {"enabled", true},
                                                        {"optional", false},
                                                        {"size", c.size}}})}});
      json answer = c.answer;
      answer["path"] = "/server/api/modpack/files/big.jar";
      world().script(answer);

      auto r = sync(description(), changed);
      ASSERT_FALSE(r.ok());
      std::string want = c.error;
      // The path is known only at run time, so the table carries the six characters "{dest}" in
      // its place.
      want.replace(want.find("{dest}"), 6, quoted_path(dest));
      // Compares the beginning, as the number of bytes received from an endless body varies.
      ASSERT_EQ(r.error().rfind(want, 0), 0u) << r.error();
      // What remains after the expected start is the byte count. Cases whose text is complete
      // leave nothing, and std::stoull would throw on that. The limit allows 1 MiB beyond the
      // ceiling for data already on its way.
      if (r.error().size() > want.size()) {
        EXPECT_LT(std::stoull(r.error().substr(want.size())), 40000u + 1024u * 1024u) << "stopped soon";
      }
      EXPECT_EQ(requested(), Paths{"/server/api/modpack/files/big.jar"});
      EXPECT_FALSE(fs::exists(dest));
      // Neither the partial file nor its resume record may stay, or a later download could
      // continue from refused data.
      EXPECT_FALSE(fs::exists(download_temp_path(dest)));
      EXPECT_FALSE(fs::exists(download_record_path(dest)));
    }
  }
}

// A name the system allows, up to 255 bytes, gets a temporary name (and a
// resume record's name) that fits too; adding ".tmp" to it once ended the
// launch with "File name too long".
TEST_F(ModpackSync, FilesWithNamesOfUpTo255BytesAreInstalled) {
  const std::string content(2u << 20, 'z');  // past the held buffer: the resume record is written too
  // With ".tmp" added, 251 makes 255 and just fits, 252 makes 256 and is the first that does not,
  // and 255 is the longest name allowed.
  for (std::size_t length : {251u, 252u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".jar";
    for (bool changed : {true, false}) {
      SCOPED_TRACE(std::to_string(length) + (changed ? ", full sync" : ", repair"));
      world().reset();
      fs::remove_all(dirs.instance());
      world().set_state({{"modpack_mods", json::array({{{"id", "long"},
                                                        {"filename", name},
                                                        {"targetPath", "mods"},
                                                        {"source", "server"},
                                                        {"enabled", true},
                                                        {"optional", false},
                                                        {"size", content.size()}}})},
                         {"modpack_files", {{name, content}}}});
      auto r = sync(description(), changed);
      ASSERT_TRUE(r.ok()) << r.error();
      // Compared inside EXPECT_TRUE so that a failure does not print 2 MiB of content twice.
      EXPECT_TRUE(file_bytes(in("mods/" + name)) == content);
      // The folder must hold the mod and nothing else, which rules out a leftover temporary file
      // or record under whatever shortened name it had.
      Paths names;
      for (const auto& e : fs::directory_iterator(in("mods"))) names.push_back(e.path().filename().string());
      EXPECT_EQ(names, Paths{name});
    }
  }
}

// The entry config/core-lib.json needs a folder where a file stands, and the sync fails instead of
// passing the entry over.
TEST_F(ModpackSync, AParentThatCannotBeCreatedEndsAFullSync) {
  put_file(in("config"), "a file where the folder belongs");
  auto info = description();
  // Own mods are allowed so that the clearing does not remove the file in the way before the
  // download reaches it.
  auto failed = sync(info, true, true);
  ASSERT_FALSE(failed.ok());
  // The rest of the message is the system's own text, so the check stops at the colon.
  EXPECT_TRUE(failed.error().starts_with("Failed to create sub-directory " + in("config").string() + ": "))
      << failed.error();
  EXPECT_FALSE(fs::exists(timestamp()));
}

}  // namespace
}  // namespace vt::test
