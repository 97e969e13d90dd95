#pragma once
// The application configuration and the page's grant list, built into the
// program (config/application.json, config/grants.json) and read once at
// start-up on the configuration thread.
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/asset_table.h"

namespace vt::shell {

struct WindowSpec {
  std::string label;
  std::string url;  // start page, relative to the embedded page
  std::string title;
  int width = 800;
  int height = 600;
  bool center = false;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool skip_taskbar = false;
  bool always_on_top = false;
  bool zoom_hotkeys = false;
};

struct ApplicationConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  json plugins = json::object();  // plug-in name -> its settings

  const json* plugin_settings(std::string_view name) const;
};

struct GrantList {
  std::set<std::string> operations;      // "window|minimize"
  std::vector<std::string> windows;      // labels holding the grants
  std::vector<std::string> origins;      // page origins holding the grants
  std::vector<std::string> fs_scope;     // "$APPDATA", "$HOME" or absolute folders
  std::vector<std::string> opener_urls;  // glob patterns, '*' = any run
  std::vector<std::string> shell_programs;
};

struct AppContext {
  ApplicationConfig config;
  GrantList grants;
  std::span<const Asset> assets;
  std::span<const std::string_view> script_hashes;
};

Result<ApplicationConfig> parse_application_config(std::string_view text);
Result<GrantList> parse_grant_list(std::string_view text);

// From the configuration built into the program.
Result<AppContext> build_app_context(std::span<const Asset> assets, std::span<const std::string_view> hashes);

}  // namespace vt::shell
