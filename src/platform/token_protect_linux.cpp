/*
 * Encrypts tokens with libsodium's secretbox under a random key kept in a file, and stores them as
 * a marker followed by base64 of nonce, authentication tag and ciphertext, in that order. open()
 * has to come first: it starts libsodium and loads the key, creating one if the file is missing.
 * The object then holds that key for protect() and unprotect(). Values written under one key
 * cannot be opened under another, so replacing the key file makes earlier ones unreadable.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/token_protect.h"

namespace vt::platform {
namespace {

constexpr std::string_view kMarker = "vtp1:";
constexpr const char* kKeyFile = "token.key";

Result<std::string> read_or_create_key(const std::filesystem::path& dir) {
  std::error_code ec;
  // A failure here is not reported by itself; it surfaces when a file in the folder cannot be
  // opened below.
  std::filesystem::create_directories(dir, ec);
  auto path = dir / kKeyFile;
  std::string key(crypto_secretbox_KEYBYTES, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A short file is an error and is not replaced, because a new key could not open the tokens
    // already stored.
    if (n == static_cast<ssize_t>(key.size())) return key;
    return err("Token key file is damaged: " + path.string());
  }
  // Only a missing file leads to a new key. If an existing but unreadable file got past this line,
  // link would fail with EEXIST and the function would call itself without end.
  if (errno != ENOENT) return err("Cannot read token key file " + path.string() + ": " + std::strerror(errno));
  randombytes_buf(key.data(), key.size());
  // Written whole under a temporary name, then linked into place, so two
  // processes racing to create it agree on one key.
  // A name of this call's own: openers in one process must not share it.
  static std::atomic<unsigned> counter{0};
  auto tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return err("Cannot create token key file " + path.string() + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  // Flushed before the link, so the final name is not given to a key still waiting to reach the
  // disk.
  bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return err("Cannot write token key file " + path.string());
  }
  // link refuses an existing name, where rename would overwrite a key another process may already
  // be using.
  if (::link(tmp.c_str(), path.c_str()) != 0) {
    int link_errno = errno;  // before unlink can change it
    ::unlink(tmp.c_str());
    // Another opener won: this key is dropped and the second call reads the winner's.
    if (link_errno == EEXIST) return read_or_create_key(dir);
    return err("Cannot create token key file " + path.string() + ": " + std::strerror(link_errno));
  }
  ::unlink(tmp.c_str());
  return key;
}

}  // namespace

Result<TokenProtector> TokenProtector::open(const std::filesystem::path& key_dir) {
  // sodium_init answers 1 when it has already run, so only a negative value is a failure.
  if (sodium_init() < 0) return err("libsodium could not start");
  VT_TRY_ASSIGN(key, read_or_create_key(key_dir));
  return TokenProtector(std::move(key));
}

std::string TokenProtector::protect(std::string_view plain) const {
  // Nonce 24, tag 16, then the text: a 10-byte token makes a 50-byte box, 68 base64 characters and
  // 73 with the marker.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // Each call needs a fresh nonce, since repeating one under the same key would expose the texts;
  // equal tokens therefore get different stored forms.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
  std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), nonce, box.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes a terminating NUL, which is cut off here.
  b64.resize(std::strlen(b64.c_str()));
  return std::string(kMarker) + b64;
}

std::optional<std::string> TokenProtector::unprotect(std::string_view stored) const {
  // An unmarked value also gives none, so a caller that accepts plain values must ask
  // is_protected() first.
  if (!is_protected(stored)) return std::nullopt;
  std::string_view b64 = stored.substr(kMarker.size());
  std::string box(b64.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), b64.data(), b64.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // The subtraction below is unsigned and would wrap under 40 bytes; exactly 40 is an empty token.
  if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
  std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked as part of opening, so a wrong key or a changed byte fails instead of
  // giving garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 len - crypto_secretbox_NONCEBYTES, nonce,
                                 reinterpret_cast<const unsigned char*>(key_.data())) != 0)
    return std::nullopt;
  return plain;
}

// substr stops at the end of a short value, so one shorter than the marker compares unequal.
bool TokenProtector::is_protected(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

}  // namespace vt::platform
