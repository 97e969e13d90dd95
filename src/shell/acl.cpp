#include "shell/acl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <utility>

#include "base/url_encoding.h"
#include "base/utf8.h"
#include "platform/data_dir.h"

namespace vt::shell {

namespace fs = std::filesystem;

std::optional<std::string> shell_operation(std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  if (command.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  return std::string(command.substr(kPrefix.size()));
}

std::string acl_refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string out(url.substr(0, host_end));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool grant_allows(const GrantList& grants, std::string_view operation, std::string_view window_label,
                  std::string_view origin) {
  auto has = [](const std::vector<std::string>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
  };
  return grants.operations.count(std::string(operation)) && has(grants.windows, window_label) &&
         has(grants.origins, origin);
}

bool path_within(const fs::path& path, const fs::path& root) {
  fs::path p = path.lexically_normal(), r = root.lexically_normal();
  if (!p.is_absolute() || !r.is_absolute()) return false;
  auto pi = p.begin(), ri = r.begin();
  for (; ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // trailing separator of the root
    if (pi == p.end() || *pi != *ri) return false;
  }
  return true;
}

std::vector<fs::path> scope_roots(const GrantList& grants, std::string_view identifier) {
  std::vector<fs::path> roots;
  for (const auto& entry : grants.fs_scope) {
    if (entry == "$APPDATA") {
      if (auto roaming = platform::roaming_data_dir()) roots.push_back(*roaming / std::string(identifier));
    } else if (entry == "$HOME") {
      const char* home = std::getenv("HOME");
      if (home && *home) roots.emplace_back(home);
    } else if (fs::path(entry).is_absolute()) {
      roots.emplace_back(entry);
    }
  }
  return roots;
}

namespace {

std::optional<fs::path> resolved(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  return out.lexically_normal();
}

// What the operation will touch: the target through every link, or for an
// entry the resolved folder joined with the last name as it stands.
std::optional<fs::path> acted_on(fs::path p, PathUse use) {
  if (use == PathUse::read) return resolved(p);
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();  // "link/" names the link
  fs::path name = p.filename();
  if (!p.has_relative_path() || name == "." || name == "..") return resolved(p);
  auto folder = resolved(p.parent_path());
  if (!folder) return std::nullopt;
  return *folder / name;
}

// As path_within, letters compared without case: on Windows the secrets
// answer to every spelling of their names.
bool within_any_case(const fs::path& path, const fs::path& root) {
  auto lower = [](const fs::path& p) {
    std::string s = p.lexically_normal().string();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return fs::path(s);
  };
  return path_within(lower(path), lower(root));
}

}  // namespace

Result<fs::path> check_path_scope(std::string_view path, const PathScope& scope, PathUse use) {
  auto refused = [&] { return err("forbidden path: " + std::string(path)); };
  fs::path p(path);
  if (path.empty() || !p.is_absolute()) return refused();
  // A path that cannot be resolved (a link loop, an unreadable folder) is
  // not let through as it stands: a link in it could lead anywhere.
  auto target = acted_on(p, use);
  if (!target) return refused();
  for (const auto& secret : scope.secrets) {
    fs::path s = resolved(secret).value_or(secret.lexically_normal());
    if (within_any_case(*target, s) || (use == PathUse::tree && within_any_case(s, *target))) return refused();
  }
  for (const auto& root : scope.roots) {
    auto r = resolved(root);
    if (r && path_within(*target, *r)) return *target;
  }
  return refused();
}

Navigation main_window_navigation(std::string_view url, std::string_view own_origin, bool link_followed) {
  if (!own_origin.empty() && origin_of(url) == own_origin) return Navigation::load;
  std::string scheme(url.substr(0, url.find(':')));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  bool web = url.find(':') != std::string_view::npos && (scheme == "http" || scheme == "https");
  return web && link_followed ? Navigation::open_outside : Navigation::refuse;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Decoded until nothing changes: "%2561" reads "%61" once, "a" twice.
std::string decode_fully(std::string text) {
  for (std::string once = http::percent_decode(text); once != text; once = http::percent_decode(text))
    text = std::move(once);
  return text;
}

// A parameter's name without what could surround it unseen: blanks,
// controls, other marks and non-ASCII spaces.
std::string_view bare_name(std::string_view name) {
  auto word = [](unsigned char c) { return std::isalnum(c) != 0; };
  auto first = std::find_if(name.begin(), name.end(), word);
  auto last = std::find_if(name.rbegin(), name.rend(), word).base();
  return first < last ? std::string_view(first, last) : std::string_view();
}

// Mail programs take "attach" or "attachment" (any case, escaped or not)
// as a file to send along: a page could mail away any file so. Programs
// differ in how they read an address (decoding before splitting or after,
// '&' or ';' between parameters, a second '?'), so the reading that finds
// the most is checked: the whole address decoded, then split at all three.
bool asks_to_attach(std::string_view url) {
  if (lower_ascii(std::string(url.substr(0, 7))) != "mailto:") return false;
  std::string decoded = decode_fully(std::string(url.substr(7)));
  auto query = decoded.find('?');
  while (query != std::string::npos) {
    std::size_t start = query + 1;
    query = decoded.find_first_of("?&;", start);
    std::string_view param =
        std::string_view(decoded).substr(start, query == std::string::npos ? query : query - start);
    std::string name = lower_ascii(std::string(bare_name(param.substr(0, param.find('=')))));
    if (name == "attach" || name == "attachment") return true;
  }
  return false;
}

// A mail program decodes the address into its headers and body: a CR or LF
// there, however escaped, could start another header (another recipient).
bool mail_breaks_a_line(std::string_view url) {
  if (lower_ascii(std::string(url.substr(0, 7))) != "mailto:") return false;
  return decode_fully(std::string(url.substr(7))).find_first_of("\r\n") != std::string::npos;
}

// The format characters (general category Cf, as of Unicode 17): shown as
// nothing, they reorder or hide what the player reads (the direction marks
// and overrides, U+061C, U+FEFF, the tags).
constexpr std::pair<char32_t, char32_t> kFormatCharacters[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x202a, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};

bool format_character(char32_t c) {
  return std::any_of(std::begin(kFormatCharacters), std::end(kFormatCharacters),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Characters that change how a line reads without being seen: the C1
// controls (U+0085 ends a line for some programs), the line and paragraph
// separators, and the format characters.
bool unseen_control(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || format_character(c);
}

// Bytes that are not UTF-8 cannot be shown to hold none of them.
bool holds_control(std::string_view url) {
  for (std::size_t at = 0; at < url.size();) {
    auto c = decode_utf8(url, at);
    if (!c || unseen_control(c->code)) return true;
    at += c->length;
  }
  return false;
}

// The one check of every address handed to the system's opener.
bool safe_to_hand_out(std::string_view url) {
  return !holds_control(url) && !asks_to_attach(url) && !mail_breaks_a_line(url);
}

}  // namespace

bool opener_url_allowed(const GrantList& grants, std::string_view url) {
  if (!safe_to_hand_out(url)) return false;
  return std::any_of(grants.opener_urls.begin(), grants.opener_urls.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, url); });
}

bool shell_open_allowed(const std::string& pattern, std::string_view url) {
  if (pattern.empty() || !safe_to_hand_out(url)) return false;
  try {
    std::regex re(pattern, std::regex::ECMAScript);
    return std::regex_search(url.begin(), url.end(), re);
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace vt::shell
