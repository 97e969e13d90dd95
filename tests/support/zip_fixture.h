/*
 * Turns a list of entries into the bytes of a ZIP archive and can make its parts disagree on
 * purpose. Each entry is packed, then its local header and packed bytes go into one string while
 * its central record gathers in a second; the directory and the end records are appended last,
 * because they state offsets into what came before. The optional fields of an entry replace what
 * the headers say, or shorten the packed bytes. A second builder cuts a finished one-entry archive
 * apart and repeats its central record. The remaining helpers write bytes to disk and make
 * repeatable sample data.
 */
#pragma once
// Builds small ZIP archives in memory for the tests, with every compression
// method the reader knows, ZIP64 records and deliberate faults.
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.h"

namespace vt::test {

// An unset option leaves the true value in place, so a plain name and data give a well-formed
// entry. Several faults can be combined in one item.
struct ZipItem {
  std::string name;
  std::string data;
  std::uint16_t method = 0;
  // When set, it fills the upper 16 bits of the external attributes: octal 100755 is 0x81ED and is
  // written as 0x81ED0000.
  std::optional<std::uint32_t> unix_mode;
  std::uint16_t flags = 0;
  bool wrong_crc = false;
  std::optional<std::uint64_t> stated_size;    // lie about the uncompressed size
  std::optional<std::uint16_t> stated_method;  // write another method number
  std::optional<std::size_t> cut_packed;       // keep only this many compressed bytes
  std::optional<std::uint64_t> stated_packed;  // lie about the compressed size
  std::optional<std::string> local_name;       // another name in the local header
  std::uint16_t local_extra = 0;               // an extra length the local header states, with no bytes
};

// Accepts the real method numbers only and throws for others, so an entry with an unknown method
// needs a valid `method` here and the odd number in `stated_method`.
inline std::string compress_for_zip(std::uint16_t method, const std::string& data) {
  switch (method) {
    case 0: return data;
    case 8: {
      z_stream z{};
      // Negative window bits give a raw deflate stream without the zlib header and checksum, which
      // is the form ZIP stores.
      deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // With room for the worst case, one deflate call with Z_FINISH reaches the end of the
      // stream; a smaller buffer would need a loop.
      std::string out(deflateBound(&z, data.size()), '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      z.avail_in = static_cast<uInt>(data.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
      out.resize(z.total_out);
      deflateEnd(&z);
      return out;
    }
    case 12: {
      std::string out(data.size() + data.size() / 100 + 1024, '\0');
      // Goes in as the capacity and comes back as the number of bytes written.
      unsigned len = static_cast<unsigned>(out.size());
      if (BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(data.data()),
                                   static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2");
      out.resize(len);
      return out;
    }
    case 95: {
      std::string out(lzma_stream_buffer_bound(data.size()), '\0');
      std::size_t pos = 0;
      if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                  data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK)
        throw std::runtime_error("xz");
      out.resize(pos);
      return out;
    }
    case 93: {
      std::string out(ZSTD_compressBound(data.size()), '\0');
      std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
      // The same return value carries either a size or an error code, so it has to be tested
      // before it is used as a length.
      if (ZSTD_isError(n)) throw std::runtime_error("zstd");
      out.resize(n);
      return out;
    }
  }
  throw std::runtime_error("method");
}

namespace detail {
// Low byte first, as ZIP wants: 0x0102 becomes 02 01. Bits above the lowest 16 are dropped.
inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}
}  // namespace detail

// With zip64, every size and offset goes through the ZIP64 extra field and
// the ZIP64 end records, as writers do for archives above 4 GiB.
inline std::string build_zip(const std::vector<ZipItem>& items, bool zip64 = false) {
  using namespace detail;
  std::string out, central;
  for (const auto& item : items) {
    std::string packed = compress_for_zip(item.method, item.data);
    // Cut before the size is taken, so the headers state the shortened length unless
    // `stated_packed` says otherwise.
    if (item.cut_packed) packed.resize(*item.cut_packed);
    const std::uint16_t method = item.stated_method ? *item.stated_method : item.method;
    // Taken over the whole uncompressed data, even when the packed bytes are cut.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
    if (item.wrong_crc) crc ^= 1;
    const std::uint64_t size = item.stated_size ? *item.stated_size : item.data.size();
    const std::uint64_t packed_size = item.stated_packed ? *item.stated_packed : packed.size();
    const std::string local_name = item.local_name ? *item.local_name : item.name;
    // Must be read before the header is appended: the central record points at the header's first
    // byte.
    const std::uint64_t offset = out.size();
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, item.flags);
    put16(out, method);
    put32(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(packed_size));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint32_t>(local_name.size()));
    // No extra bytes follow, so a reader that trusts a length of 4 starts four bytes into the
    // packed data.
    put16(out, item.local_extra);
    out += local_name;
    out += packed;

    std::string extra;
    if (zip64) {
      put16(extra, 0x0001);
      // Three 8-byte values follow, in the order the format fixes: size, packed size, offset.
      put16(extra, 24);
      put64(extra, size);
      put64(extra, packed_size);
      put64(extra, offset);
    }
    put32(central, 0x02014b50);
    // The high byte names the system that made the entry; 3 is Unix and tells readers that the
    // upper attribute bits hold a mode.
    put16(central, item.unix_mode ? (3u << 8) | 63 : 63);
    put16(central, zip64 ? 45 : 20);
    put16(central, item.flags);
    put16(central, method);
    put32(central, 0);
    put32(central, crc);
    // All ones send the reader to the ZIP64 extra field for the real value.
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(packed_size));
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    put16(central, static_cast<std::uint32_t>(item.name.size()));
    put16(central, static_cast<std::uint32_t>(extra.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, item.unix_mode ? (*item.unix_mode << 16) : 0);
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
    central += item.name;
    central += extra;
  }
  // Noted before the directory is appended, since afterwards out.size() is its end.
  const std::uint64_t cd_offset = out.size();
  out += central;
  if (zip64) {
    const std::uint64_t end64 = out.size();
    put32(out, 0x06064b50);
    // Counts what follows this field: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, items.size());
    put64(out, items.size());
    put64(out, central.size());
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, end64);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(items.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(items.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(central.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(cd_offset));
  put16(out, 0);
  return out;
}

// An archive of one entry whose central record is given `copies` times,
// every copy pointing at the one local entry (no ZIP64).
inline std::string share_local_entry(const ZipItem& item, std::size_t copies) {
  using namespace detail;
  const std::string one = build_zip({item});
  auto u32_at = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(one[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(one[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(one[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(one[at + 3])) << 24;
  };
  // The end record is 22 bytes long here because build_zip writes no archive comment; its
  // directory size sits at byte 12 and the offset at byte 16.
  const std::size_t end = one.size() - 22;
  const std::uint32_t cd_size = u32_at(end + 12), cd_offset = u32_at(end + 16);
  const std::string record = one.substr(cd_offset, cd_size);
  std::string out = one.substr(0, cd_offset);
  for (std::size_t i = 0; i < copies; ++i) out += record;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The field holds 16 bits, so keep `copies` at 65535 or below; 65536 would be stated as 0.
  put16(out, static_cast<std::uint32_t>(copies));
  put16(out, static_cast<std::uint32_t>(copies));
  put32(out, static_cast<std::uint32_t>(record.size() * copies));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// Data that compresses a little but not to nothing, and spans several buffers.
inline std::string sample_data(std::size_t size, std::uint32_t seed = 1) {
  std::string s(size, '\0');
  std::uint32_t x = seed;
  for (auto& c : s) {
    // Unsigned arithmetic wraps, so one seed gives the same bytes on every run.
    x = x * 1103515245u + 12345u;
    // Thirteen symbols, indexes 0 to 12, so the literal's closing NUL is not picked. The shift
    // skips the low bits, which repeat after short periods in such a generator.
    c = static_cast<char>("abcdefghij\n\x01\xff"[(x >> 16) % 13]);
  }
  return s;
}

}  // namespace vt::test
