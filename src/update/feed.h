#pragma once
// The update feed: its address with the placeholders filled, and the strict
// read of its document down to the one download this launcher takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "update/semver.h"

namespace vt::update {

// What the running program is, as the feed sees it.
struct Target {
  std::string os = "windows";
  std::string arch = "x86_64";
  std::string bundle = "nsis";
};

// The platform keys tried in order: "windows-x86_64-nsis", "windows-x86_64".
std::vector<std::string> platform_keys(const Target& target);

// Control characters, '+' and bytes outside ASCII as %XX (upper case).
std::string encode_version(std::string_view version);

// Fills {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, also
// written with %7B/%7D braces.
std::string fill_endpoint(std::string_view templ, std::string_view version, const Target& target);

struct Release {
  std::string version_text;  // as offered, leading 'v's dropped
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // for this platform
  std::string signature;  // base64 of the minisign signature file
  json document;          // the whole document as read
};

// A key given twice, a missing or ill-typed field, a date that is no RFC 3339
// date-time or no entry for this platform fails the read.
Result<Release> read_feed_document(std::string_view body, const Target& target);

bool is_rfc3339_date_time(std::string_view text);

}  // namespace vt::update
