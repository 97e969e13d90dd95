/*
 * Turns the two JSON texts built into the program into a typed configuration and a grant list.
 * build_app_context parses the configuration first and the grants second, and the first failure
 * ends the work, so a context exists only when both texts were accepted. Both parsers lean on the
 * same small readers, which take an absent key as "keep the default" and a value of the wrong type
 * as an error. The grants come out in the form that grant_allows and scope_roots compare against.
 */
#include "shell/app_context.h"

#include "base/json_read.h"

namespace vt::shell::embedded {
// A const at namespace scope is local to its own file unless declared extern, so without the word
// here these names would not link to definitions elsewhere.
extern const std::string_view config_application;
extern const std::string_view config_grants;
}  // namespace vt::shell::embedded

namespace vt::shell {

// The pointer leads into `plugins`, so it holds only while this configuration lives and that
// member is unchanged; null means the name has no entry.
const json* ApplicationConfig::plugin_settings(std::string_view name) const {
  auto it = plugins.find(std::string(name));
  return it == plugins.end() ? nullptr : &*it;
}

namespace {

// An absent key leaves `out` untouched, which is how the defaults in WindowSpec survive. A key
// present with null is not absent: it fails the type test. Any T other than bool or int is checked
// as a string.
template <class T>
Status read_opt(const json& obj, const char* key, T& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return err(std::string("`") + key + "`: " + invalid_type(*it, "a boolean").text);
  } else if constexpr (std::is_same_v<T, int>) {
    if (!it->is_number_integer()) return err(std::string("`") + key + "`: " + invalid_type(*it, "an integer").text);
  } else {
    if (!it->is_string()) return err(std::string("`") + key + "`: " + invalid_type(*it, "a string").text);
  }
  out = it->get<T>();
  return {};
}

// An absent key gives an empty list, not an error; one entry that is not a string fails the whole
// list.
Result<std::vector<std::string>> string_list(const json& obj, const char* key) {
  std::vector<std::string> out;
  auto it = obj.find(key);
  if (it == obj.end()) return out;
  if (!it->is_array()) return err(std::string("`") + key + "`: " + invalid_type(*it, "a list").text);
  for (const auto& v : *it) {
    if (!v.is_string()) return err(std::string("`") + key + "`: " + invalid_type(v, "a string").text);
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

Result<ApplicationConfig> parse_application_config(std::string_view text) {
  auto doc = parse_json_strict(text);
  if (!doc) return err("application configuration: " + doc.error());
  const json& j = *doc;
  if (!j.is_object()) return err("application configuration: not an object");
  ApplicationConfig c;
  VT_TRY(read_opt(j, "productName", c.product_name));
  VT_TRY(read_opt(j, "version", c.version));
  VT_TRY(read_opt(j, "identifier", c.identifier));
  // scope_roots joins an identifier to the roaming folder, and an empty one there would widen
  // "$APPDATA" to that whole folder.
  if (c.identifier.empty()) return err("application configuration: no identifier");
  if (auto it = j.find("windows"); it != j.end()) {
    if (!it->is_array()) return err("application configuration: `windows` is not a list");
    for (const auto& w : *it) {
      if (!w.is_object()) return err("application configuration: a window is not an object");
      WindowSpec s;
      VT_TRY(read_opt(w, "label", s.label));
      VT_TRY(read_opt(w, "url", s.url));
      VT_TRY(read_opt(w, "title", s.title));
      VT_TRY(read_opt(w, "width", s.width));
      VT_TRY(read_opt(w, "height", s.height));
      VT_TRY(read_opt(w, "center", s.center));
      VT_TRY(read_opt(w, "decorations", s.decorations));
      VT_TRY(read_opt(w, "resizable", s.resizable));
      VT_TRY(read_opt(w, "maximizable", s.maximizable));
      VT_TRY(read_opt(w, "minimizable", s.minimizable));
      VT_TRY(read_opt(w, "closable", s.closable));
      VT_TRY(read_opt(w, "fullscreen", s.fullscreen));
      VT_TRY(read_opt(w, "maximized", s.maximized));
      VT_TRY(read_opt(w, "visible", s.visible));
      VT_TRY(read_opt(w, "focus", s.focus));
      VT_TRY(read_opt(w, "skipTaskbar", s.skip_taskbar));
      VT_TRY(read_opt(w, "alwaysOnTop", s.always_on_top));
      VT_TRY(read_opt(w, "zoomHotkeysEnabled", s.zoom_hotkeys));
      // Width and height start at 800 and 600, so leaving them out passes and only an explicit
      // zero or negative size fails. The label has no default and must be given.
      if (s.label.empty() || s.width <= 0 || s.height <= 0)
        return err("application configuration: a window needs a label and a size");
      c.windows.push_back(std::move(s));
    }
  }
  // Unlike `windows`, a `plugins` value that is not an object is passed over, and the empty object
  // stays in place.
  if (auto it = j.find("plugins"); it != j.end() && it->is_object()) c.plugins = *it;
  return c;
}

// Missing keys leave their lists empty, which grants nothing: grant_allows needs a match in
// operations, windows and origins alike.
Result<GrantList> parse_grant_list(std::string_view text) {
  auto doc = parse_json_strict(text);
  if (!doc) return err("grant list: " + doc.error());
  const json& j = *doc;
  if (!j.is_object()) return err("grant list: not an object");
  GrantList g;
  auto windows = string_list(j, "windows");
  if (!windows) return err("grant list: " + windows.error());
  g.windows = std::move(*windows);
  auto origins = string_list(j, "origins");
  if (!origins) return err("grant list: " + origins.error());
  g.origins = std::move(*origins);
  if (auto it = j.find("operations"); it != j.end()) {
    if (!it->is_object()) return err("grant list: `operations` is not an object");
    for (const auto& [area, ops] : it->items()) {
      auto names = string_list(*it, area.c_str());
      if (!names) return err("grant list: " + names.error());
      // Area "window" with the entry "minimize" is stored as "window|minimize", the same text
      // shell_operation cuts from "plugin:window|minimize". Repeated entries collapse in the set.
      for (const auto& op : *names) g.operations.insert(area + "|" + op);
    }
  }
  if (auto it = j.find("scopes"); it != j.end() && it->is_object()) {
    auto fs = string_list(*it, "fs");
    auto opener = string_list(*it, "opener");
    auto programs = string_list(*it, "shellPrograms");
    if (!fs || !opener || !programs) return err("grant list: bad scopes");
    g.fs_scope = std::move(*fs);
    g.opener_urls = std::move(*opener);
    g.shell_programs = std::move(*programs);
  }
  return g;
}

// The context only views `assets` and `hashes`, so the storage behind both must outlive it.
Result<AppContext> build_app_context(std::span<const Asset> assets, std::span<const std::string_view> hashes) {
  VT_TRY_ASSIGN(config, parse_application_config(embedded::config_application));
  VT_TRY_ASSIGN(grants, parse_grant_list(embedded::config_grants));
  return AppContext{std::move(config), std::move(grants), assets, hashes};
}

}  // namespace vt::shell
