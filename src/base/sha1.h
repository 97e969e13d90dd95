#pragma once
// SHA-1, for checking downloads against the hashes their records give
// (Mojang names and lists its files by SHA-1; libsodium has none).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

class Sha1 {
 public:
  Sha1();
  void update(std::string_view data);
  // The digest; the object is spent afterwards.
  std::array<std::uint8_t, 20> finish();

 private:
  void block(const std::uint8_t* p);

  std::array<std::uint32_t, 5> h_;
  std::array<std::uint8_t, 64> buf_{};
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
};

// Lower-case hex of a digest.
std::string hex_digest(const std::array<std::uint8_t, 20>& digest);

// Lower-case hex SHA-1 of `data`.
std::string sha1_hex(std::string_view data);

}  // namespace vt
