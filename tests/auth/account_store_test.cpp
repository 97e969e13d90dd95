/*
 * Drives the account store through its free functions and checks both sides of it: the lists and
 * active id it answers, and the bytes it leaves in accounts.json. A test puts content on disk by
 * hand or by a save, and calls restart() where the answer has to come from the file and not from
 * the running App. A table test covers which contents can be read and what becomes of the rest;
 * the tests after it cover folder rights, token protection, failed writes and the rules for
 * changing the list.
 */
#include <gtest/gtest.h>

#include "account_fixture.h"
#include "platform/token_protect.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Leaves out tokens, skin and cape details, so tests that depend on those compare whole
// MinecraftAccount values instead. An account without capes gives "u1 Ana offline capes=0".
std::string summary(const MinecraftAccount& a) {
  return a.uuid + " " + a.name + " " + a.type + " capes=" + std::to_string(a.capes.size());
}

std::vector<std::string> summaries(const std::vector<MinecraftAccount>& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(summary(a));
  return out;
}

// Holds no token keys and names no active account; a test that needs an active id adds it through
// the second argument of with_accounts.
const char* const kValid =
    R"({"uuid":"u1","name":"Ana","type":"offline","skin_url":null,"skin_model":null,"cape_url":null,"capes":[],"active_cape_id":null})";

// How the store saves content it cannot use. Moved: the first read already takes accounts.json out
// of its place. Copied: the file stays where it is, and a copy appears by the time the list is
// saved over.
enum class Aside { None, Moved, Copied };

struct LoadCase {
  const char* label;
  std::optional<std::string> content;  // none: no file
  std::vector<std::string> expected;
  Aside aside;
  // Judged apart from the list: "accounts not an array" gives no accounts but still answers "u1".
  std::optional<std::string> active;
};

// The extra text lands directly behind the closing bracket, so it must bring its own leading
// comma: ,"active_account":"u1" ends up as {"accounts":[...],"active_account":"u1"}.
std::string with_accounts(const std::string& items, const std::string& extra = "") {
  return R"({"accounts":[)" + items + "]" + extra + "}";
}

// One unreadable entry voids the whole list: "one without capes among valid" expects no accounts
// although two entries are fine. A missing type reads as microsoft, but an explicit null type is
// refused. The array form needs exactly ten values; nine or eleven are refused.
TEST_F(AccountStoreTest, FileContentsGiveTheseLists) {
  const std::string ok = kValid;
  const std::vector<LoadCase> cases = {
      {"no file", std::nullopt, {}, Aside::None, std::nullopt},
      {"empty object", "{}", {}, Aside::None, std::nullopt},
      {"valid with active",
       with_accounts(ok, R"(,"active_account":"u1")"),
       {"u1 Ana offline capes=0"},
       Aside::None,
       "u1"},
      {"missing type reads microsoft",
       with_accounts(R"({"uuid":"u1","name":"Ana","capes":[]})"),
       {"u1 Ana microsoft capes=0"},
       Aside::None,
       std::nullopt},
      {"unknown keys ignored, other type kept",
       with_accounts(R"({"uuid":"u1","name":"Ana","type":"legacy","capes":[],"x":5})"),
       {"u1 Ana legacy capes=0"},
       Aside::None,
       std::nullopt},
      {"array form of ten, cape as array",
       with_accounts(R"(["u1","Ana","offline",null,null,null,[["c1","Migrator","http://c/1"]],"c1",null,null])"),
       {"u1 Ana offline capes=1"},
       Aside::None,
       std::nullopt},
      {"duplicate uuid kept",
       with_accounts(ok + "," + ok),
       {"u1 Ana offline capes=0", "u1 Ana offline capes=0"},
       Aside::None,
       std::nullopt},
      {"active id a number",
       with_accounts(ok, R"(,"active_account":5)"),
       {"u1 Ana offline capes=0"},
       Aside::None,
       std::nullopt},
      {"active id null",
       with_accounts(ok, R"(,"active_account":null)"),
       {"u1 Ana offline capes=0"},
       Aside::None,
       std::nullopt},
      {"array form of nine",
       with_accounts(R"(["u1","Ana","offline",null,null,null,[],null,null])"),
       {},
       Aside::Copied,
       std::nullopt},
      {"array form of eleven",
       with_accounts(R"(["u1","Ana","offline",null,null,null,[],null,null,null,null])"),
       {},
       Aside::Copied,
       std::nullopt},
      {"array form with null type",
       with_accounts(R"(["u1","Ana",null,null,null,null,[],null,null,null])"),
       {},
       Aside::Copied,
       std::nullopt},
      {"one without capes among valid",
       with_accounts(ok + R"(,{"uuid":"u2","name":"Bo","type":"offline"},)" + ok),
       {},
       Aside::Copied,
       std::nullopt},
      {"name a number", with_accounts(R"({"uuid":"u1","name":5,"capes":[]})"), {}, Aside::Copied, std::nullopt},
      {"type null",
       with_accounts(R"({"uuid":"u1","name":"Ana","type":null,"capes":[]})"),
       {},
       Aside::Copied,
       std::nullopt},
      {"skin_url an object",
       with_accounts(R"({"uuid":"u1","name":"Ana","skin_url":{},"capes":[]})"),
       {},
       Aside::Copied,
       std::nullopt},
      {"cape of two values",
       with_accounts(R"({"uuid":"u1","name":"Ana","capes":[["c1","Migrator"]]})"),
       {},
       Aside::Copied,
       std::nullopt},
      {"accounts not an array", R"({"accounts":{"uuid":"u1"},"active_account":"u1"})", {}, Aside::Copied, "u1"},
      {"not JSON", R"({"accounts":[)", {}, Aside::Moved, std::nullopt},
      {"empty file", "", {}, Aside::Moved, std::nullopt},
      {"top level an array", "[]", {}, Aside::Moved, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Also clears files kept aside by the case before, which would spoil the count of exactly one
    // below.
    fs::remove_all(dir());
    if (c.content) write_raw(*c.content);
    // Comes after the write, so the new App's first read meets this case's content.
    restart();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(summaries(load()), c.expected);
    EXPECT_EQ(active_id(), c.active);
    EXPECT_EQ(fs::exists(dir()), c.content.has_value()) << "reading must create nothing";
    // Only the reads have run so far. Content that is no JSON object must already be gone from its
    // place, while an object with an unusable list must still be there.
    EXPECT_EQ(fs::exists(file()), c.content && c.aside != Aside::Moved);
    // The next save must not cost the old content.
    ASSERT_TRUE(set_active_account_id(app(), "x").ok());
    // Saves what the store could read, which is an empty list for the unusable contents. The
    // second save shows that the old content is set aside once, not again at each write.
    ASSERT_TRUE(save_accounts(app(), load()).ok());
    ASSERT_TRUE(save_accounts(app(), load()).ok());
    std::string err = ::testing::internal::GetCapturedStderr();

    auto aside = kept_aside();
    if (c.aside == Aside::None) {
      // A readable or absent file must leave no trace: no copy in the folder and nothing on
      // stderr.
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(err, "");
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A moved file left its place before anything was written, so it must match byte for byte.
    if (c.aside == Aside::Moved) {
      EXPECT_EQ(kept, *c.content);
    } else {
      // Copied after the active id was written back: the list is intact.
      EXPECT_EQ(json::parse(kept)["accounts"], json::parse(*c.content)["accounts"]);
    }
    // The message has to name the kept file, or the user could not tell where the old accounts
    // went.
    EXPECT_NE(err.find(aside[0].filename().string()), std::string::npos) << err;
  }
}

TEST_F(AccountStoreTest, ACorruptFileIsKeptAsideAndTheNextSaveStartsAfresh) {
  write_raw("{\"accounts\": [ garbage");
  restart();
  // No load comes first, so the save itself has to notice the garbage and put it aside before it
  // writes.
  ASSERT_TRUE(save_accounts(app(), {account("u1", "Ana")}).ok());
  auto aside = kept_aside();
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream in(aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"accounts\": [ garbage");
  EXPECT_EQ(read_json()["accounts"][0]["uuid"], "u1");
  restart();
  EXPECT_EQ(summaries(load()), std::vector<std::string>{"u1 Ana offline capes=0"});
}

// The folder holds the token key: no other user may list or enter it.
TEST_F(AccountStoreTest, TheLauncherFolderIsPrivateWhetherNewOrFoundWider) {
  struct Case {
    const char* label;
    // The modes differ in what others may do: 0755 lets them list and enter, 0777 also write, and
    // 0711 only enter.
    std::optional<fs::perms> found;  // none: no folder yet
  };
  for (const Case& c : {Case{"new", std::nullopt}, Case{"0755", fs::perms(0755)}, Case{"0777", fs::perms(0777)},
                        Case{"0711", fs::perms(0711)}}) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir());
    if (c.found) {
      fs::create_directories(dir());
      // Set explicitly because create_directories is subject to the umask: under 022 a folder
      // meant to be 0777 would come out as 0755.
      fs::permissions(dir(), *c.found);
    }
    restart();
    ASSERT_TRUE(save_accounts(app(), {account("u1", "Ana")}).ok());
    EXPECT_EQ(fs::status(dir()).permissions(), fs::perms(0700));
    EXPECT_EQ(read_json()["accounts"][0]["uuid"], "u1");
  }
}

// Compares bytes, so key order, indentation and the form of non-ASCII letters are all fixed.
// Neither account carries a token, so the expected text does not depend on a token key.
TEST_F(AccountStoreTest, WritesTheGoldenFile) {
  MinecraftAccount full = account("069a79f444e94726a5befca90e38aaf5", "Notch", "microsoft");
  full.skin_url = "http://textures.minecraft.net/texture/abc";
  full.skin_model = "CLASSIC";
  full.cape_url = "http://textures.minecraft.net/texture/cape1";
  full.capes = {{"c-1", "Migrator", "http://textures.minecraft.net/texture/cape1"},
                {"c-2", "Vanilla", "http://textures.minecraft.net/texture/cape2"}};
  full.active_cape_id = "c-1";
  MinecraftAccount bare = account("3f2a9c0d5e7b4a1c8d6e0f1a2b3c4d5e", "Ñandú");

  ASSERT_TRUE(save_accounts(app(), {full, bare}).ok());
  ASSERT_TRUE(set_active_account_id(app(), bare.uuid).ok());
  std::ifstream golden(std::string(VT_SOURCE_DIR) + "/tests/auth/data/golden_accounts.json", std::ios::binary);
  // Stops here if the expected file cannot be opened; the comparison would otherwise run against
  // an empty string.
  ASSERT_TRUE(golden);
  EXPECT_EQ(read_raw(), std::string(std::istreambuf_iterator<char>(golden), {}));

  restart();
  EXPECT_EQ(load(), (std::vector<MinecraftAccount>{full, bare}));
  EXPECT_EQ(active_id(), bare.uuid);
}

// A list save replaces only the accounts. The active id survives even when no listed account has
// it, and the text ends without a newline.
TEST_F(AccountStoreTest, SavingAnEmptyListKeepsTheActiveId) {
  ASSERT_TRUE(set_active_account_id(app(), "u1").ok());
  ASSERT_TRUE(save_accounts(app(), {}).ok());
  EXPECT_EQ(read_raw(), "{\n  \"accounts\": [],\n  \"active_account\": \"u1\"\n}");
}

TEST_F(AccountStoreTest, TokensAreProtectedAtRestAndPlainInMemory) {
  MinecraftAccount a = account("u1", "Ana", "microsoft");
  a.ms_refresh_token = "M.C520_BAY.refresh-secret-1";
  a.mc_access_token = "eyJhbGciOi.access-secret-2";
  ASSERT_TRUE(save_accounts(app(), {a}).ok());

  std::string raw = read_raw();
  EXPECT_EQ(raw.find("refresh-secret-1"), std::string::npos);
  EXPECT_EQ(raw.find("access-secret-2"), std::string::npos);
  json stored = read_json()["accounts"][0];
  // Without this, a store that simply dropped the tokens would pass the two searches above.
  ASSERT_TRUE(stored["ms_refresh_token"].is_string());
  ASSERT_TRUE(stored["mc_access_token"].is_string());
  EXPECT_TRUE(platform::TokenProtector::is_protected(stored["ms_refresh_token"].get<std::string>()));

  restart();
  // Whole accounts are compared, so both tokens must come back from disk as their original plain
  // text.
  EXPECT_EQ(load(), std::vector<MinecraftAccount>{a});
}

TEST_F(AccountStoreTest, APlainTokenFromAnOlderFileKeepsWorkingAndIsProtectedAtTheNextSave) {
  write_raw(with_accounts(
      R"({"uuid":"u1","name":"Ana","type":"microsoft","capes":[],"ms_refresh_token":"legacy-refresh-plain"})",
      R"(,"active_account":"u1")"));
  restart();
  // The plain value must be usable straight away, before any save has had a chance to convert it.
  auto active = get_active_account(app());
  ASSERT_TRUE(active.ok() && active->has_value());
  EXPECT_EQ((*active)->ms_refresh_token, "legacy-refresh-plain");
  EXPECT_EQ((*active)->mc_access_token, std::nullopt);

  ASSERT_TRUE(save_accounts(app(), load()).ok());
  EXPECT_EQ(read_raw().find("legacy-refresh-plain"), std::string::npos);
  // An absent token is written as no key at all, not as null.
  EXPECT_FALSE(read_json()["accounts"][0].contains("mc_access_token"));
  restart();
  EXPECT_EQ(load().at(0).ms_refresh_token, "legacy-refresh-plain");
}

TEST_F(AccountStoreTest, AProtectedValueThatCannotBeOpenedReadsAsAbsent) {
  TempDir elsewhere;
  // A protector opened on another folder has a different key, so its values look protected but
  // cannot be opened here.
  auto other = platform::TokenProtector::open(elsewhere.path());
  ASSERT_TRUE(other.ok()) << other.error();
  // The store's own key exists, so only the value decides.
  ASSERT_TRUE(save_accounts(app(), {}).ok());
  auto mine = platform::TokenProtector::open(dir());
  ASSERT_TRUE(mine.ok());
  std::string damaged = mine->protect("secret-3");
  // The choice of letter guarantees a real change: an 'A' becomes 'B', and anything else becomes
  // 'A'. Writing a fixed 'A' would leave the value intact whenever an 'A' already stood there.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';

  for (const std::string& value : {other->protect("secret-from-elsewhere"), damaged}) {
    SCOPED_TRACE(value);
    json file = {{"accounts",
                  {{{"uuid", "u1"},
                    {"name", "Ana"},
                    {"capes", json::array()},
                    {"ms_refresh_token", value},
                    {"mc_access_token", value}}}}};
    // Written by hand so that the value reaches the file exactly as it is; a save would run it
    // through protection again.
    write_raw(file.dump());
    restart();
    auto list = load();
    // Losing the tokens must not lose the account, which stays in the list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ms_refresh_token, std::nullopt);
    EXPECT_EQ(list[0].mc_access_token, std::nullopt);
  }
}

TEST_F(AccountStoreTest, TokensThatCannotBeProtectedAreLeftOutOfTheFile) {
  // A key file of the wrong size: nothing can be protected or opened.
  fs::create_directories(dir());
  std::ofstream(dir() / "token.key") << "short";
  MinecraftAccount a = account("u1", "Ana", "microsoft");
  a.ms_refresh_token = "refresh-secret-5";
  a.mc_access_token = "access-secret-5";
  ::testing::internal::CaptureStderr();
  // The save still succeeds: the account is stored without its tokens rather than refused or
  // written with plain ones.
  ASSERT_TRUE(save_accounts(app(), {a}).ok());
  std::string printed = ::testing::internal::GetCapturedStderr();
  std::string raw = read_raw();
  // The shared ending "secret-5" finds either token with one search.
  EXPECT_EQ(raw.find("secret-5"), std::string::npos) << raw;
  EXPECT_FALSE(read_json()["accounts"][0].contains("ms_refresh_token"));
  EXPECT_FALSE(read_json()["accounts"][0].contains("mc_access_token"));
  EXPECT_EQ(printed.find("secret-5"), std::string::npos);
  EXPECT_EQ(load(), std::vector<MinecraftAccount>{a}) << "kept in memory for a later write";
  restart();
  auto reread = load();
  ASSERT_EQ(reread.size(), 1u);
  // The new App has only the file to go by, so the tokens that lived on in memory are gone now.
  EXPECT_EQ(reread[0].ms_refresh_token, std::nullopt);
}

TEST_F(AccountStoreTest, AFailedWriteIsAnsweredAndNotKeptInMemory) {
  // A file where the launcher's folder should be: no folder can be made.
  fs::create_directories(dir().parent_path().parent_path());
  // dir() is two levels below the temporary folder. This blocks the upper of the two, so the
  // launcher's own folder cannot be created beneath it.
  std::ofstream(dir().parent_path()) << "x";
  MinecraftAccount a = account("u1", "Ana", "microsoft");
  a.ms_refresh_token = "refresh-secret-4";

  ::testing::internal::CaptureStderr();
  auto saved = save_accounts(app(), {a});
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().starts_with("Failed to save accounts: ")) << saved.error();
  EXPECT_EQ(saved.error().find("refresh-secret-4"), std::string::npos);
  EXPECT_EQ(printed.find("refresh-secret-4"), std::string::npos);
  // The refused list must not be answered by the same App either, as it would then differ from
  // what is on disk.
  EXPECT_TRUE(load().empty());
  EXPECT_FALSE(set_active_account_id(app(), "u1").ok());
  EXPECT_EQ(active_id(), std::nullopt);

  fs::remove(dir().parent_path());
  // Same App, with the obstacle gone. This write would carry the refused account to disk if the
  // store still held it anywhere.
  ASSERT_TRUE(set_active_account_id(app(), "u2").ok());
  restart();
  EXPECT_TRUE(load().empty()) << "the refused list never reaches the file";
  EXPECT_EQ(active_id(), "u2");
}

// There is no restart between the steps: one App has to notice each outside change, including the
// removal of the file, where answers from memory would be out of date.
TEST_F(AccountStoreTest, AChangeAnotherProcessMadeIsSeenAtTheNextRead) {
  write_raw(with_accounts(kValid));
  EXPECT_EQ(load().size(), 1u);
  write_raw("{}");
  EXPECT_EQ(load().size(), 0u);
  write_raw(with_accounts(kValid, R"(,"active_account":"u1")"));
  EXPECT_EQ(active_id(), "u1");
  fs::remove(file());
  EXPECT_EQ(active_id(), std::nullopt);
}

TEST_F(AccountStoreTest, EveryOperationFailsWithoutARoamingFolder) {
  // Both have to go, because HOME is the usual fallback when XDG_DATA_HOME is unset.
  ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt), no_home("HOME", std::nullopt);
  restart();
  std::vector<std::string> errors = {
      load_accounts(app()).error(),
      save_accounts(app(), {account("u1", "Ana")}).error(),
      get_active_account_id(app()).error(),
      set_active_account_id(app(), "u1").error(),
      get_active_account(app()).error(),
      store_signed_in_account(app(), account("u1", "Ana")).error(),
      replace_account(app(), account("u1", "Ana")).error(),
  };
  for (const auto& e : errors) EXPECT_EQ(e, "Failed to open store");
}

TEST_F(AccountStoreTest, TheActiveAccountIsTheFirstExactMatch) {
  ASSERT_TRUE(save_accounts(app(), {account("u1", "first"), account("u1", "second"), account("u2", "other")}).ok());
  struct Case {
    std::optional<std::string> active;
    std::optional<std::string> expected_name;
  };
  // The case without an id has to stay first. The store is not reset between cases and nothing
  // clears an id once it is set, so later on "none" would find the previous one.
  for (const auto& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                         {"u1", "first"},
                                         {"u2", "other"},
                                         {"U1", std::nullopt},
                                         {"u3", std::nullopt}}) {
    SCOPED_TRACE(c.active.value_or("(none)"));
    if (c.active) {
      // Setting an id does not require a matching account: "U1" and "u3" are accepted here and
      // then simply find nobody.
      ASSERT_TRUE(set_active_account_id(app(), *c.active).ok());
    }
    auto got = get_active_account(app());
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->has_value() ? std::optional((*got)->name) : std::nullopt, c.expected_name);
  }
}

TEST_F(AccountStoreTest, RemovingByUuidDropsEveryExactMatchAndKeepsOrder) {
  std::vector<MinecraftAccount> list{account("a", "1"), account("b", "2"), account("a", "3"), account("c", "4")};
  // Works on the list alone and never touches the file. Case counts, so "A" removes nothing, while
  // "a" removes both the first and the third entry.
  remove_accounts_with_uuid(list, "A");
  EXPECT_EQ(list.size(), 4u);
  remove_accounts_with_uuid(list, "a");
  EXPECT_EQ(summaries(list), (std::vector<std::string>{"b 2 offline capes=0", "c 4 offline capes=0"}));
}

TEST_F(AccountStoreTest, StoringASignedInAccountMovesItToTheEndAndSetsActiveOnlyWhenNeeded) {
  struct Case {
    const char* label;
    std::vector<std::string> before;
    std::optional<std::string> active_before;
    std::vector<std::string> after;
    std::string active_after;
  };
  // The new account becomes active if no id was set or if it ends up alone in the list. A stale id
  // stays as long as other accounts exist. Earlier entries with the same uuid are all dropped
  // first, so new, x, new becomes x, new.
  const std::vector<Case> cases = {
      {"empty store", {}, std::nullopt, {"new"}, "new"},
      {"only account after a stale id", {}, "gone", {"new"}, "new"},
      {"another active", {"x"}, "x", {"x", "new"}, "x"},
      {"none active", {"x"}, std::nullopt, {"x", "new"}, "new"},
      {"stale id with others stays", {"x"}, "gone", {"x", "new"}, "gone"},
      {"signing in again moves it, stays active", {"new", "x", "new"}, "new", {"x", "new"}, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir());
    restart();
    std::vector<MinecraftAccount> before;
    // The name "old" differs from the signed-in "fresh", so the comparison with the last entry
    // shows that the data was replaced and not just moved.
    for (const auto& u : c.before) before.push_back(account(u, "old", "microsoft"));
    ASSERT_TRUE(save_accounts(app(), before).ok());
    if (c.active_before) {
      ASSERT_TRUE(set_active_account_id(app(), *c.active_before).ok());
    }

    MinecraftAccount signed_in = account("new", "fresh", "microsoft");
    signed_in.mc_access_token = "access-secret-5";
    auto info = store_signed_in_account(app(), signed_in);
    ASSERT_TRUE(info.ok()) << info.error();
    // The returned flag has to agree with the id that was actually stored.
    EXPECT_EQ(info->is_active, c.active_after == "new");
    std::vector<std::string> uuids;
    for (const auto& a : load()) uuids.push_back(a.uuid);
    EXPECT_EQ(uuids, c.after);
    EXPECT_EQ(load().back(), signed_in);
    EXPECT_EQ(active_id(), c.active_after);
  }
}

TEST_F(AccountStoreTest, ReplacingAnAccountKeepsItsPlaceAndTouchesOnlyTheFirstMatch) {
  ASSERT_TRUE(save_accounts(app(), {account("a", "A1"), account("b", "B1"), account("b", "B2")}).ok());
  ASSERT_TRUE(set_active_account_id(app(), "b").ok());
  // Two entries share "b". Only B1 gives way, in its own position, and B2 behind it stays
  // untouched.
  auto info = replace_account(app(), account("b", "renewed", "microsoft"));
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info->is_active);
  EXPECT_EQ(summaries(load()), (std::vector<std::string>{"a A1 offline capes=0", "b renewed microsoft capes=0",
                                                         "b B2 offline capes=0"}));
  // An unknown uuid is no error, but nothing is added: the list keeps its three entries and the
  // answer says not active.
  auto none = replace_account(app(), account("zzz", "nobody"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->is_active);
  EXPECT_EQ(load().size(), 3u);
}

}  // namespace
}  // namespace vt::test
