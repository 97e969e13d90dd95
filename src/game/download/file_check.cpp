/*
 * Decides whether a file on disk is the one a download record describes. A record's hash and size
 * become a FileCheck once the hash has passed a strict format test. file_in_place then tries
 * existence, size and hash in that order, so a file is hashed only when the cheaper tests passed.
 */
#include "game/download/file_check.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/os_error.h"
#include "base/sha1.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> sha1_of(std::string_view sha1) {
  if (sha1.size() != 40) return std::nullopt;
  std::string lower;
  for (char c : sha1) {
    // Lower case matters because file_in_place compares this text with the lower-case digest of
    // file_sha1, character for character.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    lower += c;
  }
  return lower;
}

}  // namespace

std::optional<FileCheck> sha1_check(std::string_view sha1, std::optional<std::uint64_t> size) {
  FileCheck check{sha1_of(sha1), size};
  if (!check.sha1 && !check.size) return std::nullopt;
  return check;
}

std::optional<FileCheck> file_check_of(const json& record) {
  if (!record.is_object()) return std::nullopt;
  std::optional<std::uint64_t> size;
  if (auto s = record.find("size"); s != record.end() && s->is_number_unsigned()) size = s->get<std::uint64_t>();
  auto sha1 = record.find("sha1");
  const bool text = sha1 != record.end() && sha1->is_string();
  return sha1_check(text ? std::string_view(sha1->get_ref<const std::string&>()) : std::string_view(), size);
}

Result<std::string> file_sha1(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return err(os_error_text(errno ? errno : EIO));
  Sha1 hash;
  char buf[64 * 1024];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually falls short and fails, yet its bytes count: 100,000 bytes arrive as
    // 65,536 and then 34,464.
    if (in.gcount() > 0) hash.update(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return err(os_error_text(errno ? errno : EIO));
  return hex_digest(hash.finish());
}

bool file_in_place(const fs::path& path, const std::optional<FileCheck>& check) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  // Only a file's bytes can be checked; a folder in its place is left to the
  // step's own reading, which names it.
  if (!check || !fs::is_regular_file(path, ec)) return true;
  // The size first: a file cut short is told without reading it.
  if (check->size && fs::file_size(path, ec) != *check->size) return false;
  // A failed file_size returns the largest possible value, which a record could also declare; the
  // error code settles that case.
  if (ec) return false;
  if (!check->sha1) return true;
  auto sha1 = file_sha1(path);
  return sha1 && sha1.value() == *check->sha1;
}

}  // namespace vt
