/*
 * Verifies an update in two stages. The key and signature texts are first decoded and checked for
 * shape, so the later fixed offsets stay within their buffers. Then the key ids are compared, the
 * data signature is checked, and last the global signature that covers the comment. Success needs
 * every step to pass.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace vt::update {

namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

Result<std::string> base64_decode(std::string_view text) {
  // Four characters give three bytes, and the extra three cover a short last group: 56 characters
  // get room for 45 bytes and decode to 42.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // the end must be compared too. Even a trailing line feed is refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return err("invalid base64");
  out.resize(len);
  return out;
}

// Indexes two bytes unchecked, so callers test the size first.
bool has_tag(const std::string& bytes) { return bytes[0] == 'E' && (bytes[1] == 'd' || bytes[1] == 'D'); }

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::vector<std::string> minisign_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line feed adds no empty line, but blank lines in between are kept, since callers pick
  // lines by position.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

Status verify_minisign(std::string_view data, std::string_view signature_b64, std::string_view public_key_b64) {
  // A repeated call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) return err("the signature library could not start");

  auto key_file = base64_decode(public_key_b64);
  if (!key_file) return err("the update public key is not valid base64");
  auto key_lines = minisign_lines(*key_file);
  if (key_lines.size() < 2) return err("the update public key is not a minisign public key");
  auto key = base64_decode(key_lines[1]);
  // 42 bytes are a 2-byte tag, an 8-byte key id and a 32-byte key. The signature line has the same
  // start and a 64-byte signature, 74 in all.
  if (!key || key->size() != 42 || !has_tag(*key)) return err("the update public key is not a minisign public key");

  auto sig_file = base64_decode(signature_b64);
  if (!sig_file) return err("the update signature is not valid base64");
  auto lines = minisign_lines(*sig_file);
  if (lines.size() < 2) return err("the update signature has no signature line");
  auto sig = base64_decode(lines[1]);
  if (!sig || sig->size() != 74 || !has_tag(*sig)) return err("the update signature line is malformed");
  if (lines.size() < 3 || lines[2].compare(0, kTrustedPrefix.size(), kTrustedPrefix) != 0)
    return err("the update signature has no trusted comment");
  if (lines.size() < 4) return err("the update signature has no global signature");
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return err("the update's global signature is malformed");

  if (key->compare(2, 8, *sig, 2, 8) != 0) return err("the update was signed with another key");
  const unsigned char* pk = bytes_of(*key) + 10;
  const unsigned char* signature = bytes_of(*sig) + 10;

  bool ok;
  // The signature's own tag, not the key's, decides whether the digest or the raw bytes were
  // signed.
  if ((*sig)[1] == 'D') {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes_of(data), data.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature, digest.data(), digest.size(), pk) == 0;
  } else {
    ok = crypto_sign_verify_detached(signature, bytes_of(data), data.size(), pk) == 0;
  }
  if (!ok) return err("the update's signature does not match its content");

  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix, which ties the comment to this very signature.
  std::string signed_comment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
  signed_comment += lines[2].substr(kTrustedPrefix.size());
  if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment), signed_comment.size(), pk) != 0)
    return err("the update's trusted comment does not match its global signature");
  return {};
}

}  // namespace vt::update
