#include "base/safe_name.h"

namespace vt {
namespace {

Err unsafe(std::string_view value) { return err("Unsafe path: " + std::string(value)); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1-9 and LPT1-9 (also with
// a superscript 1, 2 or 3) in any case, also with an extension ("aux.dll"):
// Windows opens the device instead of a file of that name.
bool is_device_name(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string s;
  for (char c : stem) s.push_back(lower(c));
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"})
    if (s == device) return true;
  if (!s.starts_with("com") && !s.starts_with("lpt")) return false;
  std::string_view digit = std::string_view(s).substr(3);
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  // ¹ ² ³ in UTF-8.
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Characters no Windows file name may hold: <>:"|?* and the controls.
bool has_forbidden_char(std::string_view part) {
  for (char c : part)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return true;
  return false;
}

// Windows drops a final dot or space, so "mods." would name "mods".
bool ends_in_dot_or_space(std::string_view part) { return part.back() == '.' || part.back() == ' '; }

}  // namespace

Result<std::vector<std::string>> safe_relative_parts(std::string_view value) {
  if (value.empty()) return unsafe(value);
  if (starts_at_a_root(value)) return unsafe(value);
  if (value.find('\0') != std::string_view::npos) return unsafe(value);
  std::vector<std::string> parts;
  std::string current;
  auto flush = [&]() -> bool {
    if (current.empty() || current == ".") {
      current.clear();
      return true;
    }
    if (current == ".." || has_forbidden_char(current) || is_device_name(current) || ends_in_dot_or_space(current))
      return false;
    parts.push_back(std::move(current));
    current.clear();
    return true;
  };
  for (char c : value) {
    if (c == '/' || c == '\\') {
      if (!flush()) return unsafe(value);
    } else {
      current.push_back(c);
    }
  }
  if (!flush()) return unsafe(value);
  if (parts.empty()) return unsafe(value);
  return parts;
}

bool is_safe_relative(std::string_view value) { return safe_relative_parts(value).ok(); }

bool starts_at_a_root(std::string_view value) {
  if (!value.empty() && (value.front() == '/' || value.front() == '\\')) return true;
  const bool letter = value.size() >= 2 &&
                      ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  return letter && value[1] == ':';
}

bool is_safe_name(std::string_view value) {
  if (value.find('/') != std::string_view::npos || value.find('\\') != std::string_view::npos) return false;
  return is_safe_relative(value);
}

Result<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view value) {
  VT_TRY_ASSIGN(parts, safe_relative_parts(value));
  std::filesystem::path out = base;
  for (const auto& p : parts) out /= p;
  return out;
}

}  // namespace vt
