/*
 * Exercises the Fabric install step, from its JSON and path helpers up to whole runs against a
 * scripted world. The helper tests pass parsed documents straight in. The fixture tests fill a
 * launch context from the fixture's client, folders and selected mods, run the step, then judge it
 * by its status, the requests the world logged, the status texts and the files on disk. Files
 * outlive a run within a test, so a loop that reruns the step with new answers first resets the
 * world and removes the pin or profile that would steer the next round.
 */
#include "game/fabric/fabric_install.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/sha1.h"
#include "game/download/download.h"
#include "game/modpack/modpack_plan.h"
#include "support/game_world.h"

namespace vt::test {
namespace {

using Paths = std::vector<std::string>;
using fabric::fabric_libraries;
using fabric::first_loader_version;
using fabric::maven_library_path;

// Colons split the name into group, artifact and version; dots become folders in the group but
// stay in the version. A fourth part is dropped, so `a.b:c:1.0:natives` gives the same jar as
// `a.b:c:1.0`. With fewer than three parts the name comes back unchanged.
TEST(MavenLibraryPath, TurnsACoordinateIntoAJarPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"net.fabricmc:fabric-loader:0.16.10", "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"},
      {"a.b:c:1.0:natives", "a/b/c/1.0/c-1.0.jar"},
      {"a.b:c", "a.b:c"},
      {"plain", "plain"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(maven_library_path(name), path) << name;
}

// Eight entries give five libraries, in their order. An artifact is used only when it has a url:
// `g:h:3` has a path alone, so `no/url.jar` is ignored and its name decides. The entry with no
// name and no artifact path, the one with a number for a name and the bare string are dropped
// without an error.
TEST(FabricLibraries, TakesTheArtifactOrTheMavenPathUnderTheLibrarysRepository) {
  const json profile = json::parse(R"({"libraries": [
    {"name": "x:y:1", "downloads": {"artifact": {"url": "https://cdn/a.jar", "path": "p/a.jar"}}},
    {"name": "a.b:c:1.0", "url": "https://repo.example//"},
    {"name": "org.ow2.asm:asm:9.6"},
    {"name": "e:f:2", "url": ""},
    {"name": "g:h:3", "downloads": {"artifact": {"path": "no/url.jar"}}},
    {"downloads": {"artifact": {"url": "https://cdn/b.jar"}}},
    {"name": 5},
    "not an object"
  ]})");
  auto libs = fabric_libraries(profile, "https://maven.local");
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& l : libs) got.emplace_back(l.url, l.path);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"https://cdn/a.jar", "p/a.jar"},
                     {"https://repo.example/a/b/c/1.0/c-1.0.jar", "a/b/c/1.0/c-1.0.jar"},
                     {"https://maven.local/org/ow2/asm/asm/9.6/asm-9.6.jar", "org/ow2/asm/asm/9.6/asm-9.6.jar"},
                     {"/e/f/2/f-2.jar", "e/f/2/f-2.jar"},
                     {"https://maven.local/g/h/3/h-3.jar", "g/h/3/h-3.jar"},
                 }));
  // An object where the array belongs reads as no libraries, not as a failure.
  EXPECT_TRUE(fabric_libraries(json::parse(R"({"libraries": {}})"), "m").empty());
}

// The check comes from the record the address came from: the artifact's
// own, else the library's (Fabric's profile puts them beside `name`).
TEST(FabricLibraries, CarryTheHashAndSizeOfTheRecordTheirAddressCameFrom) {
  // Three different letters tell which record a hash was read from. The upper-case one is expected
  // back as forty small `c`, so hashes are brought to lower case on reading.
  const std::string a(40, 'a'), b(40, 'b'), c(40, 'C');
  const json profile = {
      {"libraries",
       {{{"name", "x:y:1"},
         {"sha1", b},
         {"downloads", {{"artifact", {{"url", "u"}, {"path", "p.jar"}, {"sha1", a}, {"size", 3u}}}}}},
        {{"name", "g:h:2"}, {"sha1", c}, {"size", 7u}},
        {{"name", "g:h:3"}, {"size", 9u}},
        {{"name", "g:h:4"}}}}};
  auto libs = fabric_libraries(profile, "m");
  ASSERT_EQ(libs.size(), 4u);
  // Folds a check into `hash/size`, with `-` for a missing half. `none` is kept apart from it: it
  // means that there is no check at all, not an empty one.
  auto shown = [](const std::optional<FileCheck>& check) {
    if (!check) return std::string("none");
    return check->sha1.value_or("-") + "/" + (check->size ? std::to_string(*check->size) : "-");
  };
  // The first library has a hash both beside its name (`b`) and in its artifact (`a`). Its address
  // came from the artifact, so `a` and the size 3 must win.
  EXPECT_EQ(shown(libs[0].check), a + "/3");
  EXPECT_EQ(shown(libs[1].check), std::string(40, 'c') + "/7");
  // One half is enough for a check: a size of 9 without a hash still gives one.
  EXPECT_EQ(shown(libs[2].check), "-/9");
  EXPECT_EQ(shown(libs[3].check), "none");
}

// A first element that can't be used is not skipped in favour of the next. With the number 16 as
// its version the result is empty, although the second element holds a proper `0.16.9`.
TEST(FirstLoaderVersion, ReadsOnlyTheFirstElement) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"([{"loader": {"version": "0.16.10"}}, {"loader": {"version": "0.16.9"}}])", "0.16.10"},
      {R"([])", std::nullopt},
      {R"({"loader": {"version": "0.16.10"}})", std::nullopt},
      {R"([{"loader": {"version": 16}}, {"loader": {"version": "0.16.9"}}])", std::nullopt},
      {R"([{"loader": "0.16.10"}])", std::nullopt},
  };
  for (const auto& [doc, version] : cases) EXPECT_EQ(first_loader_version(json::parse(doc)), version) << doc;
}

// Runs the step alone, without the rest of a launch. A test sets the world's state, calls `select`
// if the modpack's entries matter, and then calls `install` as often as it needs.
class FabricInstall : public GameWorldTest {
 protected:
  // Each call builds a new context, so two runs share only what is on disk, the world and the
  // fixture's members. The game version is fixed at 1.20.1; `profile` and `asked_for_list` spell
  // out the same version and must change with it.
  Status install(const std::string& loader = "fabric") {
    LaunchRequest request;
    request.api_base = api_base();
    LaunchContext ctx(app, request, kWindowsTarget);
    ctx.client = client.get();
    ctx.dirs = dirs;
    ctx.modpack.loader = loader;
    ctx.modpack.mc_version = "1.20.1";
    ctx.selected = selected;
    return fabric::install_fabric(ctx);
  }
  // Call it after the world's state is set, since it takes the modpack as described at that
  // moment. It refreshes `info` and `selected` together, because the second points to mods held by
  // the first.
  void select(std::vector<std::string> optional_on = {}) {
    info = description();
    selected = select_modpack_mods(info.mods, optional_on);
  }
  // The text of this file names the loader version to install, and it stays for later runs.
  fs::path pin() const { return dirs.instance() / "fabric_version_dependant.txt"; }
  // A profile at this path is the sign of a finished install: with it in place the step asks for
  // nothing.
  fs::path profile(const std::string& loader) const {
    return dirs.versions() / ("fabric-1.20.1-" + loader + ".json");
  }
  // Compares whole paths. The profile's address begins with the list's address, so a search by
  // prefix would count a profile request as a request for the list.
  bool asked_for_list() {
    auto r = requested();
    return std::find(r.begin(), r.end(), "/fabric/meta/v2/versions/loader/1.20.1") != r.end();
  }

  // Keeps the mods alive that `selected` points to; replacing it alone would leave those pointers
  // dangling.
  ModpackInfoResponse info;
  std::vector<const ModInfo*> selected;
};

// A pin file on disk comes first, then an enabled pin entry of the modpack, then the first version
// of the list. The list is asked for only when neither pin gives a version.
TEST_F(FabricInstall, PinsTheLoaderByFileByModpackEntryOrFallsBackToTheList) {
  struct Case {
    std::string name;
    std::optional<std::string> pin_file;  // on disk before the step
    json pin_entry;                       // the modpack's pin entry: served text, or null when missing
    bool pin_entry_enabled;
    std::string loader;
    bool list_asked;
  };
  // The expected version differs from that of the source passed over, so a wrong choice shows.
  // With a blank or empty pin file the entry holds 0.16.9, yet 0.16.10 is expected: a file that is
  // there but says nothing sends the step to the list, not to the modpack's entry. White space
  // around a version is trimmed, as in ` 0.16.9\n`.
  const Case cases[] = {
      {"pin file", " 0.16.9\n", "0.16.10", true, "0.16.9", false},
      {"blank pin file", " \r\n\t", "0.16.9", true, "0.16.10", true},
      {"empty pin file", "", "0.16.9", true, "0.16.10", true},
      {"pin from the modpack", std::nullopt, "0.16.9\n", true, "0.16.9", false},
      {"pin entry that fails to download", std::nullopt, nullptr, true, "0.16.10", true},
      {"pin entry disabled", std::nullopt, "0.16.9", false, "0.16.10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world().reset();
    forget_statuses();
    // Both removals are needed. A profile left by the round before would end the step early, and a
    // pin file it wrote or downloaded would outrank the source under test.
    fs::remove_all(dirs.versions());
    fs::remove(pin());
    // With no `downloadUrl` the file is served from the world under its `filePath`, while
    // `filename` and `targetPath` put it at the top of the instance, where `pin` looks.
    json mods = json::array({{{"id", "pin"},
                              {"filename", "fabric_version_dependant.txt"},
                              {"downloadUrl", nullptr},
                              {"filePath", "extra/pin.txt"},
                              {"targetPath", "./"},
                              {"source", "server"},
                              {"enabled", c.pin_entry_enabled},
                              {"optional", false}}});
    json state = {{"modpack_mods", mods}};
    // A null entry is still listed in the modpack but answers 404. The step must survive that and
    // go on to the list.
    if (!c.pin_entry.is_null())
      state["modpack_files"] = {{"extra/pin.txt", c.pin_entry}};
    else
      world().script({{"path", "/server/api/modpack/files/extra/pin.txt"}, {"status", 404}});
    world().set_state(state);
    if (c.pin_file) put_file(pin(), *c.pin_file);
    select();

    auto st = install();
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(fs::exists(profile(c.loader)));
    EXPECT_EQ(asked_for_list(), c.list_asked);
    // One text for the whole step: fetching the pin or the list adds none of its own.
    EXPECT_EQ(statuses(), Paths{"Downloading Fabric loader v" + c.loader + "…"});
  }
}

TEST_F(FabricInstall, InstallsLibrariesThenTheProfileAndSkipsOnceInstalled) {
  select();
  fs::remove(pin());
  ASSERT_TRUE(install().ok());
  for (const char* rel :
       {"net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar",
        "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar", "org/ow2/asm/asm/9.6/asm-9.6.jar"})
    EXPECT_TRUE(fs::exists(dirs.libraries() / rel)) << rel;
  // The profile as served, byte for byte, not its parsed value written again.
  auto written = file_bytes(profile("0.16.10"));
  auto served = client->send({.url = world().url("/fabric/meta/v2/versions/loader/1.20.1/0.16.10/profile/json")});
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(written, served->body);
  // Guards the comparison above. If the served text already had the layout of `dump_pretty`, a
  // copied body and a rewritten one would look alike.
  EXPECT_NE(written, dump_pretty(json::parse(written)));
  EXPECT_EQ(json::parse(written)["inheritsFrom"], "1.20.1");

  // Empties the log and the texts, so the checks below see the second run alone.
  world().reset();
  forget_statuses();
  ASSERT_TRUE(install().ok());
  EXPECT_EQ(requested(), Paths{});  // the pin fetched last time decides; the profile is there
  EXPECT_EQ(statuses(), Paths{});
}

TEST_F(FabricInstall, AnInterruptedInstallLeavesNoProfileAndIsRedone) {
  select();
  fs::remove(pin());
  const std::string jar = "/fabric/maven/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar";
  // Only one request gets the 503. Had the step asked for the jar again by itself, it would have
  // succeeded, so the failure also shows that this answer ends the step at once. The next run gets
  // the real jar.
  world().script({{"path", jar}, {"status", 503}, {"times", 1}});
  auto failed = install();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "HTTP 503 Service Unavailable for " + world().url(jar));
  // The profile is written after the libraries for this reason: were it here now, the next run
  // would take the install as finished and the jar would stay missing.
  EXPECT_FALSE(fs::exists(profile("0.16.10")));

  ASSERT_TRUE(install().ok());
  EXPECT_TRUE(fs::exists(profile("0.16.10")));
  EXPECT_TRUE(fs::exists(dirs.libraries() / "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"));
}

// A library whose profile gives its hash and size is checked as the version
// file's libraries are: a jar in place that differs is fetched again, and one
// served wrong fails the step naming it, leaving neither that jar nor the
// profile, so the next launch runs the step again.
TEST_F(FabricInstall, LibrariesAreCheckedByTheHashAndSizeTheirProfileGives) {
  select();
  const std::string jar_path = "/fabric/maven/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar";
  // Fetched once before the loop, so the cases can state the true hash and size or vary one of
  // them.
  const std::string served = client->send({.url = world().url(jar_path)}).value().body;
  const fs::path dest = dirs.libraries() / "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar";
  struct Case {
    const char* what;
    std::optional<std::string> in_place;
    json sha1;
    std::uint64_t size;
    std::string error;  // empty: the step succeeds; {dest} for the jar's path
    bool fetched;
  };
  // The last two cases each get one value wrong, so each error comes from its own check: first
  // another hash with the right size, then the right hash with a size one byte too large. A
  // malformed hash is left out of the check instead of failing it, while the size still counts.
  const Case cases[] = {
      {"a wrong jar in place", std::string(10, 'w'), sha1_hex(served), served.size(), "", true},
      {"the right jar in place", served, sha1_hex(served), served.size(), "", false},
      {"the hash is malformed, the size holds", std::nullopt, "not-a-sha1", served.size(), "", true},
      {"served with another hash", std::nullopt, sha1_hex("another jar"), served.size(),
       "Hash mismatch for {dest}: expected SHA-1 " + sha1_hex("another jar") + ", received " + sha1_hex(served),
       true},
      {"served with another size", std::nullopt, sha1_hex(served), served.size() + 1,
       "Size mismatch for {dest}: expected " + std::to_string(served.size() + 1) + " bytes, received " +
           std::to_string(served.size()),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the profile the step can't be skipped, and without the libraries the only jar that
    // can be in place is the one the case puts there. The pin file keeps the list out of the run.
    fs::remove_all(dirs.versions());
    fs::remove_all(dirs.libraries());
    put_file(pin(), "0.16.10");
    if (c.in_place) put_file(dest, *c.in_place);
    world().reset();
    // Comes after `reset`, which clears the state as well as the log.
    world().set_state({{"fabric_libraries", json::array({{{"name", "org.ow2.asm:asm:9.7.1"},
                                                          {"url", "{base}/fabric/maven/"},
                                                          {"sha1", c.sha1},
                                                          {"size", c.size}}})}});

    auto st = install();
    const auto asked = requested();
    // Exactly one request also in the mismatch cases: a jar served wrong is not asked for again
    // within the step.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), jar_path), c.fetched ? 1 : 0);
    if (c.error.empty()) {
      ASSERT_TRUE(st.ok()) << st.error();
      EXPECT_TRUE(file_bytes(dest) == served);
      EXPECT_TRUE(fs::exists(profile("0.16.10")));
      continue;
    }
    ASSERT_FALSE(st.ok());
    std::string want = c.error;
    // The temporary root is known only at run time, so the case holds a marker of six characters
    // in its place.
    want.replace(want.find("{dest}"), 6, quoted_path(dest));
    EXPECT_EQ(st.error(), want);
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(download_temp_path(dest)));
    EXPECT_FALSE(fs::exists(profile("0.16.10")));
  }
}

// An answer past the document ceiling is no failure to send: asking three
// times more would only read the same bytes again.
TEST_F(FabricInstall, AProfilePastTheDocumentCeilingIsAskedForOnce) {
  select();
  put_file(pin(), "0.16.10");
  // Replaces the fixture's client, which `install` hands to the context. 64 << 10 is 65536 bytes,
  // the 64 KiB named in the error below.
  client = http::Client::create({.user_agent = "Vantorine-Launcher/1.0", .max_document_bytes = 64 << 10}).value();
  const std::string prof = "/fabric/meta/v2/versions/loader/1.20.1/0.16.10/profile/json";
  // Opens an array that never closes. One bracket and 8192 pairs make 16385 bytes, and four such
  // pieces make 65540, just past the ceiling.
  std::string piece = "[";
  while (piece.size() < 16384) piece += "0,";
  world().script({{"path", prof}, {"endless", true}, {"body", piece}});

  auto st = install();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Fabric profile fetch: The document at " + world().url(prof) + " is larger than 64 KiB");
  // The pin keeps the list out, so the profile is the only address expected, and it appears once.
  EXPECT_EQ(requested(), Paths{prof});
  EXPECT_FALSE(fs::exists(profile("0.16.10")));
}

TEST_F(FabricInstall, EndsTheLaunchOnUnusableMetadata) {
  struct Case {
    std::string name;
    json script;
    std::string error;
  };
  const std::string list = "/fabric/meta/v2/versions/loader/1.20.1";
  const std::string prof = list + "/0.16.10/profile/json";
  // The profile cases leave the list to its normal answer, which leads to 0.16.10 and so to the
  // scripted profile address. Bad content is reported by the document that failed to parse, a
  // refused request by its status and address.
  const Case cases[] = {
      {"empty list", {{"path", list}, {"status", 200}, {"body", "[]"}}, "No Fabric loader versions available"},
      {"list not JSON",
       {{"path", list}, {"status", 200}, {"body", "<html>"}},
       "Fabric loaders parse: error decoding response body"},
      {"profile not JSON",
       {{"path", prof}, {"status", 200}, {"body", "not found"}},
       "Fabric profile parse: error decoding response body"},
      // A refusal is not retried and is named by its status.
      {"profile refused",
       {{"path", prof}, {"status", 404}, {"body", "not found"}},
       "HTTP 404 Not Found for {base}" + prof},
  };  // no pin anywhere: the list decides
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world().reset();
    // A pin would bypass the list, and the cases about the list would never reach their script.
    fs::remove(pin());
    world().script(c.script);
    auto st = install();
    ASSERT_FALSE(st.ok());
    std::string want = c.error;
    if (auto at = want.find("{base}"); at != std::string::npos) want.replace(at, 6, world().url());
    EXPECT_EQ(st.error(), want);
    EXPECT_FALSE(fs::exists(profile("0.16.10")));
  }
}

TEST_F(FabricInstall, RefusesUnsafeVersionsAndLibraryPaths) {
  select();
  // The version becomes part of a file name, so it is checked before anything is fetched: the step
  // fails with an empty request log.
  put_file(pin(), "../../escape");
  auto st = install();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Unsafe path: fabric-1.20.1-../../escape.json");
  EXPECT_EQ(requested(), Paths{});

  // Unlike a bad version, a library path that climbs out or names a drive does not fail the step.
  // The run succeeds, and the third entry, whose path comes from its name, is still installed.
  world().set_state({{"fabric_libraries", json::parse(R"([
      {"name": "a:b:1", "downloads": {"artifact": {"url": "{base}/fabric/maven/a/b/1/b-1.jar", "path": "../../evil.jar"}}},
      {"name": "a:b:1", "downloads": {"artifact": {"url": "{base}/fabric/maven/a/b/1/b-1.jar", "path": "C:/evil.jar"}}},
      {"name": "a:b:1", "url": "{base}/fabric/maven"}
  ])")}});
  put_file(pin(), "0.16.10");
  ASSERT_TRUE(install().ok());
  EXPECT_FALSE(fs::exists(root / "evil.jar"));
  EXPECT_TRUE(fs::exists(dirs.libraries() / "a/b/1/b-1.jar"));
}

// The loader's name is compared exactly, so `Fabric` with a capital is another loader. These runs
// succeed without doing anything, so a launch can go on.
TEST_F(FabricInstall, OtherLoadersInstallNothing) {
  select();
  for (const char* loader : {"Fabric", "forge", ""}) {
    ASSERT_TRUE(install(loader).ok());
  }
  EXPECT_EQ(requested(), Paths{});
  // `is_empty` throws for a folder that does not exist, so this relies on the fixture having made
  // it.
  EXPECT_TRUE(fs::is_empty(dirs.versions()));
}

}  // namespace
}  // namespace vt::test
