/*
 * Checks the Java command line built from the launch inputs and from the version and profile files
 * on disk. The fixture sets up a small vanilla game; a test changes an input or a file and builds
 * again, and the new build must reflect it. The inputs hold pointers to the fixture's folders and
 * account, so a change to the account shows without setting them again. One test goes on to start
 * the process, with a program that does not exist.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/launch/launch_command_line.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The folders come first because a stream does not create them. Binary mode keeps line ends as
// given.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// `root` is declared before `dirs`, whose initializer reads its path; members are built in this
// order.
struct CommandLineTest : ::testing::Test {
  test::TempDir root;
  GameDirs dirs{root.path()};
  MinecraftAccount account;
  GameLaunchInputs in;

  void SetUp() override {
    account.uuid = "0123456789abcdef0123456789abcdef";
    account.name = "Steve";
    account.type = "offline";
    in.java = "/rt/bin/javaw.exe";
    in.dirs = &dirs;
    in.mc_version = "1.20.1";
    in.loader = "vanilla";
    in.account = &account;
    in.mc_settings = {1280, 720, false, false, false};
    in.java_settings = {512, 2048, ""};
    in.server_host = "play.example";
    // Of five libraries only `com/a/a.jar` reaches the class path. The second is not on disk, the
    // third has only natives, the fourth has text for an artifact, and the fifth climbs out of the
    // folder. None of them fails the build.
    write(dirs.versions() / "1.20.1.json", R"({"mainClass":"net.minecraft.client.main.Main",
      "assetIndex":{"id":"5"},
      "libraries":[{"downloads":{"artifact":{"path":"com/a/a.jar"}}},
                   {"downloads":{"artifact":{"path":"com/gone/gone.jar"}}},
                   {"downloads":{"classifiers":{"natives-windows":{"path":"n.jar"}}}},
                   {"downloads":{"artifact":"odd"}},
                   {"downloads":{"artifact":{"path":"../../escape.jar"}}}]})");
    // An empty file is enough, since the build looks only at whether the jar exists.
    write(dirs.libraries() / "com/a/a.jar", "");
  }

  std::vector<std::string> args() {
    auto cmd = build_launch_command(in);
    EXPECT_TRUE(cmd.ok()) << cmd.error();
    return cmd.ok() ? cmd->args : std::vector<std::string>{};
  }
  // Gives the argument behind the first match. The bound `i + 1 < a.size()` also holds for an
  // empty list, where `size() - 1` would wrap around, and a flag in last place counts as absent.
  static std::string after(const std::vector<std::string>& a, const std::string& flag) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] == flag) return a[i + 1];
    return "<absent>";
  }
  static bool has(const std::vector<std::string>& a, const std::string& flag) {
    return std::find(a.begin(), a.end(), flag) != a.end();
  }
};

TEST_F(CommandLineTest, VanillaArgumentsInTheirOrder) {
  auto cmd = build_launch_command(in);
  ASSERT_TRUE(cmd.ok()) << cmd.error();
  // The game's own jar stands last, behind the libraries, joined with the `:` used outside
  // Windows.
  std::string cp = (dirs.libraries() / "com/a/a.jar").string() + ":" + (dirs.versions() / "1.20.1.jar").string();
  // The order matters to Java: what stands before the main class goes to the virtual machine, what
  // follows goes to the game. An offline account gets the token `0` and the user type `legacy`.
  std::vector<std::string> expected = {"-Djava.library.path=" + dirs.natives().string(),
                                       "-Xmx2048M",
                                       "-Xms512M",
                                       "-cp",
                                       cp,
                                       "net.minecraft.client.main.Main",
                                       "--username",
                                       "Steve",
                                       "--version",
                                       "1.20.1",
                                       "--gameDir",
                                       dirs.instance().string(),
                                       "--assetsDir",
                                       dirs.assets().string(),
                                       "--assetIndex",
                                       "5",
                                       "--uuid",
                                       account.uuid,
                                       "--accessToken",
                                       "0",
                                       "--userType",
                                       "legacy",
                                       "--versionType",
                                       "release",
                                       "--width",
                                       "1280",
                                       "--height",
                                       "720"};
  EXPECT_EQ(cmd->args, expected);
  EXPECT_EQ(cmd->program, "/rt/bin/javaw.exe");
  EXPECT_EQ(cmd->working_dir, dirs.instance());
}

TEST_F(CommandLineTest, AccountWindowAndServerVariants) {
  account.type = "microsoft";
  auto a = args();
  EXPECT_EQ(after(a, "--accessToken"), "0") << "a Microsoft account without a token";
  EXPECT_EQ(after(a, "--userType"), "msa");
  account.mc_access_token = "mc-token";
  EXPECT_EQ(after(args(), "--accessToken"), "mc-token");

  // Full screen takes the place of both size arguments, and the server to join goes to the very
  // end.
  in.mc_settings.fullscreen = true;
  in.mc_settings.auto_connect = true;
  a = args();
  EXPECT_TRUE(has(a, "--fullscreen"));
  EXPECT_FALSE(has(a, "--width"));
  EXPECT_FALSE(has(a, "--height"));
  EXPECT_EQ(after(a, "--quickPlayMultiplayer"), "play.example:25565");
  EXPECT_EQ(a.back(), "play.example:25565");
}

TEST_F(CommandLineTest, JvmArgumentsSplitAtUnicodeWhiteSpace) {
  in.java_settings.jvm_args = "-XX:+UseG1GC  -Dfoo=a b\u00a0\"-Dq\"\t\n";
  auto a = args();
  // The first three arguments are the library path and the two memory limits, so the user's own
  // start at index 3 and `-cp` follows them. Quotes have no meaning here: `-Dfoo=a b` is split in
  // two, and `"-Dq"` keeps its quotes. The no-break space separates like any other.
  std::vector<std::string> jvm(a.begin() + 3, a.begin() + 7);
  EXPECT_EQ(jvm, (std::vector<std::string>{"-XX:+UseG1GC", "-Dfoo=a", "b", "\"-Dq\""}));
  in.java_settings.jvm_args = "   ";
  EXPECT_EQ(args()[3], "-cp");
}

TEST_F(CommandLineTest, FabricProfileChoiceAndClassPathOrder) {
  in.loader = "fabric";
  // Has no `mainClass`, so the built-in Fabric main class is expected. It lists 0.16.9 alone.
  write(dirs.versions() / "fabric-1.20.1.json", R"({"libraries":[{"name":"net.fabricmc:fabric-loader:0.16.9"}]})");
  write(dirs.libraries() / "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar", "");
  write(dirs.libraries() / "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar", "");
  auto a = args();
  EXPECT_EQ(after(a, "-cp").find((dirs.libraries() / "net/fabricmc/fabric-loader/0.16.9").string()), 0u)
      << "Fabric libraries come first";
  EXPECT_TRUE(has(a, std::string(kFabricMainClass))) << "no mainClass in the profile";

  // A listed fabric-1.20.1-*.json wins over fabric-1.20.1.json.
  write(dirs.versions() / "fabric-1.20.1-0.16.10.json",
        R"({"mainClass":"knot.Main","libraries":[{"name":"net.fabricmc:fabric-loader:0.16.10"},{"name":5}]})");
  // The entry with a number for a name is passed over, and the rest of the profile still counts.
  a = args();
  EXPECT_TRUE(has(a, "knot.Main"));
  EXPECT_NE(after(a, "-cp").find("0.16.10"), std::string::npos);

  // A blank pin is no pin; a pin without its profile fails.
  write(dirs.instance() / "fabric_version_dependant.txt", " \n");
  EXPECT_TRUE(has(args(), "knot.Main"));
  // No fallback here: the profile for 0.16.10 is on disk, but a pin names one exact file, and
  // starting another loader would go against it.
  write(dirs.instance() / "fabric_version_dependant.txt", "0.15.0\n");
  auto cmd = build_launch_command(in);
  ASSERT_FALSE(cmd.ok());
  // `rfind` with position 0 tests for a prefix. The rest of the text is left open here, and the
  // next line looks for the file's name in it.
  EXPECT_EQ(cmd.error().rfind("Read fabric JSON: ", 0), 0u) << cmd.error();
  EXPECT_NE(cmd.error().find("fabric-1.20.1-0.15.0.json"), std::string::npos) << cmd.error();

  // The pin without a profile is still in place, yet the build succeeds: for another loader the
  // pin is not consulted.
  in.loader = "Fabric";
  EXPECT_TRUE(has(args(), "net.minecraft.client.main.Main")) << "the loader name is case-sensitive";
}

TEST_F(CommandLineTest, VersionFileFailures) {
  write(dirs.versions() / "1.20.1.json", "{not json");
  auto bad = build_launch_command(in);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Parse version JSON: ", 0), 0u) << bad.error();
  fs::remove(dirs.versions() / "1.20.1.json");
  auto missing = build_launch_command(in);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Read version JSON: ", 0), 0u) << missing.error();

  // An empty object is a usable version file. The asset index falls back to the game version and
  // the main class to the vanilla one.
  write(dirs.versions() / "1.20.1.json", "{}");
  auto a = args();
  EXPECT_EQ(after(a, "--assetIndex"), "1.20.1");
  EXPECT_TRUE(has(a, "net.minecraft.client.main.Main"));
  EXPECT_EQ(after(a, "-cp"), (dirs.versions() / "1.20.1.jar").string()) << "the jar is listed even when missing";
}

TEST_F(CommandLineTest, StartFailureIsReported) {
  // Building does not look for the program, so a missing one shows only when the process is
  // started.
  in.java = (root / "java-21/bin/javaw.exe").string();
  auto cmd = build_launch_command(in);
  ASSERT_TRUE(cmd.ok());
  auto pid = start_game_process(cmd.value());
  ASSERT_FALSE(pid.ok());
  EXPECT_EQ(pid.error().rfind("Failed to launch Minecraft: ", 0), 0u) << pid.error();
}

}  // namespace
}  // namespace vt
