#pragma once
// The grant check of shell operations called by the page, and the limits
// the file-system, opener and shell areas apply to their arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/app_context.h"

namespace vt::shell {

// "plugin:window|minimize" -> "window|minimize"; none for launcher commands.
std::optional<std::string> shell_operation(std::string_view command);

std::string acl_refusal_text(std::string_view command);

// "scheme://host[:port]" of an address; empty when it has none.
std::string origin_of(std::string_view url);

// True when the grant list holds `operation` for that window and origin.
bool grant_allows(const GrantList& grants, std::string_view operation, std::string_view window_label,
                  std::string_view origin);

// `path` lies in `root` or below it, compared part by part after both
// are made absolute and normalised (so "/home/ab" is not inside "/home/a").
bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The folders of the file-system limit: "$APPDATA" is the application's own
// folder under the roaming folder, "$HOME" the user's home folder.
std::vector<std::filesystem::path> scope_roots(const GrantList& grants, std::string_view identifier);

// The file-system limit: paths must lie in one of `roots`; nothing in or
// of `secrets` (the launcher's own folder: accounts, token key) is reached
// whatever the roots say.
struct PathScope {
  std::vector<std::filesystem::path> roots;
  std::vector<std::filesystem::path> secrets;
};

// How an operation uses its path, which decides what the check resolves.
enum class PathUse {
  read,   // through links: the link's target is checked and used
  entry,  // the last link itself, never followed (lstat, write, create)
  tree,   // the entry itself and all below it (remove, rename): a folder
          // holding a secret is refused too
};

// The path the operation acts on when it is absolute, resolves and lies
// inside the scope (links of the parts it resolves followed first, so a
// link cannot lead out); else the area's error.
Result<std::filesystem::path> check_path_scope(std::string_view path, const PathScope& scope,
                                               PathUse use = PathUse::read);

// What the main window does with a navigation: it shows only the
// program's own page; a web link the player followed opens outside.
enum class Navigation { load, refuse, open_outside };
Navigation main_window_navigation(std::string_view url, std::string_view own_origin, bool link_followed);

// '*' matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Both checks below also refuse an address holding a control character,
// ASCII or C1 (a line feed could start another argument or header in the
// program handed it), a line or paragraph separator or a format character
// (direction marks, overrides, isolates, zero-width ones: they disguise what
// is shown), a mail address holding a CR or LF even escaped, and one asking
// to attach a file, however the parameter is spelt or escaped.
bool opener_url_allowed(const GrantList& grants, std::string_view url);

// The shell area's open pattern (a regular expression from its settings).
bool shell_open_allowed(const std::string& pattern, std::string_view url);

}  // namespace vt::shell
