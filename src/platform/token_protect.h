#pragma once
// Per-user protection of tokens at rest (Windows: DPAPI; Linux: libsodium
// secretbox with a random key in a 0600 file). The stored form is marked,
// so a plain value from an older file is still recognised as such.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vt::platform {

class TokenProtector {
 public:
  // Opens (or creates, with mode 0600) the key file in `key_dir`.
  static Result<TokenProtector> open(const std::filesystem::path& key_dir);

  std::string protect(std::string_view plain) const;
  // None when the value is marked protected but cannot be opened with this
  // key (another user, another key, damaged).
  std::optional<std::string> unprotect(std::string_view stored) const;
  static bool is_protected(std::string_view stored);

 private:
  explicit TokenProtector(std::string key) : key_(std::move(key)) {}
  std::string key_;
};

}  // namespace vt::platform
