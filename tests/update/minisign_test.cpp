/*
 * Signs bytes with freshly made keys and checks which signature texts verify_minisign accepts. A
 * table drives the main test: each row builds a signature from the configured key or a second one,
 * and says which bytes are checked against it and whether they should pass. The signature travels
 * as base64 of a whole text file, so a row can alter the inner lines before the outer encoding.
 * The last test pins down how such text is split into lines.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/signer.h"
#include "update/minisign.h"

namespace vt::update {
namespace {

using vt::test::base64;
using vt::test::Signer;
using vt::test::SignOptions;

const std::string kData = "MZ the update's bytes\x00\x01\x02 and more";

// A row that stops after the signature is checked against the unchanged kData and must be refused.
struct Case {
  const char* name;
  std::function<std::string(const Signer& key, const Signer& other)> signature;
  std::string data = kData;
  bool verifies = false;
};

TEST(Minisign, AcceptsOnlyAWholeSignatureByTheConfiguredKey) {
  const Case cases[] = {
      {"prehashed", [](const Signer& k, const Signer&) { return k.sign(kData); }, kData, true},
      {"legacy over the bytes", [](const Signer& k, const Signer&) { return k.sign(kData, {.prehashed = false}); },
       kData, true},
      {"lines ending in CR LF", [](const Signer& k, const Signer&) { return k.sign(kData, {.line_end = "\r\n"}); },
       kData, true},
      {"a carriage return inside the trusted comment is part of it",
       [](const Signer& k, const Signer&) { return k.sign(kData, {.trusted_comment = "part one\rpart two"}); }, kData,
       true},
      {"the global signature covers the comment only up to a carriage return",
       [](const Signer& k, const Signer&) {
         return k.sign(kData, {.trusted_comment = "part one\rpart two", .signed_comment = "part one"});
       }},
      {"tampered bytes", [](const Signer& k, const Signer&) { return k.sign(kData); }, kData + "!"},
      {"tampered bytes, legacy", [](const Signer& k, const Signer&) { return k.sign(kData, {.prehashed = false}); },
       "NZ" + kData.substr(2)},
      {"edited trusted comment",
       [](const Signer& k, const Signer&) {
         return k.sign(kData, {.trusted_comment = "timestamp:1765000000\tfile:other.zip",
                               .signed_comment = "timestamp:1765000000\tfile:setup.zip"});
       }},
      {"another key id", [](const Signer&, const Signer& other) { return other.sign(kData); }},
      {"another key under our key id",
       [](const Signer& k, const Signer& other) {
         // Works on a copy because other is const here. The forger keeps its own secret key under
         // the configured key's id, so a matching id alone must not be enough.
         Signer forger = other;
         forger.take_id_of(k);
         return forger.sign(kData);
       }},
      {"no global signature line",
       [](const Signer& k, const Signer&) { return k.sign(kData, {.global_line = false}); }},
      {"signature line of 73 bytes",
       [](const Signer& k, const Signer&) {
         // A minisign signature line holds 74 bytes: 2 of algorithm, 8 of key id and 64 of
         // signature. This one is a byte short; the next row has the full 2 + 72, so there the
         // algorithm is what differs.
         return k.sign(kData, {.signature_line = base64(std::string(73, 'E'))});
       }},
      {"signature line with an unknown algorithm",
       [](const Signer& k, const Signer&) {
         return k.sign(kData, {.signature_line = base64("Ex" + std::string(72, 0))});
       }},
      {"signature line that is no base64",
       [](const Signer& k, const Signer&) { return k.sign(kData, {.signature_line = "not base64 at all!"}); }},
      {"outer text that is no base64", [](const Signer&, const Signer&) { return std::string("%%%"); }},
      {"an empty signature", [](const Signer&, const Signer&) { return std::string(); }},
      {"no trusted comment line",
       [](const Signer& k, const Signer&) {
         // The comment line's prefix without its blank.
         auto file = k.sign(kData);
         std::string text(file.size(), '\0');
         size_t len = 0;
         sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), file.data(), file.size(),
                           nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
         text.resize(len);
         // The line feed in the search keeps it from matching inside the untrusted comment line,
         // and + 1 steps over it. The 17 characters taken out include the blank, the 16 put in do
         // not.
         text.replace(text.find("\ntrusted comment: ") + 1, 17, "trusted comment:");
         return base64(text);
       }},
  };
  Signer key, other;
  for (const auto& c : cases) {
    Status r = verify_minisign(c.data, c.signature(key, other), key.public_key());
    EXPECT_EQ(r.ok(), c.verifies) << c.name << ": " << (r.ok() ? "verified" : r.error());
  }
}

TEST(Minisign, RefusesAKeyThatIsNoMinisignPublicKey) {
  Signer key;
  std::string sig = key.sign(kData);
  // A minisign public key line holds 42 bytes (2 + 8 + 32), so the last key is one byte short.
  for (const std::string& bad : {std::string(), base64("one line only\n"),
                                 base64("untrusted comment: x\n" + base64(std::string(41, 'E')) + "\n")})
    EXPECT_FALSE(verify_minisign(kData, sig, bad).ok());
}

TEST(Minisign, LinesEndAtLineFeedsOnly) {
  EXPECT_EQ(minisign_lines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b\rc", "d"}));
  // An empty line in the middle counts, but the closing line feed starts no further line.
  EXPECT_EQ(minisign_lines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace vt::update
