// The vanilla installation against the stand-in world's Mojang services.
#include "game/vanilla/vanilla_install.h"

#include <gtest/gtest.h>

#include <set>

#include "base/events.h"
#include "base/runtime.h"
#include "base/sha1.h"
#include "base/status_phrases.h"
#include "game/download/download.h"
#include "support/files.h"
#include "support/game_world.h"
#include "support/zip_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::put_file;

// The world's natives contents (tests/world/services/mojang.py).
std::string native_content(const std::string& method) {
  // Each line names its method and its number, so one library's content can't pass for another's
  // and a cut or misplaced block shows up. The 3000 lines come to some tens of kilobytes per file.
  std::string out;
  for (int i = 0; i < 3000; ++i) out += method + " native line " + std::to_string(i) + "\n";
  return out;
}

// Lists regular files only, as paths relative to dir with forward slashes. A missing folder sets
// ec and gives an empty list instead of throwing, so an "is empty" check also holds when the
// folder was never made.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).generic_string());
  // Directory iteration has no fixed order; the tests compare against literal lists, so the result
  // must be sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// Each install builds its own request and context, so two runs in one test share only the
// fixture's app, its client and what lies on disk. That is how a second install() stands for a
// later launch.
class VanillaInstallTest : public test::GameWorldTest {
 protected:
  Status install(const std::string& version = "1.20.1") { return install_in(dirs, version); }
  // The client pointer is taken at the time of the call and the context does not own it. A test
  // may therefore replace client between installs, but must do so before calling this.
  Status install_in(const GameDirs& into, const std::string& version) {
    LaunchRequest request;
    LaunchContext ctx(app, request, kWindowsTarget);
    ctx.client = client.get();
    ctx.dirs = into;
    ctx.modpack.mc_version = version;
    return install_vanilla(ctx);
  }

  // Asks the world directly, through the same client as the install. Tests that go on to look at
  // requests call world().reset() afterwards, so that this one is not counted. A failed request is
  // reported without stopping the test, and the caller gets an empty string.
  std::string served_body(const std::string& path) {
    http::Request r;
    r.url = world().url(path);
    auto resp = client->send(r);
    EXPECT_TRUE(resp.ok());
    return resp.ok() ? resp->body : std::string();
  }
  // An empty body from a failed request makes json::parse throw, which ends the test here rather
  // than at some later lookup.
  json served(const std::string& path) { return json::parse(served_body(path)); }
};

TEST_F(VanillaInstallTest, InstallsVersionLibrariesNativesAndAssetsAndASecondRunRequestsNothing) {
  auto r = install();
  ASSERT_TRUE(r.ok()) << r.error();

  // Version file: the served bytes as they came, not its parsed value written again.
  const std::string saved = file_bytes(dirs.versions() / "1.20.1.json");
  const std::string body = served_body("/mojang/meta/v1/packages/1.20.1.json");
  EXPECT_EQ(saved, body);
  // Gives the equality above its meaning: if the served text happened to be laid out as
  // dump_pretty writes it, a file written again from the parsed value would pass too.
  EXPECT_NE(saved, dump_pretty(json::parse(body)));
  // The exact list also shows that no staged "1.20.1.jar.pending" is left once the step has
  // succeeded.
  EXPECT_EQ(files_under(dirs.versions()), (std::vector<std::string>{"1.20.1.jar", "1.20.1.json"}));

  EXPECT_EQ(files_under(dirs.libraries()),
            (std::vector<std::string>{"com/example/x86only/1.0/x86only-1.0.jar",
                                      "com/mojang/logging/1.1.1/logging-1.1.1.jar",
                                      "org/lwjgl/lwjgl-tinyfd/3.3.1/lwjgl-tinyfd-3.3.1-natives-windows.jar",
                                      "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                                      "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"}));

  // Every compression method byte for byte; the "../" entries and META-INF stay out.
  std::vector<std::string> natives = files_under(dirs.natives());
  EXPECT_EQ(natives, (std::vector<std::string>{"windows/x64/lwjgl_bzip2.dll", "windows/x64/lwjgl_deflate.dll",
                                               "windows/x64/lwjgl_stored.dll", "windows/x64/lwjgl_tinyfd.dll",
                                               "windows/x64/lwjgl_xz.dll", "windows/x64/lwjgl_zstd.dll"}));
  // Compares with EXPECT_TRUE so that a failure prints the method's name and not two large
  // contents. The sixth library, lwjgl_tinyfd.dll, is checked by its presence alone.
  for (std::string m : {"stored", "deflate", "bzip2", "xz", "zstd"})
    EXPECT_TRUE(file_bytes(dirs.natives() / ("windows/x64/lwjgl_" + m + ".dll")) == native_content(m)) << m;
  // The search starts at the root of the temporary folder, because an entry that climbed out with
  // "../" would land beside the natives folder, not in it.
  for (const auto& f : files_under(tmp.path())) EXPECT_EQ(f.find("escape"), std::string::npos) << f;

  // Assets: the index as served and every object with a usable hash at objects/hh/hash.
  json index = json::parse(file_bytes(dirs.asset_indexes() / "17.json"));
  // The expected set is worked out from the saved index, apart from the installer's own plan.
  // Being a set, it counts two names with the same hash once, as they share one file.
  std::set<std::string> expected;
  for (const auto& [name, o] : index["objects"].items()) {
    // The type is tested first because get<std::string>() throws on a hash that is not a string.
    // Hashes under two characters can't name their folder, and the "broken/" entries are left out
    // by name.
    if (!o["hash"].is_string() || o["hash"].get<std::string>().size() < 2 || name.rfind("broken/", 0) == 0) continue;
    std::string h = o["hash"].get<std::string>();
    expected.insert("objects/" + h.substr(0, 2) + "/" + h);
    // This overload of file_size throws when the file is missing, so an absent object ends the
    // test here.
    EXPECT_EQ(fs::file_size(dirs.asset_objects() / h.substr(0, 2) / h), o["size"].get<std::uint64_t>());
  }
  // Keeps the comparison below from passing on a set that the filter has emptied.
  EXPECT_EQ(expected.size(), 300u);
  auto asset_files = files_under(dirs.assets());
  std::set<std::string> objects(asset_files.begin(), asset_files.end());
  // The index lies under the same assets folder as the objects, so it is taken out before the two
  // sets are compared.
  objects.erase("indexes/17.json");
  EXPECT_EQ(objects, expected);

  // Status texts in order: jar progress, libraries, assets with at most 100 steps.
  auto s = statuses();
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0], "Downloading Minecraft 1.20.1…");
  auto libs = std::find(s.begin(), s.end(), "Downloading libraries…");
  auto assets = std::find(s.begin(), s.end(), "Downloading assets…");
  ASSERT_NE(libs, s.end());
  ASSERT_NE(assets, s.end());
  EXPECT_EQ(*(libs - 1), "Downloading Minecraft 1.20.1… (100%)");
  // With only the opening text and the 100% text before it, the libraries text would be at
  // position 2. A position above 2 means at least one more progress text came between them.
  EXPECT_GT(libs - s.begin(), 2) << "the jar reports progress on its way";
  // One heading and then exactly 100 steps up to the end of the list: 300 objects give one text
  // per percent, not one per object.
  EXPECT_EQ(assets + 1 + 100, s.end());
  EXPECT_EQ(*(assets + 1), "Downloading assets (1%)");
  EXPECT_EQ(s.back(), "Downloading assets (100%)");

  // The launch skips the step once jar and file are there: no request at all.
  world().reset();
  auto installed = vanilla_installed(dirs, "1.20.1");
  ASSERT_TRUE(installed.ok());
  EXPECT_TRUE(installed.value());
  // Follows the launch's order: ask first, install only on a no. After a complete install this
  // branch is not entered, so the empty log below shows that the check itself makes no request.
  if (!installed.value()) {
    ASSERT_TRUE(install().ok());
  }
  EXPECT_TRUE(world().log().empty());
}

// The version file is what marks an install as done: without it vanilla_installed says no although
// the jar is still in place. The rerun asks for the jar again, but takes libraries, index and
// objects from disk.
TEST_F(VanillaInstallTest, WithTheVersionFileGoneOnlyManifestFileAndJarAreFetchedAndNativesUnpackedAgain) {
  ASSERT_TRUE(install().ok());
  fs::remove(dirs.versions() / "1.20.1.json");
  fs::remove(dirs.natives() / "windows/x64/lwjgl_zstd.dll");
  EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());
  world().reset();
  ASSERT_TRUE(install().ok());
  // Left unsorted on purpose, since the order is part of the check: manifest, version file, jar.
  // As no library is requested, the missing DLL can only come from a library jar already on disk.
  EXPECT_EQ(requested_paths(), (std::vector<std::string>{"/mojang/meta/mc/game/version_manifest_v2.json",
                                                         "/mojang/meta/v1/packages/1.20.1.json",
                                                         "/mojang/meta/v1/objects/1.20.1/client.jar"}));
  EXPECT_TRUE(file_bytes(dirs.natives() / "windows/x64/lwjgl_zstd.dll") == native_content("zstd"));
  EXPECT_TRUE(vanilla_installed(dirs, "1.20.1").value());
}

TEST_F(VanillaInstallTest, AnInstallStoppedDuringTheAssetsIsNotTakenForDoneAndTheNextRunFinishesIt) {
  json index = served("/mojang/meta/v1/packages/indexes/17.json");
  std::vector<std::string> hashes;
  // Items come in the order of their names, which is also the order asset_objects plans them in.
  // So hashes[150] is the 151st object, with 150 fetched before it.
  for (const auto& [name, o] : index["objects"].items())
    if (name.rfind("minecraft/", 0) == 0) hashes.push_back(o["hash"].get<std::string>());
  const std::string failing = hashes[150];
  world().reset();
  // The fault is used up by one answer. That the install still fails shows that a single 500 ends
  // the step.
  world().script({{"path", "/mojang/assets/" + failing.substr(0, 2) + "/" + failing}, {"status", 500}, {"times", 1}});

  auto first = install();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "HTTP 500 Internal Server Error for " +
                               world().url("/mojang/assets/" + failing.substr(0, 2) + "/" + failing));
  // The assets come after the jar and the libraries, yet neither the jar nor the version file has
  // its final name at this point. If they got their names earlier, a launch could take this
  // half-finished install for a complete one.
  EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());
  EXPECT_FALSE(fs::exists(dirs.versions() / "1.20.1.json"));
  EXPECT_FALSE(fs::exists(dirs.versions() / "1.20.1.jar"));
  // Kept for the sum below: 300 objects less the 150 in place leaves 150 requests for the second
  // run.
  const std::size_t objects_before = files_under(dirs.asset_objects()).size();
  EXPECT_EQ(objects_before, 150u);

  world().reset();
  auto second = install();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(vanilla_installed(dirs, "1.20.1").value());
  std::size_t asset_requests = 0, library_requests = 0, index_requests = 0;
  for (const auto& p : requested_paths()) {
    // Adds 0 or 1 for each path; rfind with position 0 asks whether the path starts with the
    // prefix.
    asset_requests += p.rfind("/mojang/assets/", 0) == 0;
    library_requests += p.rfind("/mojang/libraries/", 0) == 0;
    index_requests += p.find("/indexes/") != std::string::npos;
  }
  EXPECT_EQ(asset_requests, 300u - objects_before);
  EXPECT_EQ(library_requests, 0u);
  EXPECT_EQ(index_requests, 0u);
  EXPECT_EQ(files_under(dirs.asset_objects()).size(), 300u);
}

// Each case runs one install in a folder of its own and compares the whole error text. The 600
// nested brackets are well-formed JSON, yet must give the same text as broken JSON. The numeric id
// 17 must count as no id at all.
TEST_F(VanillaInstallTest, FailureTexts) {
  const std::string index_url = "{base}/mojang/meta/v1/packages/indexes/17.json";
  struct Case {
    const char* name;
    std::string version;
    json script;     // a fault, or null
    // An override stands in for a whole top-level key. With assetIndex given as just an id, the
    // usual url is gone too, which is what leads to "No assetIndex URL".
    json overrides;  // merged over the version file, or null
    std::string error;
    // Set where the end of the text comes from the connection or the parser and is not fixed by
    // this test.
    bool prefix_only = false;
  } cases[] = {
      {"unknown version", "9.9", nullptr, nullptr, "MC version '9.9' not found in manifest"},
      {"unsafe version name", "../1.20.1", nullptr, nullptr, "Unsafe path: ../1.20.1"},
      {"manifest not JSON",
       "1.20.1",
       {{"path", "/mojang/meta/mc/game/version_manifest_v2.json"}, {"body", "<html>"}},
       nullptr,
       "Manifest parse failed: error decoding response body"},
      {"manifest without versions",
       "1.20.1",
       {{"path", "/mojang/meta/mc/game/version_manifest_v2.json"}, {"body", R"({"latest":{}})"}},
       nullptr,
       "Manifest parse failed: error decoding response body"},
      {"manifest request fails",
       "1.20.1",
       {{"path", "/mojang/meta/mc/game/version_manifest_v2.json"}, {"close", true}},
       nullptr,
       "Manifest fetch failed: ",
       true},
      {"version file not JSON",
       "1.20.1",
       {{"path", "/mojang/meta/v1/packages/1.20.1.json"}, {"body", "{oops"}},
       nullptr,
       "Version JSON parse failed: error decoding response body"},
      {"version file nested too deep",
       "1.20.1",
       {{"path", "/mojang/meta/v1/packages/1.20.1.json"},
        {"body", R"({"id":"1.20.1","x":)" + std::string(600, '[') + std::string(600, ']') + "}"}},
       nullptr,
       "Version JSON parse failed: error decoding response body"},
      {"version file request fails",
       "1.20.1",
       {{"path", "/mojang/meta/v1/packages/1.20.1.json"}, {"close", true}},
       nullptr,
       "Version JSON fetch failed: ",
       true},
      {"no client url",
       "1.20.1",
       nullptr,
       {{"downloads", {{"client", {{"sha1", "x"}}}}}},
       "No client download URL in version JSON"},
      {"client jar missing",
       "1.20.1",
       nullptr,
       {{"downloads", {{"client", {{"url", "{base}/mojang/meta/v1/objects/0.0/client.jar"}}}}}},
       "HTTP 404 Not Found for {base}/mojang/meta/v1/objects/0.0/client.jar"},
      {"no asset index url", "1.20.1", nullptr, {{"assetIndex", {{"id", "17"}}}}, "No assetIndex URL"},
      {"no asset index id",
       "1.20.1",
       nullptr,
       {{"assetIndex", {{"url", index_url}, {"id", 17}}}},
       "No assetIndex id"},
      {"asset index id leaving its folder",
       "1.20.1",
       nullptr,
       {{"assetIndex", {{"url", index_url}, {"id", "../../17"}}}},
       "Unsafe assetIndex id: ../../17"},
      {"asset index not JSON",
       "1.20.1",
       nullptr,
       {{"assetIndex", {{"url", "{base}/mojang/libraries/escape.jar"}, {"id", "x"}}}},
       "Parse asset index: ",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the fault and overrides of the case before, which would otherwise decide this one as
    // well.
    world().reset();
    // A new root for each case, so that a jar or index left by an earlier failure can't change how
    // far this install gets.
    test::TempDir root;
    GameDirs case_dirs(root.path());
    for (const auto& d : case_dirs.launch_folders()) fs::create_directories(d);
    if (!c.script.is_null()) world().script(c.script);
    if (!c.overrides.is_null()) world().set_state({{"mojang_version_overrides", {{"1.20.1", c.overrides}}}});
    auto r = install_in(case_dirs, c.version);
    ASSERT_FALSE(r.ok());
    std::string want = c.error;
    // 6 is the length of "{base}". The first occurrence is replaced, which is enough because no
    // expected text holds more than one.
    if (auto at = want.find("{base}"); at != std::string::npos) want.replace(at, 6, world().url());
    if (c.prefix_only)
      EXPECT_EQ(r.error().rfind(want, 0), 0u) << r.error();
    else
      EXPECT_EQ(r.error(), want);
    // Nothing vouches for a failed install.
    EXPECT_TRUE(files_under(case_dirs.versions()).empty() ||
                files_under(case_dirs.versions()) == std::vector<std::string>{"1.20.1.jar.pending"})
        << files_under(case_dirs.versions()).size();
    // A staged jar may stay behind, as the check above allows, but the version file may not: a
    // later launch would read it as a sign of a finished install.
    EXPECT_FALSE(fs::exists(case_dirs.versions() / "1.20.1.json"));
  }
}

// A refusal is named by its status even when its body would read as the document.
TEST_F(VanillaInstallTest, DocumentAnswersOutside2xxAreRefusedWhateverTheirBody) {
  const std::string manifest_path = "/mojang/meta/mc/game/version_manifest_v2.json";
  const std::string version_path = "/mojang/meta/v1/packages/1.20.1.json";
  const std::pair<std::string, int> cases[] = {{manifest_path, 404}, {version_path, 503}};
  for (const auto& [path, status] : cases) {
    SCOPED_TRACE(path);
    world().reset();
    // The genuine document is fetched before the fault is set, so the refused answer carries a
    // body that would parse.
    const std::string body = served_body(path);
    world().reset();
    world().script({{"path", path}, {"status", status}, {"body", body}});
    auto r = install();
    ASSERT_FALSE(r.ok());
    // The text is the status alone, without the "Manifest fetch failed: " or "Version JSON fetch
    // failed: " that a dropped connection gets.
    EXPECT_EQ(r.error(), "HTTP " + http::status_text(status) + " for " + world().url(path));
    EXPECT_FALSE(fs::exists(dirs.versions() / "1.20.1.json"));
  }
}

// A host that ignores If-Range answers a resume with the rest of a changed
// file of the same length under the old validator: the spliced jar is
// refused, leaves nothing to resume, and the next run fetches it whole.
TEST_F(VanillaInstallTest, ASplicedClientJarIsRefusedAndTheNextRunFetchesItWhole) {
  const std::string jar = "/mojang/meta/v1/objects/1.20.1/client.jar";
  const std::string sha1 = served("/mojang/meta/v1/packages/1.20.1.json")["downloads"]["client"]["sha1"];
  // The jar is downloaded under this name and not its final one, so the error texts and the
  // partial file's path are built from it.
  const fs::path staged = dirs.versions() / "1.20.1.jar.pending";
  world().reset();
  // Breaks the first download after 100000 bytes to leave a partial file. The assertion on the
  // temporary file matters: without it the next run would have nothing to resume.
  world().script({{"path", jar}, {"drop_after", 100000}, {"times", 1}});
  ASSERT_FALSE(install().ok());
  ASSERT_TRUE(fs::exists(download_temp_path(staged)));

  world().reset();
  world().script({{"path", jar}, {"changed_body", true}, {"ignore_if_range", true}, {"times", 1}});
  auto spliced = install();
  ASSERT_FALSE(spliced.ok());
  const std::string head = "Hash mismatch for " + quoted_path(staged) + ": expected SHA-1 " + sha1 + ", received ";
  EXPECT_EQ(spliced.error().rfind(head, 0), 0u) << spliced.error();
  // What follows the fixed start is the hash of the spliced bytes, which must differ from the
  // expected one.
  EXPECT_NE(spliced.error().substr(head.size()), sha1);
  auto log = world().log();
  // The three requests are manifest, version file and jar. The range "bytes=100000-" on the third
  // proves that the run really resumed and did not start over.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2]["headers"].value("range", ""), "bytes=100000-");
  // Neither the staged jar nor a partial file or its record may stay; otherwise the next run would
  // build on the same bad bytes.
  EXPECT_EQ(files_under(dirs.versions()), std::vector<std::string>{});
  EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());

  world().reset();
  ASSERT_TRUE(install().ok());
  EXPECT_TRUE(vanilla_installed(dirs, "1.20.1").value());
  EXPECT_EQ(sha1_hex(file_bytes(dirs.versions() / "1.20.1.jar")), sha1);
}

// Same length, other bytes: only the hash tells. Each such file counts as
// missing and is fetched again; a jar that fails its hash reruns the step.
TEST_F(VanillaInstallTest, FilesInPlaceThatDoNotMatchTheirHashAreFetchedAgain) {
  ASSERT_TRUE(install().ok());
  // Read before any file is altered, since the index is itself one of the files changed below.
  json index = json::parse(file_bytes(dirs.asset_indexes() / "17.json"));
  const std::string hash = index["objects"]["minecraft/sounds/s007.ogg"]["hash"];
  const std::string object = hash.substr(0, 2) + "/" + hash;
  const std::string logging = "com/mojang/logging/1.1.1/logging-1.1.1.jar";
  const std::string natives = "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar";
  // One file of each kind that is checked by hash: the client jar, a library, a natives library,
  // the asset index and an asset object.
  const std::vector<fs::path> changed = {dirs.versions() / "1.20.1.jar", dirs.libraries() / logging,
                                         dirs.libraries() / natives, dirs.asset_indexes() / "17.json",
                                         dirs.asset_objects() / object};
  std::vector<std::string> good;
  for (const auto& p : changed) {
    std::string bytes = file_bytes(p);
    good.push_back(bytes);
    // Flipping one bit in the middle always changes the byte and keeps the length, so a check by
    // size alone would miss it.
    bytes[bytes.size() / 2] ^= 0x20;
    put_file(p, bytes);
  }
  // With the unpacked files gone, the DLL compared at the end must come from a library jar as it
  // is after the repair.
  fs::remove_all(dirs.natives());

  EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());
  world().reset();
  ASSERT_TRUE(install().ok());
  auto asked = requested_paths();
  // Sorted so that the list states what was asked for, not when: the five altered files plus the
  // manifest and the version file, and nothing that was still intact.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "/mojang/assets/" + object, "/mojang/libraries/" + logging, "/mojang/libraries/" + natives,
                       "/mojang/meta/mc/game/version_manifest_v2.json", "/mojang/meta/v1/objects/1.20.1/client.jar",
                       "/mojang/meta/v1/packages/1.20.1.json", "/mojang/meta/v1/packages/indexes/17.json"}));
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_TRUE(file_bytes(changed[i]) == good[i]) << changed[i];
  EXPECT_TRUE(file_bytes(dirs.natives() / "windows/x64/lwjgl_zstd.dll") == native_content("zstd"));
  EXPECT_TRUE(vanilla_installed(dirs, "1.20.1").value());
}

// An asset object is checked against its name and its index size: an
// answer that never ends stops just past the size, one with other bytes
// fails its hash; either ends the step and leaves nothing of the object.
TEST_F(VanillaInstallTest, AnAssetObjectThatIsNotItsIndexEntryFailsTheStepAndLeavesNothing) {
  json index = served("/mojang/meta/v1/packages/indexes/17.json");
  const json& entry = index["objects"]["minecraft/sounds/s007.ogg"];
  const std::string hash = entry["hash"];
  const std::uint64_t size = entry["size"];
  const std::string path = "/mojang/assets/" + hash.substr(0, 2) + "/" + hash;
  const fs::path object = dirs.asset_objects() / hash.substr(0, 2) / hash;
  struct Case {
    const char* what;
    json fault;
    std::string error;  // its start
  };
  const Case cases[] = {
      {"other bytes",
       {{"changed_body", true}},
       "Hash mismatch for " + quoted_path(object) + ": expected SHA-1 " + hash + ", received "},
      {"endless",
       {{"endless", true}},
       "Size mismatch for " + quoted_path(object) + ": expected " + std::to_string(size) + " bytes, received "},
  };
  // The cases share the fixture's folders, so the second starts with what the first run left. It
  // reaches the fault only because the object itself is still missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    json fault = c.fault;
    fault["path"] = path;
    world().script(fault);
    auto r = install();
    ASSERT_FALSE(r.ok());
    // Must be an assertion, because the next step cuts the text at the length of this start and
    // reads a number from there.
    ASSERT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    if (c.fault.contains("endless")) {
      // The received byte count follows the fixed start of the text. Up to 1 MiB past the size is
      // allowed, as data arrives in blocks and the stop can't fall on the exact byte.
      EXPECT_LT(std::stoull(r.error().substr(c.error.size())), size + 1024u * 1024u) << "stopped soon after the size";
    }
    EXPECT_FALSE(fs::exists(object));
    EXPECT_FALSE(fs::exists(download_temp_path(object)));
    // The record beside the download must go as well as the temporary file, so that no later run
    // tries to resume this object.
    EXPECT_FALSE(fs::exists(download_record_path(object)));
    EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());
  }
}

// The asset index is a document: read whole within the client's size and
// time ceilings, checked against its record's hash and size, and written
// only then. One that passes a ceiling or differs from its record fails
// with a text naming the address (or the file) and the limit, and nothing
// of it is kept for a later launch to trust.
TEST_F(VanillaInstallTest, TheAssetIndexIsADocumentWrittenOnlyWhenWholeAndMatching) {
  const std::string index_path = "/mojang/meta/v1/packages/indexes/17.json";
  const std::string index = served_body(index_path);
  // Spaces after the value are valid JSON, and the case's record carries the padded text's own
  // hash and size. So only the size ceiling can refuse it.
  const std::string padded = index + std::string(1 << 20, ' ');  // 1 MiB more, still the same index
  // 14 characters and 86 spaces make 100 bytes. At 20 bytes a second that takes about four to five
  // seconds, well past the 2 s ceiling, though the content is small and valid.
  const std::string slow = std::string(R"({"objects":{}})") + std::string(86, ' ');
  const fs::path dest = dirs.asset_indexes() / "17.json";
  struct Case {
    const char* what;
    http::ClientOptions options;
    json fault;
    // The hash and size are written into the version file's record for the index. A case with a
    // null fault gets the real index and fails only because this record disagrees with it.
    std::string sha1;
    std::uint64_t size;
    std::string error;
  };
  const Case cases[] = {
      {"larger than the ceiling",
       {.max_document_bytes = 1 << 20},
       {{"body", padded}},
       sha1_hex(padded),
       padded.size(),
       "Asset index fetch failed: The document at " + world().url(index_path) + " is larger than 1 MiB"},
      {"slower than the ceiling",
       {.max_document_time = std::chrono::seconds(2)},
       {{"body", slow}, {"trickle", {{"bytes", 20}, {"every_ms", 1000}}}},
       sha1_hex(slow),
       slow.size(),
       "Asset index fetch failed: The document at " + world().url(index_path) + " took longer than 2 s"},
      {"one byte short of its size",
       {},
       nullptr,
       sha1_hex(index),
       index.size() + 1,
       "Size mismatch for " + quoted_path(dest) + ": expected " + std::to_string(index.size() + 1) +
           " bytes, received " + std::to_string(index.size())},
      {"another hash",
       {},
       nullptr,
       sha1_hex("another index"),
       index.size(),
       "Hash mismatch for " + quoted_path(dest) + ": expected SHA-1 " + sha1_hex("another index") + ", received " +
           sha1_hex(index)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world().reset();
    // Clears the assets of the case before, so the empty folder checked below is this run's own
    // result.
    fs::remove_all(dirs.assets());
    world().set_state(
        {{"mojang_version_overrides",
          {{"1.20.1",
            {{"assetIndex", {{"url", "{base}" + index_path}, {"id", "17"}, {"sha1", c.sha1}, {"size", c.size}}}}}}}});
    if (!c.fault.is_null()) {
      json fault = c.fault;
      fault["path"] = index_path;
      world().script(fault);
    }
    // The ceilings belong to the client, so each case needs its own, made before install() picks
    // up the pointer. Manifest and version file pass through the same ceilings and must fit within
    // them.
    client = http::Client::create(c.options).value();
    auto r = install();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    // The message is built only when the check fails, and then the list is not empty, so front()
    // has an element to return.
    EXPECT_TRUE(files_under(dirs.asset_indexes()).empty()) << files_under(dirs.asset_indexes()).front();
    EXPECT_FALSE(vanilla_installed(dirs, "1.20.1").value());
  }
}

// Points the index record at the version file, a JSON object without "objects". The record gives
// no hash or size, so nothing is compared. The step ends well with the heading as its last status,
// and the install counts as complete.
TEST_F(VanillaInstallTest, AnIndexWithoutObjectsEndsTheStepWithoutAssetEvents) {
  world().set_state(
      {{"mojang_version_overrides",
        {{"1.20.1",
          {{"assetIndex", {{"url", "{base}/mojang/meta/v1/packages/1.20.1.json"}, {"id", "no-objects"}}}}}}}});
  ASSERT_TRUE(install().ok());
  auto s = statuses();
  EXPECT_EQ(s.back(), "Downloading assets…");
  EXPECT_TRUE(vanilla_installed(dirs, "1.20.1").value());
}

}  // namespace
}  // namespace vt
