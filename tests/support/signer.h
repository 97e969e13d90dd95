#pragma once
// A minisign key pair made for one test run (never stored), and signature
// files in the forms a feed may hand out, broken on purpose where asked.
#include <sodium.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt::test {

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

struct SignOptions {
  bool prehashed = true;  // "ED": over the BLAKE2b-512 digest
  std::string trusted_comment = "timestamp:1765000000\tfile:setup.zip";
  std::string signed_comment;  // what the global signature covers; empty: trusted_comment
  std::string line_end = "\n";
  bool global_line = true;
  std::string signature_line;  // replaces the signature line when set
};

class Signer {
 public:
  Signer() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    crypto_sign_keypair(pk_.data(), sk_.data());
    randombytes_buf(id_.data(), id_.size());
  }

  // The base64 of a minisign public-key file, as the build setting holds it.
  std::string public_key() const {
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02X", id_[7 - i]);
    std::string line = "Ed" + bytes(id_) + bytes(pk_);
    return base64("untrusted comment: minisign public key " + std::string(hex) + "\n" + base64(line) + "\n");
  }

  // Gives this signer the key id of another, keeping its own key.
  void take_id_of(const Signer& other) { id_ = other.id_; }

  std::string sign(std::string_view data, const SignOptions& o = {}) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    if (o.prehashed) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
      crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), sk_.data());
    } else {
      crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           sk_.data());
    }
    std::string covered = bytes(sig) + (o.signed_comment.empty() ? o.trusted_comment : o.signed_comment);
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(covered.data()),
                         covered.size(), sk_.data());
    std::string sig_line = o.signature_line.empty()
                               ? base64(std::string(o.prehashed ? "ED" : "Ed") + bytes(id_) + bytes(sig))
                               : o.signature_line;
    std::string file = "untrusted comment: signature from minisign secret key" + o.line_end + sig_line + o.line_end +
                       "trusted comment: " + o.trusted_comment + o.line_end;
    if (o.global_line) file += base64(bytes(global)) + o.line_end;
    return base64(file);
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<unsigned char, N>& a) {
    return std::string(reinterpret_cast<const char*>(a.data()), N);
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk_{};
  std::array<unsigned char, 8> id_{};
};

}  // namespace vt::test
