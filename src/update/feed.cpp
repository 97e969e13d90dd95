/*
 * Builds the feed address from a template and reads the feed's answer into a `Release`. Reading
 * goes from the outside in: strict JSON, version, optional notes and date, then the download for
 * the target. The first problem ends the read with an error, so a caller never gets a half-filled
 * release.
 */
#include "update/feed.h"

#include "base/json_read.h"
#include "base/url_encoding.h"

namespace vt::update {

namespace {

// The search resumes after the inserted text, so a value that contains `from` is not replaced
// again and the loop ends.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

// Reads exactly `n` digits and checks the bounds itself; on failure `out` may hold a partial
// number.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Checks only for a scheme and something after it: "https:x" passes, while ":x", "https:" and
// "1a:x" fail.
bool is_absolute_address(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= url.size()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(url[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// `at` throws on a missing key, so callers test `contains` first.
Result<std::string> text_field(const json& obj, const char* key) {
  auto v = read_string(obj.at(key));
  if (!v) return err("invalid `" + std::string(key) + "`: " + v.error());
  return v;
}

struct Download {
  std::string url;
  std::string signature;
};

Result<Download> read_download(const json& obj, const std::string& where) {
  for (const char* key : {"url", "signature"})
    if (!obj.contains(key)) return err(where + "missing field `" + key + "`");
  auto url = text_field(obj, "url");
  if (!url) return err(where + url.error());
  if (!is_absolute_address(*url)) return err(where + "`url` is not an absolute address");
  auto sig = text_field(obj, "signature");
  if (!sig) return err(where + sig.error());
  return Download{*url, *sig};
}

}  // namespace

std::vector<std::string> platform_keys(const Target& t) {
  return {t.os + "-" + t.arch + "-" + t.bundle, t.os + "-" + t.arch};
}

// A '+' in a query is often read as a blank, so "1.2.0+5" becomes "1.2.0%2B5".
std::string encode_version(std::string_view version) {
  return http::percent_encode_if(version,
                                 [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '+' || c >= 0x80; });
}

std::string fill_endpoint(std::string_view templ, std::string_view version, const Target& target) {
  std::string out(templ);
  const std::pair<std::string_view, std::string> values[] = {
      {"current_version", encode_version(version)},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundle},
  };
  for (const auto& [name, value] : values) {
    replace_all(out, "{{" + std::string(name) + "}}", value);
    replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return out;
}

bool is_rfc3339_date_time(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The size test stands before the first direct index. Twenty characters is the shortest valid
  // form, as in "2024-01-01T00:00:00Z".
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day))
    return false;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second))
    return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year and 1900 is not, so only the first accepts 29 February.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // Second 60 is allowed for leap seconds.
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A point needs at least one digit after it, so "00.Z" fails.
    if (i == start) return false;
  }
  if (i >= s.size()) return false;
  if (s[i] == 'Z' || s[i] == 'z') return i + 1 == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  int oh, om;
  // For "+05:30" at index 19, the hours are at 20, the colon at 22 and the minutes at 23; the text
  // must then end at 25.
  if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om)) return false;
  return oh <= 23 && om <= 59 && i + 6 == s.size();
}

Result<Release> read_feed_document(std::string_view body, const Target& target) {
  auto parsed = parse_json_strict(body);
  if (!parsed) return err("the update feed is not valid JSON: " + parsed.error());
  const json& doc = *parsed;
  if (!doc.is_object()) return err("the update feed is not a JSON object");

  Release r;
  r.document = doc;
  // `name` is the older spelling of `version`; both at once is the same key twice.
  if (doc.contains("version") && doc.contains("name")) return err("the update feed names its version twice");
  const char* version_key = doc.contains("version") ? "version" : "name";
  if (!doc.contains(version_key)) return err("the update feed has no `version`");
  VT_TRY_ASSIGN(version, text_field(doc, version_key));
  // Drops every leading 'v', so "vv1.2.0" is parsed and stored as "1.2.0". The view points into
  // `version`, which must outlive it.
  std::string_view v = version;
  while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  auto semver = parse_semver(v);
  if (!semver) return err("the update feed's version is invalid: " + semver.error());
  r.version_text = std::string(v);
  r.version = std::move(*semver);

  if (doc.contains("notes")) {
    VT_TRY_ASSIGN(notes, text_field(doc, "notes"));
    r.notes = notes;
  }
  if (doc.contains("pub_date")) {
    VT_TRY_ASSIGN(date, text_field(doc, "pub_date"));
    if (!is_rfc3339_date_time(date)) return err("the update feed's `pub_date` is not an RFC 3339 date-time");
    r.pub_date = date;
  }

  if (doc.contains("platforms")) {
    const json& platforms = doc["platforms"];
    if (!platforms.is_object()) return err("invalid `platforms`: " + invalid_type(platforms, "a map").text);
    // Each entry is checked, not just ours, so one malformed entry for another platform fails the
    // whole feed.
    for (const auto& [key, entry] : platforms.items()) {
      if (!entry.is_object()) return err("invalid platform `" + key + "`: " + invalid_type(entry, "a map").text);
      VT_TRY(read_download(entry, "platform `" + key + "`: "));
    }
    bool found = false;
    for (const auto& key : platform_keys(target)) {
      if (!platforms.contains(key)) continue;
      // The loop above has already read this entry without error, so the result is used without a
      // test. The most specific key comes first and ends the search.
      auto d = read_download(platforms[key], "");
      r.url = d->url;
      r.signature = d->signature;
      found = true;
      break;
    }
    if (!found) return err("the platform " + platform_keys(target).front() + " was not found in the update feed");
  } else {
    // Without `platforms`, the address and signature stand at the top level, and no target is
    // compared.
    VT_TRY_ASSIGN(d, read_download(doc, "the update feed: "));
    r.url = d.url;
    r.signature = d.signature;
  }
  return r;
}

}  // namespace vt::update
