/*
 * Opens ZIP archives, checks their structure before content is read, and decompresses entries
 * piece by piece. Opening works from the end of the file: the end record, an optional ZIP64
 * record, the central directory, then a layout check that sets the offset each entry's data must
 * not cross. open_entry() compares the local header with the central record and returns an
 * EntryReader, which pulls bytes from the archive's file stream through the decoder for the
 * entry's method. Size and CRC-32 are settled when the data ends, so pieces handed out earlier are
 * not yet verified, and extract_entry() deletes its file on failure.
 */
#include "base/zip/zip_reader.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vt::zip {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
// These are the fixed parts of the records. Names, extra fields and comments of variable length
// follow them and are checked separately.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) {
  return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

// Reads exactly size bytes or fails. The old stream state is cleared first, because a failed or
// end-of-file read would otherwise make this one fail too.
Status read_at(std::ifstream& file, std::uint64_t offset, void* out, std::size_t size) {
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  if (!file || static_cast<std::size_t>(file.gcount()) != size) return err("unexpected end of file");
  return {};
}

// ---- decoders -------------------------------------------------------------

struct Progress {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  // Set once the compressed stream is complete; EntryReader::read() then checks size and CRC.
  bool ended = false;
};

// One compression method as a step function. A call may use part of the input and fill part of the
// output; the caller offers the unused input again. A step without progress is not an error here,
// since read() decides whether more input can still come.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // `last_input`: no compressed byte follows what is given.
  virtual Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                               bool last_input) = 0;
};

class StoredDecoder : public Decoder {
 public:
  Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                       bool last_input) override {
    std::size_t n = std::min(in_len, out_len);
    if (n) std::memcpy(out, in, n);
    // Stored data has no end mark of its own, so it ends when the last input has been copied in
    // full. An empty entry ends on the first call with nothing produced.
    return Progress{n, n, last_input && n == in_len};
  }
};

class DeflateDecoder : public Decoder {
 public:
  // Negative window bits select raw deflate: ZIP entries carry no zlib header or checksum.
  DeflateDecoder() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~DeflateDecoder() override {
    if (ok_) inflateEnd(&z_);
  }
  Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                       bool) override {
    if (!ok_) return err("deflate decoder could not start");
    z_.next_in = const_cast<Bytef*>(in);
    // zlib counts in uInt, so a larger length is capped; consumed tells the caller what is left.
    z_.avail_in = static_cast<uInt>(std::min<std::size_t>(in_len, UINT32_MAX));
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out_len, UINT32_MAX));
    int rc = inflate(&z_, Z_NO_FLUSH);
    Progress p{static_cast<std::size_t>(z_.next_in - in), static_cast<std::size_t>(z_.next_out - out),
               rc == Z_STREAM_END};
    // Z_BUF_ERROR means that no progress was possible with these buffers, not that the data is
    // bad. read() judges that case.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return err("corrupt deflate data");
    return p;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

class Bzip2Decoder : public Decoder {
 public:
  Bzip2Decoder() { ok_ = BZ2_bzDecompressInit(&b_, 0, 0) == BZ_OK; }
  ~Bzip2Decoder() override {
    // Ended only after a successful start, as for inflate.
    if (ok_) BZ2_bzDecompressEnd(&b_);
  }
  Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                       bool) override {
    if (!ok_) return err("bzip2 decoder could not start");
    b_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    b_.avail_in = static_cast<unsigned>(std::min<std::size_t>(in_len, UINT32_MAX));
    b_.next_out = reinterpret_cast<char*>(out);
    b_.avail_out = static_cast<unsigned>(std::min<std::size_t>(out_len, UINT32_MAX));
    int rc = BZ2_bzDecompress(&b_);
    Progress p{static_cast<std::size_t>(reinterpret_cast<unsigned char*>(b_.next_in) - in),
               static_cast<std::size_t>(reinterpret_cast<unsigned char*>(b_.next_out) - out), rc == BZ_STREAM_END};
    if (rc != BZ_OK && rc != BZ_STREAM_END) return err("corrupt bzip2 data");
    return p;
  }

 private:
  bz_stream b_{};
  bool ok_ = false;
};

class XzDecoder : public Decoder {
 public:
  // 512 MiB covers every preset's dictionary; a hostile header asks for more.
  XzDecoder() { ok_ = lzma_stream_decoder(&s_, 512ull << 20, 0) == LZMA_OK; }
  ~XzDecoder() override { lzma_end(&s_); }
  Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                       bool last_input) override {
    if (!ok_) return err("xz decoder could not start");
    s_.next_in = in;
    s_.avail_in = in_len;
    s_.next_out = out;
    s_.avail_out = out_len;
    // LZMA_FINISH tells liblzma that no input follows this buffer.
    lzma_ret rc = lzma_code(&s_, last_input ? LZMA_FINISH : LZMA_RUN);
    Progress p{static_cast<std::size_t>(s_.next_in - in), static_cast<std::size_t>(s_.next_out - out),
               rc == LZMA_STREAM_END};
    // A memory limit error gets its own text, as the data may be intact. LZMA_BUF_ERROR is lack of
    // progress and is left to read().
    if (rc != LZMA_OK && rc != LZMA_STREAM_END && rc != LZMA_BUF_ERROR) {
      if (rc == LZMA_MEMLIMIT_ERROR) return err("xz data needs too much memory");
      return err("corrupt xz data");
    }
    return p;
  }

 private:
  // This initial value lets the destructor call lzma_end() even when the decoder did not start.
  lzma_stream s_ = LZMA_STREAM_INIT;
  bool ok_ = false;
};

class ZstdDecoder : public Decoder {
 public:
  ZstdDecoder() : d_(ZSTD_createDCtx()) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(d_); }
  Result<Progress> run(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_len,
                       bool last_input) override {
    if (!d_) return err("zstd decoder could not start");
    // zstd reports its progress through the pos fields, which start at 0 for this step.
    ZSTD_inBuffer ib{in, in_len, 0};
    ZSTD_outBuffer ob{out, out_len, 0};
    std::size_t rc = ZSTD_decompressStream(d_, &ob, &ib);
    if (ZSTD_isError(rc)) return err(std::string("corrupt zstd data: ") + ZSTD_getErrorName(rc));
    // A frame has ended and flushed; another frame may follow in the entry.
    bool ended = rc == 0 && last_input && ib.pos == ib.size;
    return Progress{ib.pos, ob.pos, ended};
  }

 private:
  ZSTD_DCtx* d_;
};

// Null for a method without a decoder; open_entry() turns that into an error naming the method.
std::unique_ptr<Decoder> make_decoder(std::uint16_t method) {
  switch (method) {
    case kStored: return std::make_unique<StoredDecoder>();
    case kDeflate: return std::make_unique<DeflateDecoder>();
    case kBzip2: return std::make_unique<Bzip2Decoder>();
    case kXz: return std::make_unique<XzDecoder>();
    case kZstd:
    case kZstdOld: return std::make_unique<ZstdDecoder>();
    default: return nullptr;
  }
}

}  // namespace

// ---- entry reader -----------------------------------------------------------

struct EntryReader::Impl {
  // Borrowed from the Archive, which must outlive the reader. Readers of one archive share this
  // stream, but each keeps its own next_offset and seeks before reading, so their reads may
  // alternate on one thread.
  std::ifstream* file = nullptr;
  Entry entry;
  std::uint64_t next_offset = 0;  // next compressed byte to read from the file
  std::uint64_t remaining = 0;    // compressed bytes not yet read
  std::unique_ptr<Decoder> decoder;
  std::array<unsigned char, kBufferSize> in{};
  // The bytes from in_pos up to in_len are loaded but not yet decoded.
  std::size_t in_pos = 0, in_len = 0;
  std::uint64_t produced = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool done = false;
  // Once set, later reads repeat this error instead of running the decoder again.
  std::string failed;
};

EntryReader::EntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl type.
EntryReader::~EntryReader() = default;

// Loops until a step yields bytes, the entry ends or something fails. With a non-zero capacity, 0
// therefore means the end, with size and CRC checked.
Result<std::size_t> EntryReader::read(char* out_chars, std::size_t capacity) {
  Impl& s = *impl_;
  if (!s.failed.empty()) return err(s.failed);
  if (s.done || capacity == 0) return std::size_t{0};
  auto fail = [&](std::string text) -> Result<std::size_t> {
    s.failed = std::move(text);
    return err(s.failed);
  };
  auto* out = reinterpret_cast<unsigned char*>(out_chars);
  for (;;) {
    // Refilled only when the buffer is used up, since loading overwrites it from the start.
    if (s.in_pos == s.in_len && s.remaining > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(s.remaining, s.in.size()));
      auto r = read_at(*s.file, s.next_offset, s.in.data(), n);
      if (!r) return fail("truncated entry data");
      s.next_offset += n;
      s.remaining -= n;
      s.in_pos = 0;
      s.in_len = n;
    }
    // True as soon as the last chunk is loaded, even while parts of it still wait in the buffer.
    const bool last_input = s.remaining == 0;
    auto step = s.decoder->run(s.in.data() + s.in_pos, s.in_len - s.in_pos, out, capacity, last_input);
    if (!step) return fail(step.error());
    s.in_pos += step->consumed;
    s.produced += step->produced;
    // Checked before the piece is returned, so a caller is not given more than the stated size.
    // With 100 stated, 60 bytes pass and a further 50 fail at 110.
    if (s.produced > s.entry.uncompressed_size) return fail("entry is larger than its stated size");
    s.crc = crc32(s.crc, out, static_cast<uInt>(step->produced));
    // The final checks run before the last piece is returned, so a mismatch replaces that piece
    // with an error.
    if (step->ended) {
      s.done = true;
      if (s.produced != s.entry.uncompressed_size) return fail("entry is shorter than its stated size");
      if (static_cast<std::uint32_t>(s.crc) != s.entry.crc32) return fail("CRC-32 mismatch");
      return step->produced;
    }
    if (step->produced > 0) return step->produced;
    // The input is used up and the decoder still wants more: the compressed stream was cut short.
    if (step->consumed == 0 && last_input && s.in_pos == s.in_len) return fail("truncated entry data");
    // Input is waiting but nothing moved. Another round would be the same, so this prevents an
    // endless loop.
    if (step->consumed == 0 && s.in_pos < s.in_len && step->produced == 0) return fail("decoder made no progress");
  }
}

// ---- archive ------------------------------------------------------------------

namespace {

// Where the central directory lies and how many entries it holds, as the end
// records tell.
struct Directory {
  // read_zip64_end() looks for its locator in the 20 bytes before this offset.
  std::uint64_t end_offset = 0;  // of the classic end record
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// The file's size, then the file opened for reading.
Status open_file(const std::filesystem::path& path, std::ifstream& file, std::uint64_t& size) {
  std::error_code ec;
  size = std::filesystem::file_size(path, ec);
  if (ec) return err(ec.message());
  file.open(path, std::ios::binary);
  if (!file) return err(std::error_code(errno, std::generic_category()).message());
  // This minimum also keeps tail_len - kEndSize in find_end_record() from wrapping.
  if (size < kEndSize) return err("not a ZIP archive");
  return {};
}

// End of central directory: the last signature whose comment reaches the end.
Result<Directory> find_end_record(std::ifstream& file, std::uint64_t size) {
  // The archive comment's length is a 16-bit field, so the record starts at most 22 + 65535 =
  // 65557 bytes before the end.
  const std::size_t tail_len = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + 0xFFFF));
  std::vector<unsigned char> tail(tail_len);
  VT_TRY(read_at(file, size - tail_len, tail.data(), tail_len));
  std::optional<std::size_t> end_pos;
  // Searched backwards from the last place where a full record fits. A tail of exactly 22 bytes
  // tries position 0 alone.
  for (std::size_t i = tail_len - kEndSize + 1; i-- > 0;) {
    // Signature bytes whose stated comment would run past the tail are passed over, and the search
    // goes on.
    if (u32(&tail[i]) == kEndSig && i + kEndSize + u16(&tail[i + 20]) <= tail_len) {
      end_pos = i;
      break;
    }
  }
  if (!end_pos) return err("not a ZIP archive");
  const unsigned char* e = &tail[*end_pos];
  Directory dir;
  dir.end_offset = size - tail_len + *end_pos;
  dir.count = u16(e + 10);
  dir.size = u32(e + 12);
  dir.offset = u32(e + 16);
  // A non-zero disk number means that the archive is spread over several files.
  if (u16(e + 4) != 0 || u16(e + 6) != 0) return err("split archives are not supported");
  return dir;
}

// ZIP64: a locator right before the classic record points to the 64-bit one.
Status read_zip64_end(std::ifstream& file, std::uint64_t size, Directory& dir) {
  // Without 20 bytes in front there is no room for a locator, and the subtraction below would
  // wrap.
  if (dir.end_offset < 20) return {};
  unsigned char loc[20];
  VT_TRY(read_at(file, dir.end_offset - 20, loc, sizeof loc));
  if (u32(loc) != kEnd64LocatorSig) return {};
  std::uint64_t end64 = u64(loc + 8);
  unsigned char rec[56];
  // end64 comes from the file: it is compared with the size first, so that size - end64 cannot
  // wrap.
  bool valid = end64 <= size && size - end64 >= sizeof rec && read_at(file, end64, rec, sizeof rec).ok() &&
               u32(rec) == kEnd64Sig;
  // The 64-bit record replaces all three values, even those that fitted the classic one.
  if (valid) {
    dir.count = u64(rec + 32);
    dir.size = u64(rec + 40);
    dir.offset = u64(rec + 48);
  } else if (dir.count == 0xFFFF || dir.size == 0xFFFFFFFF || dir.offset == 0xFFFFFFFF) {
    // A classic field of all ones says that the real value is in the 64-bit record, so without
    // that record the directory cannot be located.
    return err("bad ZIP64 end of central directory");
  }
  // Otherwise the bytes only looked like a locator: the classic record holds.
  return {};
}

// Runs before the directory is loaded, so its limits also bound the memory taken for it: a
// directory of 100 bytes can claim at most 2 entries. Subtracting from size avoids an overflow in
// offset + size.
Status check_directory_range(const Directory& dir, std::uint64_t size) {
  if (dir.offset > size || dir.size > size - dir.offset) return err("central directory out of range");
  // Each entry takes at least 46 bytes: a count beyond that is a lie.
  if (dir.count > dir.size / kCentralSize) return err("central directory out of range");
  return {};
}

// ZIP64 extra field: the 64-bit values of the fields stored as all ones, in order.
Status read_zip64_extra(const unsigned char* x, std::size_t extra_len, Entry& entry) {
  std::size_t xp = 0;
  // The extra field is a run of blocks, each with a 2-byte id, a 2-byte length and that many
  // bytes. A rest shorter than 4 bytes is ignored.
  while (extra_len - xp >= 4) {
    const std::uint16_t id = u16(x + xp), len = u16(x + xp + 2);
    if (extra_len - xp - 4 < len) return err("bad central directory entry");
    if (id == 0x0001) {
      const unsigned char* v = x + xp + 4;
      std::size_t left = len;
      // Takes the next 8 bytes of the block, or fails when the block is too short for a value it
      // should hold.
      auto take = [&](std::uint64_t& field) -> bool {
        if (left < 8) return false;
        field = u64(v);
        v += 8;
        left -= 8;
        return true;
      };
      // The order of these three tests matters, as a value is present only for a field of all
      // ones. If just the compressed size is all ones, the block's first 8 bytes belong to it.
      if (entry.uncompressed_size == 0xFFFFFFFF && !take(entry.uncompressed_size))
        return err("bad ZIP64 extra field");
      if (entry.compressed_size == 0xFFFFFFFF && !take(entry.compressed_size)) return err("bad ZIP64 extra field");
      if (entry.local_header_offset == 0xFFFFFFFF && !take(entry.local_header_offset))
        return err("bad ZIP64 extra field");
    }
    xp += 4 + len;
  }
  return {};
}

// The central record at `pos`, which then moves past it.
Result<Entry> read_central_entry(const std::vector<unsigned char>& cd, std::size_t& pos) {
  // pos does not pass cd.size(), because it advances only after the whole record was found to fit.
  if (cd.size() - pos < kCentralSize || u32(&cd[pos]) != kCentralSig) return err("bad central directory entry");
  const unsigned char* h = &cd[pos];
  const std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
  if (cd.size() - pos - kCentralSize < name_len + extra_len + comment_len) return err("bad central directory entry");
  Entry entry;
  const std::uint16_t made_by = u16(h + 4);
  entry.flags = u16(h + 8);
  entry.method = u16(h + 10);
  entry.crc32 = u32(h + 16);
  entry.compressed_size = u32(h + 20);
  entry.uncompressed_size = u32(h + 24);
  entry.local_header_offset = u32(h + 42);
  entry.name.assign(reinterpret_cast<const char*>(h + kCentralSize), name_len);
  const std::uint32_t external = u32(h + 38);
  const unsigned host = made_by >> 8;
  // For these two host values the upper half of the attributes is taken as a Unix mode: 0x81ED0000
  // gives octal 100755. A zero half counts as no mode, which leaves the decision to the name in
  // wants_executable().
  if ((host == 3 || host == 19) && (external >> 16) != 0) entry.unix_mode = external >> 16;
  // Must follow the 32-bit assignments, since it recognises the fields to replace by their
  // all-ones value.
  VT_TRY(read_zip64_extra(h + kCentralSize + name_len, extra_len, entry));
  pos += kCentralSize + name_len + extra_len + comment_len;
  return entry;
}

// Every central record, in the archive's order.
Result<std::vector<Entry>> read_central_directory(std::ifstream& file, const Directory& dir) {
  std::vector<unsigned char> cd(static_cast<std::size_t>(dir.size));
  if (dir.size) VT_TRY(read_at(file, dir.offset, cd.data(), cd.size()));
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(dir.count));
  std::size_t pos = 0;
  // The count decides where reading stops; directory bytes after the last counted record are not
  // examined.
  for (std::uint64_t i = 0; i < dir.count; ++i) {
    VT_TRY_ASSIGN(entry, read_central_entry(cd, pos));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// The order is fixed: ZIP64 values replace the classic ones before the range check, and the range
// check comes before the directory is loaded. check_layout() needs the finished entries. On
// failure the half-built archive is freed with a.
Result<std::unique_ptr<Archive>> Archive::open(const std::filesystem::path& path) {
  std::unique_ptr<Archive> a(new Archive());
  VT_TRY(open_file(path, a->file_, a->file_size_));
  VT_TRY_ASSIGN(dir, find_end_record(a->file_, a->file_size_));
  VT_TRY(read_zip64_end(a->file_, a->file_size_, dir));
  VT_TRY(check_directory_range(dir, a->file_size_));
  VT_TRY_ASSIGN(entries, read_central_directory(a->file_, dir));
  a->entries_ = std::move(entries);
  VT_TRY(a->check_layout(dir.offset));
  return a;
}

// Each entry owns the bytes from its local header to the next entry's (or
// the directory's): two records sharing one header, or a header, name and
// data that cannot fit before the next one, would let small data count many
// times.
Status Archive::check_layout(std::uint64_t cd_offset) {
  std::vector<std::uint64_t> starts;
  starts.reserve(entries_.size());
  for (const auto& e : entries_) starts.push_back(e.local_header_offset);
  std::sort(starts.begin(), starts.end());
  // Sorting puts equal offsets side by side. The entries are then searched again to name one of
  // them in the error.
  if (auto same = std::adjacent_find(starts.begin(), starts.end()); same != starts.end()) {
    for (const auto& e : entries_)
      if (e.local_header_offset == *same) return err("entries share their data: " + e.name);
  }
  // Kept parallel to entries_: open_entry() uses the same index for both.
  data_limits_.clear();
  data_limits_.reserve(entries_.size());
  for (const auto& e : entries_) {
    // The first header beyond this one, whatever order the directory lists the entries in.
    auto next = std::upper_bound(starts.begin(), starts.end(), e.local_header_offset);
    std::uint64_t limit = next == starts.end() ? file_size_ : *next;
    // Data that starts before the directory must also end before it. A header behind the directory
    // is bounded by the next header or the file's end.
    if (e.local_header_offset < cd_offset) limit = std::min(limit, cd_offset);
    // Subtracts step by step, so huge stated sizes cannot overflow a sum. A header at 0 with a
    // 5-byte name and 100 data bytes needs 30 + 5 + 100 = 135, so a next header at 130 is refused.
    auto fits = [&](std::uint64_t end) {
      if (e.local_header_offset > end) return false;
      const std::uint64_t room = end - e.local_header_offset;
      return room >= kLocalSize && room - kLocalSize >= e.name.size() &&
             room - kLocalSize - e.name.size() >= e.compressed_size;
    };
    // The file's end is tested first, so that data running out of the file is not reported as an
    // overlap.
    if (!fits(file_size_)) return err("entry data out of range: " + e.name);
    if (!fits(limit)) return err("entry data overlaps the next entry: " + e.name);
    data_limits_.push_back(limit);
  }
  return {};
}

std::uint64_t Archive::declared_total() const {
  std::uint64_t total = 0;
  for (const auto& e : entries_) {
    // Stops at the largest value instead of wrapping to a small total that would pass a budget.
    if (e.uncompressed_size > UINT64_MAX - total) return UINT64_MAX;
    total += e.uncompressed_size;
  }
  return total;
}

// Prepares an entry for reading without decoding it yet. The local header is read anew here,
// because opening the archive looked at the central records alone.
Result<std::unique_ptr<EntryReader>> Archive::open_entry(std::size_t index) {
  if (index >= entries_.size()) return err("no entry " + std::to_string(index));
  const Entry& entry = entries_[index];
  if (entry.is_encrypted()) return err("encrypted entries are not supported: " + entry.name);
  auto decoder = make_decoder(entry.method);
  if (!decoder) return err("unsupported compression method " + std::to_string(entry.method) + ": " + entry.name);
  unsigned char local[kLocalSize];
  if (entry.local_header_offset > file_size_ || file_size_ - entry.local_header_offset < kLocalSize)
    return err("bad local header: " + entry.name);
  VT_TRY(read_at(file_, entry.local_header_offset, local, sizeof local));
  if (u32(local) != kLocalSig) return err("bad local header: " + entry.name);
  // The names first: a longer local name moves the data, and the entry would
  // be refused for where its data lies instead of for its name. The central
  // name's room was checked with the layout, so a name that long is read
  // from inside the file.
  const std::size_t local_name_len = u16(local + 26);
  if (local_name_len != entry.name.size()) return err("local and central names differ: " + entry.name);
  std::string local_name(local_name_len, '\0');
  if (local_name_len)
    VT_TRY(read_at(file_, entry.local_header_offset + kLocalSize, local_name.data(), local_name_len));
  if (local_name != entry.name) return err("local and central names differ: " + entry.name);
  // The extra field's length comes from the local header and may differ from the central one, so
  // the data's start is known only now.
  const std::uint64_t data = entry.local_header_offset + kLocalSize + local_name_len + u16(local + 28);
  if (data > file_size_ || entry.compressed_size > file_size_ - data)
    return err("entry data out of range: " + entry.name);
  // check_layout() could not count the local extra field. With a limit of 140, 135 bytes passed
  // there, but a 10-byte extra field moves the end to 145 and is refused here.
  if (data > data_limits_[index] || entry.compressed_size > data_limits_[index] - data)
    return err("entry data overlaps the next entry: " + entry.name);
  auto impl = std::make_unique<EntryReader::Impl>();
  impl->file = &file_;
  impl->entry = entry;
  impl->next_offset = data;
  impl->remaining = entry.compressed_size;
  impl->decoder = std::move(decoder);
  return std::unique_ptr<EntryReader>(new EntryReader(std::move(impl)));
}

// Adds the caller's texts to the errors, with open_failed for a path that cannot be opened and
// read_failed for bad content. The budget applies to the declared sizes before anything is
// decompressed, and read() later holds the entries to those sizes.
Result<std::unique_ptr<Archive>> open_archive(const std::filesystem::path& path, const std::string& open_failed,
                                              const std::string& read_failed, std::uint64_t budget) {
  {
    // Cleared so that the message does not report an older error.
    errno = 0;
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
      return err(open_failed + path.string() + ": " + std::error_code(errno, std::generic_category()).message());
  }
  std::error_code ec;
  // Some systems let a folder be opened as a stream, so the probe alone does not rule one out.
  if (std::filesystem::is_directory(path, ec))
    return err(open_failed + path.string() + ": " + std::make_error_code(std::errc::is_a_directory).message());
  auto archive = Archive::open(path);
  if (!archive) return err(read_failed + archive.error());
  if (archive.value()->declared_total() > budget)
    return err(read_failed + "the archive declares more than " + std::to_string(budget) + " bytes of content");
  return archive;
}

// Passes the entry to sink in pieces of up to 64 KiB and stops at the first error from either
// side. A piece is valid only during the call, as the buffer is reused.
Status stream_entry(EntryReader& reader, const std::function<Status(std::string_view)>& sink) {
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    VT_TRY_ASSIGN(n, reader.read(buffer.data(), buffer.size()));
    if (n == 0) return {};
    VT_TRY(sink(std::string_view(buffer.data(), n)));
  }
}

bool wants_executable(const Entry& entry, std::string_view name_in_target) {
  // A recorded mode decides alone, and any one execute bit is enough: 0644 gives false even under
  // "bin/".
  if (entry.unix_mode) return (*entry.unix_mode & 0111) != 0;
  return name_in_target.starts_with("bin/") || name_in_target.starts_with("bin\\");
}

Status make_executable(const std::filesystem::path& file) {
  using std::filesystem::perms;
  std::error_code ec;
  // Adds the bits and leaves the file's other permissions as they are.
  std::filesystem::permissions(file, perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  if (ec) return err(ec.message());
  return {};
}

Status extract_entry(EntryReader& reader, const Entry& entry, std::string_view name_in_target,
                     const std::filesystem::path& target, const ExtractTexts& texts) {
  auto os_reason = [] { return std::error_code(errno, std::generic_category()).message(); };
  std::error_code ec;
  // The result is not checked here: if the folder is missing, opening the target fails and reports
  // the reason.
  std::filesystem::create_directories(target.parent_path(), ec);
  // A file or link there is replaced; a folder stays and fails the open below.
  if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::directory)
    std::filesystem::remove(target, ec);
  errno = 0;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return err(texts.create_failed + os_reason());
  auto copied = stream_entry(reader, [&](std::string_view piece) -> Status {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) return err(os_reason());
    return {};
  });
  // Also reached when the size or CRC check fails after earlier pieces were written. The file is
  // closed before removal because Windows does not normally delete an open one.
  if (!copied) {
    out.close();
    std::filesystem::remove(target, ec);
    return err(texts.copy_failed + copied.error());
  }
  // The last buffered piece reaches the disk here; its failure is a failed copy.
  out.close();
  if (!out) {
    // Read before the removal, which may change errno.
    auto reason = os_reason();
    std::filesystem::remove(target, ec);
    return err(texts.copy_failed + reason);
  }
  // A folder that takes no modes (a FAT drive) keeps the file as it is; a
  // program that needed the bits fails where it is started.
  if (wants_executable(entry, name_in_target)) (void)make_executable(target);
  return {};
}

}  // namespace vt::zip
