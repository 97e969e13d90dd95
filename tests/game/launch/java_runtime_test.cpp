/*
 * Checks the step that downloads a Java archive, unpacks it into `java-N.partial` and moves it to
 * `java-N` once it is whole. A runtime counts as installed when its `javaw.exe` is in place, and a
 * later run then makes no request. The tests call `install` once or several times over the same
 * root, so what one run leaves is what the next one finds. They read the outcome from the returned
 * path, the files, the world's log and the status texts.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/launch/java_runtime.h"
#include "support/game_world.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The first folder is cut off, as its name changes with the release. An entry gives no target when
// it is a folder or has no top folder. The rest is checked after the cut, with either slash:
// `jdk//etc/passwd` leaves a rooted path and `jdk/C:/evil.dll` a drive.
TEST(JavaRuntime, EntryNamesLoseTheirTopFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> target;
  } cases[] = {
      {"jdk21.0.5_11/bin/javaw.exe", "bin/javaw.exe"},
      {"jdk21/lib/a/b.txt", "lib/a/b.txt"},
      {"jdk21/", std::nullopt},
      {"jdk21/bin/", std::nullopt},
      {"javaw.exe", std::nullopt},
      {"jdk/../../evil.dll", std::nullopt},
      {"jdk/bin\\..\\..\\evil.dll", std::nullopt},
      {"jdk//etc/passwd", std::nullopt},
      {"jdk/C:/evil.dll", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(java_entry_target(c.name), c.target) << c.name;
}

// Stands for one launch per call. `on` takes the status texts, so a second launch can record its
// own. `budget` bounds the unpacked content, while `ceilings` bound the download.
struct JavaInstallTest : test::GameWorldTest {
  Result<std::string> install(const std::string& version, App& on, std::uint64_t budget = kJavaRuntimeBudget,
                              const DownloadCeilings& ceilings = {}) {
    LaunchRequest request;
    LaunchContext ctx(on, request, kWindowsTarget);
    ctx.client = client.get();
    ctx.ceilings = ceilings;
    ctx.dirs = dirs;
    ctx.modpack.java_version = version;
    return install_java_runtime(ctx, budget);
  }
};

TEST_F(JavaInstallTest, InstallsOnceWithItsTextsInOrder) {
  auto javaw = install("17", app);
  ASSERT_TRUE(javaw.ok()) << javaw.error();
  EXPECT_EQ(javaw.value(), (root / "java-17/bin/javaw.exe").string());
  auto texts = statuses();
  // At least three texts are there in any run: the check, the start of the download and the
  // extraction. How many progress texts lie between is not fixed, so the loop below goes from
  // index 2 up to the last but one.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "Checking Java 17…");
  EXPECT_EQ(texts[1], "Downloading Java 17 (0%)…");
  EXPECT_EQ(texts.back(), "Extracting Java 17…");
  for (std::size_t i = 2; i + 1 < texts.size(); ++i)
    EXPECT_EQ(texts[i].rfind("Downloading Java 17… (", 0), 0u) << texts[i];
  EXPECT_TRUE(fs::exists(root / "java-17/release"));
  EXPECT_FALSE(fs::exists(root / "java-17.zip")) << "the archive is removed";
  // The step must set the owner's execute bit, or the file could not be started.
  EXPECT_NE(fs::status(javaw.value()).permissions() & fs::perms::owner_exec, fs::perms::none);
  auto log = world().log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/corretto/downloads/latest/amazon-corretto-17-x64-windows-jdk.zip");

  // Installed: only the check, no request.
  world().reset();
  RecordingEventSink second;
  App again{second, runtime};
  ASSERT_TRUE(install("17", again).ok());
  EXPECT_EQ(second.payloads_of("launch-status"), std::vector<json>{"Checking Java 17…"});
  EXPECT_TRUE(world().log().empty());
}

// The archive's record gives no size: it stops at the Java archive's own
// ceiling, not at that of other files, and leaves nothing behind.
TEST_F(JavaInstallTest, AnEndlessArchiveStopsAtTheJavaArchiveCeiling) {
  const std::string path = "/corretto/downloads/latest/amazon-corretto-17-x64-windows-jdk.zip";
  world().script({{"path", path}, {"endless", true}, {"times", 1}});
  auto cut = install("17", app, kJavaRuntimeBudget, {.java_archive = 500, .file = kFileCeiling});
  ASSERT_FALSE(cut.ok());
  // Only the start of the error is fixed, since how much had arrived when the download stopped
  // varies. The count is taken after a piece has come in, so it may pass 500, but by less than 1
  // MiB: below 1049076.
  const std::string head = "Size limit exceeded for " + quoted_path(root / "java-17.zip") +
                           ": at most 500 bytes, received ";
  ASSERT_EQ(cut.error().rfind(head, 0), 0u) << cut.error();
  EXPECT_LT(std::stoull(cut.error().substr(head.size())), 500u + 1024u * 1024u);
  // The partial download and its record go too. They would serve to resume, and an archive over
  // the ceiling is not to be resumed.
  for (const char* name : {"java-17.zip", "java-17.zip.tmp", "java-17.zip.tmp.meta", "java-17"})
    EXPECT_FALSE(fs::exists(root / name)) << name;

  // A small ceiling for other files does not bound the archive.
  world().reset();
  // Makes sure that the archive is larger than 500 bytes; otherwise the small `file` ceiling would
  // prove nothing.
  ASSERT_GT(client->send({.url = world().url(path)})->body.size(), 500u);
  ASSERT_TRUE(install("17", app, kJavaRuntimeBudget, {.java_archive = kJavaArchiveCeiling, .file = 500}).ok());
  EXPECT_TRUE(fs::exists(root / "java-17/release"));
}

TEST_F(JavaInstallTest, ARuntimeCutShortIsNeverUsedAndTheNextLaunchInstallsItWhole) {
  // The damaged entry comes after `javaw.exe`, so the executable is already unpacked when the
  // extraction fails. Unpacked straight into `java-21`, it would make the next run take half a
  // runtime as installed.
  world().set_state({{"corretto_fail_late", true}});
  auto first = install("21", app);
  ASSERT_FALSE(first.ok());
  // The text names the file that failed, as "No space left on device" must.
  EXPECT_EQ(first.error(), "Extract java: " + (root / "java-21.partial/lib/late.bin").string() + ": CRC-32 mismatch");
  EXPECT_FALSE(fs::exists(root / "java-21")) << "javaw.exe had unpacked, but nothing is in the runtime's place";
  EXPECT_TRUE(fs::exists(root / "java-21.zip")) << "the archive stays after a failed extraction";

  // A launcher killed while unpacking leaves its folder beside the runtime.
  fs::create_directories(root / "java-21.partial/bin");
  std::ofstream(root / "java-21.partial/bin/javaw.exe") << "cut";
  std::ofstream(root / "java-21.partial/stale.txt") << "x";

  // Also ends the late failure set above, so the second archive is whole, and the log counts only
  // the requests that follow.
  world().reset();
  auto second = install("21", app);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(world().log().size(), 1u) << "the runtime was not taken as installed";
  EXPECT_TRUE(fs::exists(root / "java-21/release"));
  // The planted `cut` is 3 bytes long, so a larger file is the one from the archive.
  EXPECT_GT(fs::file_size(root / "java-21/bin/javaw.exe"), 3u);
  for (const char* gone : {"java-21/stale.txt", "java-21/lib/late.bin", "java-21.partial", "java-21.zip"})
    EXPECT_FALSE(fs::exists(root / gone)) << gone;
}

// A launcher stopped right after the runtime moved into place leaves the
// archive beside it: the next check removes it and asks for nothing.
TEST_F(JavaInstallTest, AnArchiveLeftBesideAnInstalledRuntimeGoesAtTheNextCheck) {
  ASSERT_TRUE(install("21", app).ok());
  std::ofstream(root / "java-21.zip") << "left behind";
  world().reset();
  RecordingEventSink second;
  App again{second, runtime};
  auto javaw = install("21", again);
  ASSERT_TRUE(javaw.ok()) << javaw.error();
  EXPECT_EQ(javaw.value(), (root / "java-21/bin/javaw.exe").string());
  EXPECT_FALSE(fs::exists(root / "java-21.zip"));
  EXPECT_EQ(second.payloads_of("launch-status"), std::vector<json>{"Checking Java 21…"});
  EXPECT_TRUE(world().log().empty());
}

// What an older launcher left in the runtime's place holds no executable:
// it goes whole before the new runtime moves in.
TEST_F(JavaInstallTest, AnOldRuntimeFolderWithoutItsExecutableIsReplacedWhole) {
  // The folder alone does not make an installed runtime. Merging the new files into it would keep
  // `stale.dll`.
  fs::create_directories(root / "java-21/lib");
  std::ofstream(root / "java-21/lib/stale.dll") << "old";
  auto javaw = install("21", app);
  ASSERT_TRUE(javaw.ok()) << javaw.error();
  EXPECT_TRUE(fs::is_regular_file(root / "java-21/bin/javaw.exe"));
  EXPECT_TRUE(fs::exists(root / "java-21/release"));
  EXPECT_FALSE(fs::exists(root / "java-21/lib/stale.dll"));
  EXPECT_FALSE(fs::exists(root / "java-21.partial"));
}

// A link entry's content is its target's name: it is neither made a link
// nor written out as a file.
TEST_F(JavaInstallTest, LinkEntriesAreNeverWritten) {
  world().set_state({{"corretto_links",
                      {{"jdk21.0.5_11/bin/java.exe", "javaw.exe"}, {"jdk21.0.5_11/lib/outside", "/etc/passwd"}}}});
  ASSERT_TRUE(install("21", app).ok());
  // `symlink_status` looks at the entry itself. Plain `exists` follows a link and would miss one
  // whose target is not there.
  for (const char* name : {"java-21/bin/java.exe", "java-21/lib/outside"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / name))) << name;
  EXPECT_TRUE(fs::exists(root / "java-21/lib/modules.txt"));
}

TEST_F(JavaInstallTest, AnInterruptedDownloadIsResumedByTheNextLaunch) {
  const std::string path = "/corretto/downloads/latest/amazon-corretto-21-x64-windows-jdk.zip";
  // The connection breaks after 200 bytes, once. The log holds two requests in all, so the first
  // launch did not try again by itself; the second asks for the bytes from 200 on and keeps what
  // had arrived.
  world().script({{"path", path}, {"drop_after", 200}, {"times", 1}});
  ASSERT_FALSE(install("21", app).ok());
  EXPECT_FALSE(fs::exists(root / "java-21"));
  auto second = install("21", app);
  ASSERT_TRUE(second.ok()) << second.error();
  auto log = world().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["headers"].value("range", ""), "bytes=200-");
}

// A climbing entry is passed over without failing the rest: `ok.txt` from the same archive is
// unpacked.
TEST_F(JavaInstallTest, ClimbingEntriesAreSkipped) {
  world().set_state({{"corretto_extra", {{"jdk21.0.5_11/../../escaped.txt", "x"}, {"jdk21.0.5_11/ok.txt", "y"}}}});
  ASSERT_TRUE(install("21", app).ok());
  EXPECT_TRUE(fs::exists(root / "java-21/ok.txt"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(root / "escaped.txt"));
}

TEST_F(JavaInstallTest, FailuresNameWhatWentWrong) {
  // Here the extraction itself succeeds, but nothing lands at `bin/javaw.exe`. The step looks for
  // the executable afterwards instead of relying on a clean unpacking.
  world().set_state({{"corretto_flat", true}});
  auto flat = install("21", app);
  ASSERT_FALSE(flat.ok());
  EXPECT_EQ(flat.error(),
            "Java 21 installation failed — executable not found at " + (root / "java-21/bin/javaw.exe").string());
  // An archive that unpacked whole but holds no runtime is not kept for the next launch.
  EXPECT_FALSE(fs::exists(root / "java-21.zip"));

  world().set_state({{"corretto_missing", {"8"}}});
  auto missing = install("8", app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "HTTP 404 Not Found for " + java_download_url("8"));

  // The version becomes part of the folder's name, so one that climbs is refused.
  auto unsafe = install("../21", app);
  EXPECT_FALSE(unsafe.ok());
  EXPECT_FALSE(fs::exists(root.parent_path() / "21"));

  world().reset();
  // The sizes declared in the archive are held against the budget of 1000 bytes, and a refused
  // archive leaves neither the runtime's folder nor the partial one.
  auto over_budget = install("22", app, 1000);
  ASSERT_FALSE(over_budget.ok());
  EXPECT_EQ(over_budget.error(), "Read java zip: the archive declares more than 1000 bytes of content");
  EXPECT_FALSE(fs::exists(root / "java-22"));
  EXPECT_FALSE(fs::exists(root / "java-22.partial"));
}

}  // namespace
}  // namespace vt
