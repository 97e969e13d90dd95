#include "game/download.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "base/json.h"
#include "base/runtime.h"
#include "base/status_phrases.h"
#include "base/utf8.h"
#include "game/document_answer.h"
#include "game/status.h"
#include "platform/atomic_file.h"
#include "base/os_error.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr int kRenameAttempts = 10;
constexpr std::chrono::milliseconds kRenamePause{150};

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

// Written before the first byte of a fresh body lands, so a leftover never
// holds bytes of one version under the record of another.
void write_resume_record(const fs::path& path, const http::Response& head, std::optional<std::uint64_t> length) {
  auto validator = validator_of(head);
  std::error_code ec;
  if (!validator) {
    fs::remove(path, ec);
    return;
  }
  json record = {{"validator", *validator}, {"length", length ? json(*length) : json()}};
  if (!write_file_atomic(path, record.dump())) fs::remove(path, ec);
}

enum class Head { Proceed, Retry, Stop };

}  // namespace

fs::path download_temp_path(const fs::path& dest) {
  fs::path tmp = dest;
  tmp += ".tmp";
  return tmp;
}

fs::path download_record_path(const fs::path& dest) {
  fs::path record = download_temp_path(dest);
  record += ".meta";
  return record;
}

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

Status download_file(http::Client& client, const std::string& url, const fs::path& dest, App* app,
                     std::optional<std::string> label, const std::optional<FileCheck>& check) {
  return download_file(client, url, dest, app, std::move(label), check, DownloadHooks{});
}

Status download_file(http::Client& client, const std::string& url, const fs::path& dest, App* app,
                     std::optional<std::string> label, const std::optional<FileCheck>& check,
                     const DownloadHooks& hooks) {
  const fs::path tmp = download_temp_path(dest);
  const fs::path record_path = download_record_path(dest);

  std::uint64_t offset = 0;
  std::optional<ResumeRecord> record;
  {
    std::error_code ec;
    if (fs::exists(tmp, ec)) {
      auto size = fs::file_size(tmp, ec);
      // Without a recorded length no partial answer could be checked.
      record = read_resume_record(record_path);
      if (!ec && size > 0 && record && record->length) offset = size;
    }
  }

  const bool report = app && label;
  std::ofstream file;
  std::optional<std::string> fail;  // a failure found inside a callback
  std::optional<std::uint64_t> total;
  std::uint64_t done = 0;
  PercentGate progress;
  long status = 0;
  bool resent = false;

  // Status rules, then the temporary file opened; runs when the head is in.
  auto on_head = [&](const http::Response& head) -> Head {
    status = head.status;
    const bool ranged = offset > 0 && !resent;
    if (ranged) {
      // The leftover is continued only with the rest of the same file, from
      // exactly where it stops; any other partial answer means asking again
      // whole. A 200 is the whole (changed) file and is taken as it comes.
      // A host that ignores If-Range still names the version it sent.
      if (head.status == 416) return Head::Retry;
      if (head.status == 206) {
        auto range = content_range(head);
        auto validator = validator_of(head);
        if (!range || range->start != offset || range->total != record->length ||
            (validator && *validator != record->validator))
          return Head::Retry;
      }
    }
    // A partial answer nobody asked for is not the file.
    if (!head.is_success() || (head.status == 206 && !ranged)) return Head::Stop;
    if (head.status != 206) offset = 0;
    if (auto len = head.content_length()) total = *len + offset;
    if (offset == 0) write_resume_record(record_path, head, total);

    std::error_code ec;
    fs::create_directories(tmp.parent_path(), ec);
    // Unbuffered: each chunk goes to the OS as it is written, so a write
    // error is seen at that chunk.
    file.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    file.open(tmp, std::ios::binary | (offset > 0 ? std::ios::app : std::ios::trunc));
    if (!file.is_open()) {
      fail = "Open tmp file " + quoted_path(tmp) + ": " + os_error_text(last_os_error());
      return Head::Stop;
    }
    done = offset;
    progress = PercentGate{};
    return Head::Proceed;
  };

  auto on_chunk = [&](std::string_view chunk) -> bool {
    errno = 0;
    if (!file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
      fail = "Write error: " + quoted_path(tmp) + ": " +
             (errno ? os_error_text(last_os_error()) : std::string("failed to write whole buffer"));
      return false;
    }
    done += chunk.size();
    if (report && total && *total > 0) {
      if (auto pct = progress.advance(done, *total)) emit_status(*app, *label + " (" + std::to_string(*pct) + "%)");
    }
    return true;
  };

  for (;;) {
    http::Request request{.url = url};
    if (offset > 0 && !resent) {
      request.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});
      request.headers.push_back({"If-Range", record->validator});
    }
    Head decision = Head::Stop;
    auto answer = client.stream(
        request,
        [&](const http::Response& head) {
          decision = on_head(head);
          return decision == Head::Proceed;
        },
        on_chunk);
    if (!answer.ok()) return err("Download " + url + " failed: " + answer.error());
    if (decision == Head::Retry) {
      offset = 0;
      resent = true;
      continue;
    }
    if (fail) return err(*fail);
    if (decision != Head::Proceed) return err(status_failure(status, url));
    if (answer->body_error) return err("Chunk error: " + quoted_path(tmp) + ": " + *answer->body_error);
    break;
  }

  errno = 0;
  if (!file.flush()) return err("Flush error: " + os_error_text(last_os_error()));
  file.close();

  if (check) {
    auto received = file_sha1(tmp);
    if (!received) return err("Read error: " + quoted_path(tmp) + ": " + received.error());
    std::error_code ec;
    const auto size = fs::file_size(tmp, ec);
    if (received.value() != check->sha1 || (check->size && (ec || size != *check->size))) {
      // Bytes that are not the file are never resumed or kept.
      fs::remove(tmp, ec);
      fs::remove(record_path, ec);
      return err("Hash mismatch for " + quoted_path(dest) + ": expected SHA-1 " + check->sha1 + ", received " +
                 received.value());
    }
  }

  auto rename = hooks.rename ? hooks.rename : [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);  // replaces an existing file in one step
    return ec;
  };
  auto sleep = hooks.sleep ? hooks.sleep : [](std::chrono::milliseconds d) { Runtime::pause(d); };

  // The old destination is never deleted first: when every attempt fails it is still there.
  for (int attempts = 0;;) {
    std::error_code ec;
    if (fs::is_directory(dest, ec))
      return err("Access Denied: Destination is a directory, not a file! " + quoted_path(dest));
    ec = rename(tmp, dest);
    if (!ec) {
      fs::remove(record_path, ec);  // the record goes with its temporary file
      return {};
    }
    if (++attempts >= kRenameAttempts)
      return err("Rename error (os error 5) after " + std::to_string(attempts) + " attempts. " + quoted_path(tmp) +
                 " -> " + quoted_path(dest) + ": " + os_error_text(ec));
    sleep(kRenamePause);
  }
}

}  // namespace vt
