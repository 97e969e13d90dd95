/*
 * Reads version text into numbers and identifier lists, orders two versions and writes a version
 * back as text. Parsing peels the text from the end: build metadata after the first '+', then the
 * pre-release after the first '-' of what is left, then the three numbers. A '-' inside build
 * metadata therefore never starts a pre-release. Parsing also refuses leading zeros in numeric
 * pre-release identifiers, and the comparison relies on that when it orders digit strings by
 * length.
 */
#include "update/semver.h"

#include <charconv>

namespace vt::update {

namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> number(std::string_view s, std::string_view what) {
  if (!is_digits(s)) return err("invalid " + std::string(what) + " in version");
  if (s.size() > 1 && s[0] == '0') return err("leading zero in " + std::string(what) + " of version");
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reports overflow through ec: 18446744073709551615 still fits, while one more is
  // refused instead of wrapping.
  if (ec != std::errc() || end != s.data() + s.size()) return err(std::string(what) + " of version too large");
  return v;
}

Result<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rules, std::string_view what) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    // For "rc.1" the first dot is at 2, giving "rc", and the next round starts at 3 and gives "1".
    // After a trailing dot start equals the size, which substr accepts, so "rc." ends in the empty
    // identifier error.
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return err("empty identifier in " + std::string(what) + " of version");
    for (char c : id)
      if (!is_identifier_char(c)) return err("invalid character in " + std::string(what) + " of version");
    if (numeric_rules && is_digits(id) && id.size() > 1 && id[0] == '0')
      return err("leading zero in " + std::string(what) + " of version");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

int compare_identifier(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    // Without leading zeros the longer digit string is the larger number, so "9" sorts below "10",
    // and equal lengths compare correctly as text. Nothing is converted, so identifiers too long
    // for 64 bits still order properly.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers are lower
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class T>
int cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    VT_TRY_ASSIGN(build, identifiers(rest.substr(plus + 1), false, "build metadata"));
    v.build = std::move(build);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    VT_TRY_ASSIGN(pre, identifiers(rest.substr(dash + 1), true, "pre-release"));
    v.pre = std::move(pre);
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    if ((i < 2) != (dot != std::string_view::npos))
      return err("version must have three numbers: " + std::string(text));
    VT_TRY_ASSIGN(n, number(rest.substr(0, dot), names[i]));
    *parts[i] = n;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return v;
}

int compare_precedence(const SemVer& a, const SemVer& b) {
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i)
    if (int c = compare_identifier(a.pre[i], b.pre[i])) return c;
  // When all shared identifiers are equal the longer list wins, so "rc" is below "rc.1".
  return cmp(a.pre.size(), b.pre.size());
}

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto join = [&](char lead, const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    out += lead;
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "." : "") + ids[i];
  };
  join('-', pre);
  join('+', build);
  return out;
}

}  // namespace vt::update
