/*
 * Feeds JSON text to parse_modpack_info_response and checks the records it returns or the refusal
 * it gives. Accepted bodies are objects with named keys or arrays whose values are taken by
 * position, and the tests pin the defaults that fill absent fields. The refused bodies share one
 * fixed error text, so the cause can't be told from it. A repeated key that a record reads is
 * refused, while unread keys may repeat.
 */
#include "game/records/modpack_info.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Leaves out title and javaVersion, so the tests using it see an unset title and the default Java
// version "21".
const char* kModpack = R"({"id":"p1","name":"Pack","updatedAt":"2024-01-01","mcVersion":"1.20.1","loader":"fabric"})";

TEST(ModpackInfoResponse, ReadsDefaultsAndSkipsUnknownKeys) {
  std::string body = std::string(R"({"modpack":)") + kModpack +
                     R"(,"thumbnail":"x","mods":[{"id":"m","filename":"a.jar","targetPath":"mods/a.jar",)"
                     R"("source":"server","enabled":true,"optional":false,"sha1":"ff","size":3}]})";
  auto r = parse_modpack_info_response(body);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r->modpack);
  EXPECT_EQ(r->modpack->java_version, "21");
  EXPECT_FALSE(r->modpack->title);
  ASSERT_EQ(r->mods.size(), 1u);
  EXPECT_EQ(r->mods[0].type, "mod");
  EXPECT_FALSE(r->mods[0].download_url);
}

// A file's size only bounds its download: a value that is not a whole
// number is no size and never fails the description.
TEST(ModpackInfoResponse, AFilesSizeIsReadWhenItIsAWholeNumber) {
  // Pairs the JSON text of a size with the number it must become. For example, -3 and 3.5 both
  // read as 0 and the body is still accepted.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"3", 3}, {"0", 0}, {"-3", 0}, {"3.5", 0}, {"\"3\"", 0}, {"null", 0}, {"[3]", 0},
  };
  for (const auto& [size, read] : cases) {
    SCOPED_TRACE(size);
    const std::string body = std::string(R"({"mods":[{"id":"m","filename":"a.jar","targetPath":"mods",)") +
                             R"("source":"server","enabled":true,"optional":false,"size":)" + size + "}]}";
    auto r = parse_modpack_info_response(body);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mods.at(0).size, read);
    // Zero doubles as "unknown": a stated 0 and an unusable value such as null both give an empty
    // known_size, while 3 gives 3.
    EXPECT_EQ(known_size(r->mods[0]), read ? std::optional<std::uint64_t>(read) : std::nullopt);
  }
}

TEST(ModpackInfoResponse, ArrayFormsTakeTheirFieldsInOrder) {
  // The modpack stops after six values and the mod after eight, so javaVersion and type are
  // missing from the end and take their defaults. A null still holds its place: without the one
  // before "srv/f", later values would shift by one field.
  auto r = parse_modpack_info_response(
      R"([["p","n",null,"u","1.21","vanilla"],[["m","f",null,"srv/f","mods/f","modrinth",true,true]]])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->modpack->mc_version, "1.21");
  EXPECT_EQ(r->modpack->java_version, "21");
  EXPECT_EQ(r->mods[0].file_path, std::optional<std::string>("srv/f"));
  EXPECT_EQ(r->mods[0].type, "mod");
}

TEST(ModpackInfoResponse, NoModpackWithEmptyMods) {
  // An absent modpack and an explicit null must give the same result.
  for (const char* body : {R"({"mods":[]})", R"({"modpack":null,"mods":[]})"}) {
    auto r = parse_modpack_info_response(body);
    ASSERT_TRUE(r.ok()) << body;
    EXPECT_FALSE(r->modpack);
    EXPECT_TRUE(r->mods.empty());
  }
}

// Every body here must be refused with the client's decoding text.
TEST(ModpackInfoResponse, RefusedBodies) {
  const std::string mp = kModpack;
  // Left without its closing brace so that each case can append one more key before closing it.
  const std::string mod = R"({"id":"m","filename":"f","targetPath":"t","source":"s","enabled":true,"optional":true)";
  // Fields with a default may be left out but not set to null: javaVersion and type are refused
  // that way, unlike modpack itself.
  const std::vector<std::string> bodies = {
      R"({"modpack":)" + mp + "}",  // no mods
      R"({"mods":[],"mods":[]})",   // key given twice
      R"({"modpack":{"id":"a","id":"b","name":"n","updatedAt":"u","mcVersion":"v","loader":"l"},"mods":[]})",
      R"({"mods":[)" + mod + R"(,"enabled":false}]})",  // twice inside a mod
      R"({"modpack":{"ID":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l"},"mods":[]})",
      R"({"modpack":{"id":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l","javaVersion":21},"mods":[]})",
      R"({"modpack":{"id":"p","name":"n","updatedAt":"u","mcVersion":"v","loader":"l","javaVersion":null},"mods":[]})",
      R"({"mods":[)" + mod + R"(,"type":null}]})",
      R"({"mods":[{"id":"m","filename":"f","targetPath":"t","source":"s","enabled":1,"optional":true}]})",
      R"({"mods":[["m","f",null,null,"t","s",true]]})",  // 7 values
      R"({"mods":[]} x)",                                // trailing text
      "\xEF\xBB\xBF{\"mods\":[]}",                       // byte-order mark
      R"({"mods":{}})",
      "<html>404</html>",
      "",
      // Nested past the reader's limit, even under a key no record reads.
      R"({"mods":[],"extra":)" + std::string(600, '[') + std::string(600, ']') + "}",
  };
  for (const auto& body : bodies) {
    auto r = parse_modpack_info_response(body);
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error(), "error decoding response body") << body;
  }
}

TEST(ModpackInfoResponse, RepeatedKeysOutsideTheRecordsAndTrailingWhitespaceAreAccepted) {
  for (const char* body :
       {"{\"mods\":[]} \t\r\n", R"({"extra":1,"extra":2,"mods":[]})", R"({"mods":[],"meta":{"a":1,"a":2}})"}) {
    EXPECT_TRUE(parse_modpack_info_response(body).ok()) << body;
  }
}

}  // namespace
}  // namespace vt
