// Building the account from a profile: the dashed id, the skin and the active cape.
#include <gtest/gtest.h>

#include "auth/login/profile.h"

namespace vt::login {
namespace {

// A 32-character id is split 8-4-4-4-12 and keeps its letter case. Ids of 31 or 33 characters, and
// one of 32 that already holds a dash, come back unchanged.
TEST(DashedUuid, OnlyA32CharacterIdWithoutDashesIsDashed) {
  struct {
    std::string in, out;
  } cases[] = {
      {"0f4e2c1a9b8d4e7fA1B2c3d4e5f60718", "0f4e2c1a-9b8d-4e7f-A1B2-c3d4e5f60718"},
      {"0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718", "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718"},
      {"0f4e2c1a9b8d4e7fa1b2c3d4e5f6071", "0f4e2c1a9b8d4e7fa1b2c3d4e5f6071"},
      {"0f4e2c1a9b8d4e7fa1b2c3d4e5f607180", "0f4e2c1a9b8d4e7fa1b2c3d4e5f607180"},
      {"0f4e2c1a9b8d4e7fa1b2c3d4e5f6071-", "0f4e2c1a9b8d4e7fa1b2c3d4e5f6071-"},
  };
  for (const auto& c : cases) EXPECT_EQ(dashed_uuid(c.in), c.out) << c.in;
}

McCape cape(std::string id, std::optional<std::string> state) {
  return {id, "alias-" + id, "http://c/" + id, std::move(state)};
}

TEST(AccountFromProfile, TakesTheFirstSkinAndTheFirstActiveCape) {
  // The state is matched by exact case: "active" on cape a does not count, so c is the first
  // match, and the later d must not replace it.
  McProfile p{"0f4e2c1a9b8d4e7fa1b2c3d4e5f60718",
              "Name",
              {{"http://s/1", "SLIM"}, {"http://s/2", "CLASSIC"}},
              {cape("a", "active"), cape("b", std::nullopt), cape("c", "ACTIVE"), cape("d", "ACTIVE")}};
  MinecraftAccount a = account_from_profile(p, "mc", std::string("rt"));
  EXPECT_EQ(a.uuid, "0f4e2c1a-9b8d-4e7f-a1b2-c3d4e5f60718");
  EXPECT_EQ(a.type, "microsoft");
  EXPECT_EQ(a.skin_url, std::optional<std::string>("http://s/1"));
  // The profile's "SLIM" is stored in lower case.
  EXPECT_EQ(a.skin_model, std::optional<std::string>("slim"));
  EXPECT_EQ(a.active_cape_id, std::optional<std::string>("c"));
  EXPECT_EQ(a.cape_url, std::optional<std::string>("http://c/c"));
  ASSERT_EQ(a.capes.size(), 4u);
  EXPECT_EQ(a.capes[1], (Cape{"b", "alias-b", "http://c/b"}));
  EXPECT_EQ(a.mc_access_token, std::optional<std::string>("mc"));
  EXPECT_EQ(a.ms_refresh_token, std::optional<std::string>("rt"));
}

TEST(AccountFromProfile, WithoutSkinsOrActiveCapeLeavesThemAbsent) {
  // The inactive cape stays in the account's list but supplies neither the active id nor the cape
  // address.
  McProfile p{"id-1", "Name", {}, {cape("a", "INACTIVE")}};
  MinecraftAccount a = account_from_profile(p, "mc", std::nullopt);
  // Too short to be dashed, so the id is taken as it is.
  EXPECT_EQ(a.uuid, "id-1");
  EXPECT_FALSE(a.skin_url);
  EXPECT_FALSE(a.skin_model);
  EXPECT_FALSE(a.cape_url);
  EXPECT_FALSE(a.active_cape_id);
  EXPECT_EQ(a.capes.size(), 1u);
  EXPECT_FALSE(a.ms_refresh_token);
}

}  // namespace
}  // namespace vt::login
