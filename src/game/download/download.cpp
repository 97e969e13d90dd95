#include "game/download/download.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "base/json.h"
#include "base/os_error.h"
#include "base/runtime.h"
#include "base/sha1.h"
#include "base/status_phrases.h"
#include "base/utf8.h"
#include "game/download/document_answer.h"
#include "game/launch_status_texts.h"
#include "platform/atomic_file.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr int kRenameAttempts = 10;
constexpr std::chrono::milliseconds kRenamePause{150};
constexpr std::size_t kHeldBody = 1 << 20;

std::error_code last_os_error() { return {errno, std::generic_category()}; }

struct ContentRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> total;  // none for "*"
};

// "bytes S-E/T" (or "bytes S-E/*").
std::optional<ContentRange> content_range(const http::Response& head) {
  auto v = head.header("content-range");
  if (!v) return std::nullopt;
  std::string_view s = *v;
  if (s.rfind("bytes ", 0) != 0) return std::nullopt;
  s.remove_prefix(6);
  auto number = [&](std::uint64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return true;
  };
  ContentRange r;
  std::uint64_t last = 0;
  if (!number(r.start) || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  if (!number(last) || s.empty() || s.front() != '/') return std::nullopt;
  s.remove_prefix(1);
  if (s == "*") return r;
  std::uint64_t total = 0;
  if (!number(total) || !s.empty()) return std::nullopt;
  r.total = total;
  return r;
}

// What a leftover temporary file was fetched against: the answer's validator
// and its full length. Without it a leftover is never continued, since it
// may hold an older version of the file.
struct ResumeRecord {
  std::string validator;
  std::optional<std::uint64_t> length;
};

std::optional<ResumeRecord> read_resume_record(const fs::path& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  auto j = json::parse(text.value(), nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto v = j.find("validator");
  if (v == j.end() || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
  ResumeRecord r{v->get<std::string>(), std::nullopt};
  if (auto n = j.find("length"); n != j.end() && n->is_number_unsigned()) r.length = n->get<std::uint64_t>();
  return r;
}

// The answer's validator: its ETag, else its Last-Modified. A validator that
// is not UTF-8 cannot be stored as it came, and a changed one would never
// match the server's: it counts as none.
std::optional<std::string> validator_of(const http::Response& head) {
  auto usable = [](const std::optional<std::string>& v) { return v && !v->empty() && is_valid_utf8(*v); };
  auto validator = head.header("etag");
  if (!usable(validator)) validator = head.header("last-modified");
  if (!usable(validator)) return std::nullopt;
  return validator;
}

enum class Head { Proceed, Retry, Stop };

}  // namespace

fs::path download_temp_path(const fs::path& dest) { return with_name_suffix(dest, ".tmp"); }

fs::path download_record_path(const fs::path& dest) { return with_name_suffix(dest, ".tmp.meta"); }

std::string quoted_path(const fs::path& path) {
  const std::string s = path.string();
  std::string out = "\"";
  auto hex = [](std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return std::string(buf);
  };
  for (std::size_t i = 0; i < s.size();) {
    // A byte that breaks UTF-8 is shown as \xNN.
    auto ch = decode_utf8(s, i);
    if (!ch) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      ++i;
      continue;
    }
    const char32_t cp = ch->code;
    const std::size_t len = ch->length;
    switch (cp) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
          out += "\\u{" + hex(cp) + "}";
        else
          out.append(s, i, len);
    }
    i += len;
  }
  out += '"';
  return out;
}

namespace {

std::string size_mismatch(const fs::path& dest, std::uint64_t expected, std::uint64_t received) {
  return "Size mismatch for " + quoted_path(dest) + ": expected " + std::to_string(expected) + " bytes, received " +
         std::to_string(received);
}

std::string hash_mismatch(const fs::path& dest, const std::string& expected, const std::string& received) {
  return "Hash mismatch for " + quoted_path(dest) + ": expected SHA-1 " + expected + ", received " + received;
}

}  // namespace

Status check_held_body(const fs::path& dest, std::string_view body, const std::optional<FileCheck>& check) {
  if (!check) return {};
  if (check->size && body.size() != *check->size) return err(size_mismatch(dest, *check->size, body.size()));
  if (check->sha1) {
    const std::string received = sha1_hex(body);
    if (received != *check->sha1) return err(hash_mismatch(dest, *check->sha1, received));
  }
  return {};
}

namespace {

// One download's state, carried from step to step.
struct Transfer {
  explicit Transfer(const DownloadRequest& request)
      : request(request), tmp(download_temp_path(request.dest)), record_path(download_record_path(request.dest)) {
    if (request.check && request.check->size)
      limit = *request.check->size;
    else if (request.size)
      limit = *request.size;
    else
      limit_is_size = false;
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  const DownloadRequest& request;
  const fs::path tmp;
  const fs::path record_path;
  // The most bytes the file may have: its record's size, else its kind's
  // ceiling.
  std::uint64_t limit = request.ceiling;
  bool limit_is_size = true;

  std::uint64_t offset = 0;            // where the leftover stops; 0 fetches afresh
  std::optional<ResumeRecord> record;  // what the leftover was fetched against
  bool resent = false;                 // the ranged request was turned down; asked again whole
  std::ofstream file;
  std::optional<std::string> fail;  // a failure found inside a callback
  bool oversized = false;           // more bytes than the limit arrived or were announced
  std::optional<std::uint64_t> total;
  std::uint64_t done = 0;
  PercentGate progress;
  long status = 0;
  // A fresh body is held in memory until it outgrows kHeldBody: a file that
  // arrives whole within it is written in one go and needs no resume record.
  std::string held;
  bool spilled = false;  // the temporary file is open and takes each chunk
  std::optional<std::string> fresh_validator;
  bool record_written = false;
};

// A leftover is continued from its length only when its record names the
// full length; without one no partial answer could be checked.
void find_resume_point(Transfer& t) {
  std::error_code ec;
  if (!fs::exists(t.tmp, ec)) return;
  auto size = fs::file_size(t.tmp, ec);
  t.record = read_resume_record(t.record_path);
  if (!ec && size > 0 && t.record && t.record->length) t.offset = size;
}

bool write_out(Transfer& t, std::string_view bytes) {
  errno = 0;
  if (t.file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return true;
  t.fail = "Write error: " + quoted_path(t.tmp) + ": " +
           (errno ? os_error_text(last_os_error()) : std::string("failed to write whole buffer"));
  return false;
}

// What a fresh body was fetched against, beside its temporary file.
void record_fresh_body(Transfer& t) {
  if (t.offset > 0 || !t.fresh_validator || t.record_written) return;
  json r = {{"validator", *t.fresh_validator}, {"length", t.total ? json(*t.total) : json()}};
  std::error_code ec;
  if (write_file_atomic(t.record_path, r.dump()))
    t.record_written = true;
  else
    fs::remove(t.record_path, ec);
}

// Opens the temporary file and writes what is held; from then on each
// chunk goes straight to the file. A fresh body that may stop part-way
// gets its record first; one that is already whole needs none.
bool spill(Transfer& t, bool may_resume) {
  // Unbuffered: each chunk goes to the OS as it is written, so a write
  // error is seen at that chunk.
  t.file.rdbuf()->pubsetbuf(nullptr, 0);
  const auto mode = std::ios::binary | (t.offset > 0 ? std::ios::app : std::ios::trunc);
  t.file.open(t.tmp, mode);
  if (!t.file.is_open()) {
    std::error_code ec;
    fs::create_directories(t.tmp.parent_path(), ec);
    t.file.clear();
    errno = 0;
    t.file.open(t.tmp, mode);
  }
  if (!t.file.is_open()) {
    t.fail = "Open tmp file " + quoted_path(t.tmp) + ": " + os_error_text(last_os_error());
    return false;
  }
  t.spilled = true;
  // After an older leftover was emptied and before the first byte lands,
  // so a leftover never holds bytes of one version under the record of
  // another.
  if (may_resume) record_fresh_body(t);
  return write_out(t, t.held);
}

// "Size mismatch for ..." past the record's size, "Size limit exceeded for
// ..." past the kind's ceiling; `how` is "received" or "announced".
void refuse_oversized(Transfer& t, std::uint64_t bytes, const char* how) {
  t.oversized = true;
  t.fail = (t.limit_is_size ? "Size mismatch for " : "Size limit exceeded for ") + quoted_path(t.request.dest) +
           (t.limit_is_size ? ": expected " : ": at most ") + std::to_string(t.limit) + " bytes, " + how + " " +
           std::to_string(bytes);
}

// Status rules; run when the head is in.
Head judge_head(Transfer& t, const http::Response& head) {
  t.status = head.status;
  const bool ranged = t.offset > 0 && !t.resent;
  if (ranged) {
    // The leftover is continued only with the rest of the same file, from
    // exactly where it stops; any other partial answer means asking again
    // whole. A 200 is the whole (changed) file and is taken as it comes.
    // A host that ignores If-Range still names the version it sent.
    if (head.status == 416) return Head::Retry;
    if (head.status == 206) {
      auto range = content_range(head);
      auto validator = validator_of(head);
      if (!range || range->start != t.offset || range->total != t.record->length ||
          (validator && *validator != t.record->validator))
        return Head::Retry;
    }
  }
  // A partial answer nobody asked for is not the file.
  if (!head.is_success() || (head.status == 206 && !ranged)) return Head::Stop;
  if (head.status != 206) t.offset = 0;
  if (auto len = head.content_length()) t.total = *len + t.offset;
  // A resumed answer's length is the rest: the whole is offset plus rest.
  if (t.total && *t.total > t.limit) {
    refuse_oversized(t, *t.total, "announced");
    return Head::Stop;
  }
  if (t.offset == 0) {
    // An older record never vouches for the bytes that come now.
    std::error_code ec;
    fs::remove(t.record_path, ec);
    t.fresh_validator = validator_of(head);
  }
  t.done = t.offset;
  t.progress = PercentGate{};
  return Head::Proceed;
}

// Holds or writes one chunk, stops past the limit, reports progress.
bool take_chunk(Transfer& t, std::string_view chunk) {
  if (t.done + chunk.size() > t.limit) {
    refuse_oversized(t, t.done + chunk.size(), "received");
    return false;
  }
  if (t.spilled) {
    if (!write_out(t, chunk)) return false;
  } else {
    t.held.append(chunk);
    if (t.held.size() > kHeldBody) {
      if (!spill(t, true)) return false;
      std::string().swap(t.held);
    }
  }
  t.done += chunk.size();
  const bool report = t.request.app && t.request.label;
  if (report && t.total && *t.total > 0) {
    if (auto pct = t.progress.advance(t.done, *t.total))
      emit_status(*t.request.app, *t.request.label + " (" + std::to_string(*pct) + "%)");
  }
  return true;
}

// Bytes that are not the file are never resumed or kept.
void drop_leftover(Transfer& t) {
  std::error_code ec;
  t.file.close();
  fs::remove(t.tmp, ec);
  fs::remove(t.record_path, ec);
}

// The answer, asked for from the resume point and asked again whole when the
// host will not continue the leftover; ends with every byte in the
// temporary file.
Status transfer(http::Client& client, Transfer& t) {
  const std::string& url = t.request.url;
  for (;;) {
    http::Request request{.url = url};
    if (t.offset > 0 && !t.resent) {
      request.headers.push_back({"Range", "bytes=" + std::to_string(t.offset) + "-"});
      request.headers.push_back({"If-Range", t.record->validator});
    }
    Head decision = Head::Stop;
    auto answer = client.stream(
        request,
        [&](const http::Response& head) {
          decision = judge_head(t, head);
          return decision == Head::Proceed;
        },
        [&](std::string_view chunk) { return take_chunk(t, chunk); });
    if (!answer.ok()) return err("Download " + url + " failed: " + answer.error());
    if (decision == Head::Retry) {
      t.offset = 0;
      t.resent = true;
      continue;
    }
    if (t.fail) {
      if (t.oversized) drop_leftover(t);
      return err(*t.fail);
    }
    if (decision != Head::Proceed) return err(status_failure(t.status, url));
    if (answer->body_error) {
      // What arrived is kept (with its record) for the next call to continue.
      if (!t.spilled && !t.held.empty()) spill(t, true);
      return err("Chunk error: " + quoted_path(t.tmp) + ": " + *answer->body_error);
    }
    break;
  }

  if (!t.spilled && !spill(t, false)) return err(*t.fail);
  errno = 0;
  if (!t.file.flush()) return err("Flush error: " + os_error_text(last_os_error()));
  t.file.close();
  return {};
}

// The bytes against the record's size and hash. A body that ended whole but
// short of its size is not the file either: it goes with its record, since
// only a transfer that broke off is kept to be continued.
Status check_bytes(Transfer& t) {
  const auto& dest = t.request.dest;
  if (t.limit_is_size && t.done != t.limit) {
    drop_leftover(t);
    return err(size_mismatch(dest, t.limit, t.done));
  }
  const auto& check = t.request.check;
  if (!check || !check->sha1) return {};
  // A body held whole is hashed where it is; a resumed or large one is read back.
  const bool whole_in_memory = t.offset == 0 && t.held.size() == t.done;
  auto received = whole_in_memory ? Result<std::string>(sha1_hex(t.held)) : file_sha1(t.tmp);
  if (!received) return err("Read error: " + quoted_path(t.tmp) + ": " + received.error());
  if (received.value() != *check->sha1) {
    drop_leftover(t);
    return err(hash_mismatch(dest, *check->sha1, received.value()));
  }
  return {};
}

// The temporary file over the destination, tried again while the move fails.
// The old destination is never deleted first: when every attempt fails it is
// still there.
Status move_into_place(Transfer& t) {
  const auto& hooks = t.request.hooks;
  const auto& dest = t.request.dest;
  auto rename = hooks.rename ? hooks.rename : [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);  // replaces an existing file in one step
    return ec;
  };
  auto sleep = hooks.sleep ? hooks.sleep : [](std::chrono::milliseconds d) { Runtime::pause(d); };

  for (int attempts = 0;;) {
    std::error_code ec;
    if (fs::is_directory(dest, ec)) {
      record_fresh_body(t);  // the whole file stays for the next call
      return err("Access Denied: Destination is a directory, not a file! " + quoted_path(dest));
    }
    ec = rename(t.tmp, dest);
    if (!ec) {
      // The record goes with its temporary file.
      if (t.record_written || t.offset > 0) fs::remove(t.record_path, ec);
      return {};
    }
    if (++attempts >= kRenameAttempts) {
      record_fresh_body(t);
      return err("Rename error (os error 5) after " + std::to_string(attempts) + " attempts. " + quoted_path(t.tmp) +
                 " -> " + quoted_path(dest) + ": " + os_error_text(ec));
    }
    sleep(kRenamePause);
  }
}

}  // namespace

Status download_file(http::Client& client, const DownloadRequest& request) {
  Transfer t(request);
  find_resume_point(t);
  VT_TRY(transfer(client, t));
  VT_TRY(check_bytes(t));
  return move_into_place(t);
}

}  // namespace vt
