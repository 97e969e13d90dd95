// Skin upload and cape change on the active account.
#include <gtest/gtest.h>

#include <fstream>

#include "app/login_commands.h"
#include "auth/login/skin_cape.h"
#include "login_support.h"

namespace vt::login {
namespace {

using login_test::kUuid;
using login_test::LoginWorldTest;
using login_test::ms_account;
using login_test::requests_to;

// The token seed_active gives the account and also has the test world accept.
const char* kLookLiveMc = "VTSECRET-live-mc-0201";
const char* kRefresh = "VTSECRET-seed-refresh-0201";
// What the skin service is sent only when a file begins with it.
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
// A whole 64 x 64 skin of one colour, as a picture program writes it.
const std::string kSmallSkin(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x40\x00\x00\x00\x40\x08"
    "\x06\x00\x00\x00\xaa\x69\x71\xde\x00\x00\x00\x66\x49\x44\x41\x54\x78\xda\xed\xd0\x31\x11\x00\x00\x04"
    "\x00\x40\x8d\xec\x42\xe9\xbf\x91\xc3\xf9\xe1\x0b\x7c\x54\xe7\x7c\x16\x02\x04\x08\x10\x20\x40\x80\x00"
    "\x01\x02\x04\x08\x10\x20\x40\x80\x00\x01\x02\x04\x08\x10\x20\x40\x80\x00\x01\x02\x04\x08\x10\x20\x40"
    "\x80\x00\x01\x02\x04\x08\x10\x20\x40\x80\x00\x01\x02\x04\x08\x10\x20\x40\x80\x00\x01\x02\x04\x08\x10"
    "\x20\x40\x80\x00\x01\x02\x04\x08\x10\x20\x40\xc0\x7d\x0b\x0d\x9d\x61\xb4\xc5\xf9\x8f\x5e\x00\x00\x00"
    "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    159);

// Adds to the shared login fixture a ready Microsoft account and a way to put a skin file on disk.
class Look : public LoginWorldTest {
 protected:
  // Pass nullopt for an account that cannot be renewed.
  void seed_active(std::optional<std::string> refresh = std::string(kRefresh)) {
    // Makes the world accept the account's token. Without this the session check would renew it
    // first, and the request counts and bearer tokens in these tests would differ.
    world().set_state({{"signin_mc_tokens", {kLookLiveMc}}});
    t.seed({ms_account(kUuid, std::move(refresh), std::string(kLookLiveMc))}, kUuid);
  }
  // Each call overwrites the same skin.png, so only the latest content exists. The temporary
  // stream closes at the end of its statement, which puts the bytes on disk before the path is
  // returned.
  std::string skin_file(const std::string& bytes) {
    auto path = t.home / "skin.png";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST_F(Look, NeedsAnActiveAccountWithAMinecraftToken) {
  // Nothing has been seeded yet, so there is no account at all.
  Status none = change_cape(t.app, "cape-1");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No active account found");

  MinecraftAccount offline;
  offline.uuid = "0123456789abcdef0123456789abcdef";
  offline.name = "Off";
  offline.type = "offline";
  t.seed({offline}, offline.uuid);
  // The content "png" is no PNG picture, yet the token error is the one reported: the account is
  // checked before the file.
  Status skin = upload_skin(t.app, skin_file("png"), "slim");
  ASSERT_FALSE(skin);
  EXPECT_EQ(skin.error(), "Failed to obtain a valid MC token");
  EXPECT_TRUE(world().log().empty());
}

TEST_F(Look, UploadsTheSkinAsVariantThenFileAndRenewsTheAccount) {
  seed_active();
  const std::string& bytes = kSmallSkin;
  ASSERT_TRUE(upload_skin(t.app, skin_file(bytes), "slim"));
  // An update with an empty object changes nothing and is used here to read the world's state.
  json seen = world().set_state(json::object())["signin_skins_seen"];
  ASSERT_EQ(seen.size(), 1u);
  // The order counts as well: the variant part has to come before the file part.
  EXPECT_EQ(seen[0]["names"], json({"variant", "file"}));
  EXPECT_EQ(seen[0]["variant"], "slim");
  // The variant is a plain form field, so its part must carry no content type; only the file part
  // has one.
  EXPECT_TRUE(seen[0]["variant_content_type"].is_null());
  EXPECT_EQ(seen[0]["filename"], "skin.png");
  EXPECT_EQ(seen[0]["content_type"], "image/png");
  EXPECT_EQ(seen[0]["size"], bytes.size());
  auto upload = requests_to(world().log(), "/minecraft/profile/skins");
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_EQ(upload[0]["headers"]["authorization"], std::string("Bearer ") + kLookLiveMc);
  // Renewed afterwards: the stored account shows the new skin.
  auto stored = t.stored();
  ASSERT_EQ(stored.size(), 1u);
  // The upload's own answer is not what is checked here: the address reaches the store through the
  // renewal that follows, which reads the profile again.
  EXPECT_EQ(stored[0].skin_url, std::optional<std::string>("http://textures.minecraft.net/texture/skin-upload-1"));
  EXPECT_EQ(stored[0].skin_model, std::optional<std::string>("slim"));
}

TEST_F(Look, ARefusedUploadReportsTheBodyAndSkipsTheRenewal) {
  seed_active();
  // The bare eight-byte signature is enough to pass the local picture check. The variant "wide" is
  // not refused locally either, so the refusal comes from the service and its body ends up in the
  // message.
  Status s = upload_skin(t.app, skin_file(kPngSignature), "wide");
  EXPECT_EQ(s.error(), R"(Failed to upload skin to Mojang: {"path": "/minecraft/profile/skins", )"
                       R"("errorMessage": "Invalid skin variant"})");
  // A renewal starts with a token request, so the lack of one shows that none was tried after the
  // refusal.
  EXPECT_TRUE(requests_to(world().log(), "/oauth20_token.srf").empty());

  // The connection drops after 2 of the 8 body bytes. A body that cannot be read to its end adds
  // nothing to the message, not even the part that arrived.
  world().script(
      {{"path", "/mc-services/minecraft/profile/skins"}, {"status", 500}, {"body", "abcdefgh"}, {"drop_after", 2}});
  Status cut = upload_skin(t.app, skin_file(kPngSignature), "slim");
  EXPECT_EQ(cut.error(), "Failed to upload skin to Mojang: ");
}

TEST_F(Look, AMissingFileFailsAfterTheSessionCheckWithoutAnUpload) {
  seed_active();
  Status s = upload_skin(t.app, (t.home / "nope.png").string(), "classic");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Failed to read file: No such file or directory (os error 2)");
  // The one profile request is the session check, which shows that the file is opened only after
  // the account has been accepted.
  EXPECT_EQ(requests_to(world().log(), "/minecraft/profile").size(), 1u);
  EXPECT_TRUE(requests_to(world().log(), "/skins").empty());
}

// The page names the path: the launcher's own files, devices and huge files
// never go out, whatever way the path takes to them.
TEST_F(Look, OnlyAPlainSkinSizedFileOutsideTheLauncherFolderIsSent) {
  namespace fs = std::filesystem;
  seed_active();
  const fs::path own = t.home.path() / "net.hollowfen.vantorine" / ".vantorine";
  // Confirms the launcher's files are where the cases expect them; otherwise a refusal below might
  // only mean that the path does not exist.
  ASSERT_TRUE(fs::is_regular_file(own / "token.key"));
  ASSERT_TRUE(fs::is_regular_file(own / "accounts.json"));
  // A symbolic link can be followed back into the launcher's folder, so it is refused with the
  // folder message.
  fs::create_symlink(own / "token.key", t.home / "key-link.png");
  fs::create_symlink(own, t.home / "folder-link");
  // A hard link is a second name for the same file, and its path never leads into the folder. Only
  // comparing file identity can catch it, hence the separate message.
  fs::create_hard_link(own / "token.key", t.home / "key-hard.png");
  ASSERT_TRUE(fs::is_regular_file(own / "accounts.json.lock"));
  fs::create_hard_link(own / "accounts.json.lock", t.home / "lock-hard.png");
  fs::create_directories(t.home / "sub");
  std::ofstream(t.home / "huge.png").close();
  // One byte over the limit of 4 * 1024 * 1024 = 4194304. Resizing sets the length without writing
  // the content.
  fs::resize_file(t.home / "huge.png", 4 * 1024 * 1024 + 1);
  const std::string own_folder = "Failed to read file: Inside the launcher's own folder";
  const std::string own_file = "Failed to read file: One of the launcher's own files";
  // The exact message is part of each case, so a path refused for the wrong reason fails too.
  struct Case {
    const char* what;
    fs::path path;
    std::string error;
  };
  const Case refused[] = {
      {"token key", own / "token.key", own_folder},
      {"account store", own / "accounts.json", own_folder},
      {"link to the token key", t.home / "key-link.png", own_folder},
      {"through a linked folder", t.home / "folder-link" / "accounts.json", own_folder},
      {"dot-dot into the folder", t.home / "sub" / ".." / "net.hollowfen.vantorine" / ".vantorine" / "token.key",
       own_folder},
      {"a folder", t.home / "sub", "Failed to read file: Not a regular file"},
      {"over 4 MiB", t.home / "huge.png", "Failed to read file: Larger than 4194304 bytes"},
      {"endless device", "/dev/zero", "Failed to read file: Not a regular file"},
      {"hard link to the token key", t.home / "key-hard.png", own_file},
      {"hard link to a lock file", t.home / "lock-hard.png", own_file},
      {"the process's environment", "/proc/self/environ", "Failed to read file: Not a regular file"},
      {"a kernel setting", "/sys/devices/system/cpu/online", "Failed to read file: Not a regular file"},
  };
  // The system reports this entry as a regular file, so the file type alone cannot explain the
  // refusal expected in the table.
  ASSERT_TRUE(fs::is_regular_file("/sys/devices/system/cpu/online"));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Status s = upload_skin(t.app, c.path.string(), "classic");
    EXPECT_FALSE(s);
    EXPECT_EQ(s.error(), c.error);
  }
  // Checked once after the loop, so it covers all the refused paths together.
  EXPECT_TRUE(requests_to(world().log(), "/skins").empty());

  // A plain file at the limit, through a link from outside, still goes out.
  std::string png = kPngSignature;
  // Exactly 4194304 bytes, the largest size accepted, and still beginning with the signature so
  // that the picture check passes as well.
  png.resize(4 * 1024 * 1024, '\0');
  // The link itself is no reason to refuse: what counts is the file it leads to, here skin.png
  // outside the launcher's folder.
  fs::create_symlink(skin_file(png), t.home / "skin-link.png");
  Status sent = upload_skin(t.app, (t.home / "skin-link.png").string(), "classic");
  ASSERT_TRUE(sent) << sent.error();
  json seen = world().set_state(json::object())["signin_skins_seen"];
  ASSERT_EQ(seen.size(), 1u) << seen;
  EXPECT_EQ(seen[0]["size"], png.size());
}

// The skin service gets pictures only: whatever else the page names stays
// here, an old copy of the account store under a link that outlived a save
// too, and the player is told why.
TEST_F(Look, OnlyAFileBeginningAsAPngIsSent) {
  namespace fs = std::filesystem;
  // Writes the first version of the account store, the one the hard link below will hold on to.
  seed_active();
  const fs::path accounts = t.home.path() / "net.hollowfen.vantorine" / ".vantorine" / "accounts.json";
  // Must be made before the store is saved again, while both names still mean the same file.
  fs::create_hard_link(accounts, t.home / "old-accounts.png");
  // The store is replaced whole: the link keeps the version before.
  MinecraftAccount offline;
  offline.uuid = "0123456789abcdef0123456789abcdef";
  offline.name = "Off";
  offline.type = "offline";
  t.seed({ms_account(kUuid, std::string(kRefresh), std::string(kLookLiveMc)), offline}, kUuid);
  // Proves that the link is no longer one of the launcher's current files. The identity check
  // cannot catch it now, so only the look at its content can.
  ASSERT_FALSE(fs::equivalent(accounts, t.home / "old-accounts.png"));
  // Rules out that the old store is refused merely for being empty or too short.
  ASSERT_GT(fs::file_size(t.home / "old-accounts.png"), 100u);

  // Returns the path so that files can be created inside the table itself; all of them exist
  // before the loop starts.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(t.home / name, std::ios::binary) << bytes;
    return t.home / name;
  };
  const struct {
    const char* what;
    fs::path path;
  } refused[] = {
      {"a text file", write("notes.png", "player notes, not a picture\n")},
      {"an earlier account store", t.home / "old-accounts.png"},
      {"an empty file", write("empty.png", "")},
      {"the signature cut short", write("short.png", kPngSignature.substr(0, 7))},
      {"the signature one byte in", write("late.png", " " + kPngSignature + "IHDR")},
      {"another picture", write("photo.jpg", "\xff\xd8\xff\xe0 JFIF")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Status s = upload_skin(t.app, c.path.string(), "classic");
    // A wrongly accepted file shows up as "sent" in the comparison, so the error is read only when
    // there is one.
    EXPECT_EQ(s ? std::string("sent") : s.error(), "Failed to read file: the file is not a PNG picture");
  }
  EXPECT_EQ(requests_to(world().log(), "/skins").size(), 0u);
}

// The launcher's folder is compared as the system resolves it: reached
// through a linked data folder, its files are still its own.
TEST_F(Look, TheLauncherFolderIsItsOwnThroughALinkedDataFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(t.home / "real-data");
  fs::create_directory_symlink(t.home / "real-data", t.home / "data-link");
  // Set before seeding, so the store and its key are created through the linked folder.
  test::ScopedEnv linked("XDG_DATA_HOME", (t.home / "data-link").string());
  seed_active();
  const fs::path own = fs::path("net.hollowfen.vantorine") / ".vantorine" / "token.key";
  // Shows that the key really lies in the linked folder's target, which makes the two paths below
  // two names for one file.
  ASSERT_TRUE(fs::is_regular_file(t.home / "real-data" / own));
  // Both the direct and the linked path have to be refused, so comparing the path's text with the
  // configured folder would not be enough.
  for (const fs::path& path : {t.home / "real-data" / own, t.home / "data-link" / own}) {
    Status s = upload_skin(t.app, path.string(), "classic");
    EXPECT_EQ(s.error(), "Failed to read file: Inside the launcher's own folder") << path;
  }
  EXPECT_TRUE(requests_to(world().log(), "/skins").empty());
}

// A cape id, the request it must lead to and the outcome.
struct CapeCase {
  const char* what;
  std::string cape_id;
  std::string method;
  std::string body;
  std::string error;  // empty: success
  // Failures name the case, not its bytes.
  friend void PrintTo(const CapeCase& c, std::ostream* os) { *os << c.what; }
};

// The base fixture is already a test class, so the parameter is added through the interface and
// not through TestWithParam.
class CapeChange : public Look, public ::testing::WithParamInterface<CapeCase> {};

TEST_P(CapeChange, PicksTheRequestByTheCapeId) {
  const auto& c = GetParam();
  seed_active();
  Status s = change_cape(t.app, c.cape_id);
  auto sent = requests_to(world().log(), "/minecraft/profile/capes/active");
  // A cape the player does not own is still sent once; the refusal is the service's.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], c.method);
  EXPECT_EQ(sent[0]["body"], c.body);
  if (c.method == "PUT") {
    EXPECT_EQ(sent[0]["headers"]["content-type"], "application/json");
  }
  EXPECT_EQ(sent[0]["headers"]["authorization"], std::string("Bearer ") + kLookLiveMc);
  if (c.error.empty()) {
    EXPECT_TRUE(s) << s.error();
    auto stored = t.stored();
    ASSERT_EQ(stored.size(), 1u);
    // Stays absent for a DELETE, since the stored account must then have no active cape.
    std::optional<std::string> active;
    if (c.method == "PUT") active = c.cape_id;
    EXPECT_EQ(stored[0].active_cape_id, active);
  } else {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.error);
  }
}

// Only the empty id and the exact "none" remove the cape. "None" and "none " are sent as ordinary
// ids and refused by the service. The case names become test names unchanged, so they must hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, CapeChange,
    ::testing::Values(CapeCase{"empty", "", "DELETE", ""}, CapeCase{"none", "none", "DELETE", ""},
                      CapeCase{"owned", "cape-1", "PUT", R"({"capeId":"cape-1"})"},
                      CapeCase{"none_in_capitals", "None", "PUT", R"({"capeId":"None"})",
                               R"(Failed to update cape in Mojang: {"path": "/minecraft/profile/capes/active", )"
                               R"("errorMessage": "profile does not own cape"})"},
                      CapeCase{"none_with_space", "none ", "PUT", R"({"capeId":"none "})",
                               R"(Failed to update cape in Mojang: {"path": "/minecraft/profile/capes/active", )"
                               R"("errorMessage": "profile does not own cape"})"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Look, AFailedRenewalAfterTheChangeIsNotReported) {
  seed_active(std::nullopt);  // no refresh token: the renewal cannot run
  // The cape was changed, so the call succeeds although the account cannot be renewed afterwards.
  EXPECT_TRUE(change_cape(t.app, "none"));
  EXPECT_TRUE(requests_to(world().log(), "/oauth20_token.srf").empty());
}

TEST_F(Look, AnExpiredTokenIsRenewedBeforeTheChange) {
  // Seeds directly and not through seed_active, so the world does not know this token and the
  // session check finds it refused.
  t.seed({ms_account(kUuid, std::string(kRefresh), std::string("VTSECRET-expired-mc-0201"))}, kUuid);
  ASSERT_TRUE(change_cape(t.app, "cape-1"));
  auto log = world().log();
  auto cape = requests_to(log, "/capes/active");
  ASSERT_EQ(cape.size(), 1u);
  // The first token issued belongs to the renewal before the change. The request has to carry that
  // one, neither the expired token nor the one issued afterwards.
  json issued = world().set_state(json::object())["signin_issued"]["mcat"];
  EXPECT_EQ(cape[0]["headers"]["authorization"], "Bearer " + issued[0].get<std::string>());
  EXPECT_EQ(requests_to(log, "/oauth20_token.srf").size(), 2u) << "renewed before and after";
  EXPECT_EQ(t.stored().at(0).active_cape_id, std::optional<std::string>("cape-1"));
}

TEST_F(Look, CommandArgumentsAreTakenByTheirNamesBeforeAnythingRuns) {
  seed_active();
  // The file exists, so a failure below can only come from the arguments.
  std::string file = skin_file("png");
  using Body = Result<json> (*)(App&, const json&);
  // Pairs each command with one faulty set of arguments. The names are matched exactly, so
  // "file_path" does not stand in for "filePath", and a value of the wrong type gets another
  // message than a missing key.
  struct {
    Body body;
    json args;
    std::string error;
  } cases[] = {
      {cmd_upload_skin,
       {{"variant", "slim"}},
       "invalid args `filePath` for command `upload_skin`: command upload_skin missing required key filePath"},
      {cmd_upload_skin,
       {{"file_path", file}, {"variant", "slim"}},
       "invalid args `filePath` for command `upload_skin`: command upload_skin missing required key filePath"},
      {cmd_upload_skin,
       {{"filePath", file}},
       "invalid args `variant` for command `upload_skin`: command upload_skin missing required key variant"},
      {cmd_upload_skin,
       {{"filePath", file}, {"variant", true}},
       "invalid args `variant` for command `upload_skin`: invalid type: boolean `true`, expected a string"},
      {cmd_change_cape,
       {{"cape_id", "cape-1"}},
       "invalid args `capeId` for command `change_cape`: command change_cape missing required key capeId"},
      {cmd_change_cape,
       {{"capeId", nullptr}},
       "invalid args `capeId` for command `change_cape`: invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.body(t.app, c.args).error(), c.error) << c.args;
  EXPECT_EQ(cmd_refresh_account(t.app, {{"uuid", 5}}).error(),
            "invalid args `uuid` for command `refresh_account`: invalid type: integer `5`, expected a string");
  // An active account is seeded, so a body that ran would have left at least a session check in
  // the log.
  EXPECT_TRUE(world().log().empty()) << "no body ran";

  ASSERT_TRUE(cmd_change_cape(t.app, {{"capeId", "cape-1"}})) << "the right keys reach the body";
  EXPECT_EQ(requests_to(world().log(), "/capes/active").size(), 1u);
}

}  // namespace
}  // namespace vt::login
