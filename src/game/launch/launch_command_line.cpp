/*
 * Builds the argument list that starts Minecraft, then starts it. build_launch_command reads the
 * version file and, for the "fabric" loader, the profile chosen by fabric_profile_path, and puts
 * the libraries it finds on disk on the class path, so the installation steps must have run before
 * it. start_game_process then takes the finished command. Nothing here downloads or writes game
 * files.
 */
#include "game/launch/launch_command_line.h"

#include <algorithm>

#include "base/json.h"
#include "base/utf8.h"
#include "game/fabric/fabric_install.h"
#include "game/vanilla/vanilla_plan.h"
#include "platform/atomic_file.h"
#include "platform/class_path.h"
#include "platform/process.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& p) { return p.string(); }

bool path_exists(const fs::path& p) {
  // With the error_code overload a failed lookup does not throw; it counts as "not there".
  std::error_code ec;
  return fs::exists(p, ec);
}

// The pinned loader version, trimmed; none when absent or blank.
std::optional<std::string> pinned_loader(const GameDirs& dirs) {
  auto pin = dirs.instance() / std::string(fabric::kPinFile);
  if (!path_exists(pin)) return std::nullopt;
  auto text = read_file(pin);
  // A pin that cannot be read, or is not UTF-8, counts as no pin: the search goes on to the
  // profiles on disk instead of ending the launch.
  if (!text || !is_valid_utf8(text.value())) return std::nullopt;
  auto trimmed = trim_unicode_space(text.value());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<fs::path> fabric_profile_path(const GameDirs& dirs, const std::string& mc_version) {
  if (auto pin = pinned_loader(dirs)) return dirs.in_versions("fabric-" + mc_version + "-" + *pin + ".json");
  if (auto found = find_fabric_profile(dirs.versions(), mc_version)) return *found;
  return dirs.in_versions("fabric-" + mc_version + ".json");
}

// A missing key and a value that is not a string both give the fallback; an empty string in the
// file is kept.
std::string text_or(const json& doc, std::initializer_list<std::string_view> keys, std::string_view fallback) {
  const json* v = path_to(doc, keys);
  return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

}  // namespace

std::optional<fs::path> find_fabric_profile(const fs::path& versions, std::string_view mc_version) {
  // The closing dash keeps game version 1.20 from matching fabric-1.20.1-0.15.0.json.
  std::string prefix = "fabric-" + std::string(mc_version) + "-";
  std::error_code ec;
  fs::directory_iterator it(versions, ec);
  // When the folder cannot be listed, the plain name below is still tried.
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().string();
      if (name.size() >= prefix.size() + 5 && name.compare(0, prefix.size(), prefix) == 0 &&
          name.compare(name.size() - 5, 5, ".json") == 0)
        return it->path();
    }
  }
  auto plain = versions / ("fabric-" + std::string(mc_version) + ".json");
  if (path_exists(plain)) return plain;
  return std::nullopt;
}

Result<GameCommand> build_launch_command(const GameLaunchInputs& in) {
  // in.dirs and in.account must point at live objects, as both are dereferenced. start_game points
  // them into its LaunchContext, which outlives this call.
  const GameDirs& dirs = *in.dirs;
  auto version_json_path = dirs.version_json(in.mc_version);
  if (!version_json_path) return err("Read version JSON: " + version_json_path.error());
  auto version_jar = dirs.version_jar(in.mc_version);
  if (!version_jar) return err("Read version JSON: " + version_jar.error());

  auto version_text = read_file(version_json_path.value());
  if (!version_text) return err("Read version JSON: " + version_text.error());
  auto version = parse_json(version_text.value());
  if (!version) return err("Parse version JSON: " + version.error());

  std::vector<std::string> class_path;
  std::string main_class;
  if (in.loader == "fabric") {
    auto profile_path = fabric_profile_path(dirs, in.mc_version);
    if (!profile_path) return err("Read fabric JSON: " + profile_path.error());
    auto profile_text = read_file(profile_path.value());
    if (!profile_text) return err("Read fabric JSON: " + profile_text.error());
    auto profile = parse_json(profile_text.value());
    if (!profile) return err("Parse fabric JSON: " + profile.error());
    main_class = text_or(profile.value(), {"mainClass"}, kFabricMainClass);
    // The loader's libraries go in ahead of the version's own. Java loads a class from the first
    // class path entry that has it, so the profile's copy wins when both lists bring the same
    // class.
    if (const json* libs = path_to(profile.value(), {"libraries"}); libs && libs->is_array()) {
      for (const auto& lib : *libs) {
        const json* name = path_to(lib, {"name"});
        if (!name || !name->is_string()) continue;
        // The profile gives Maven names, from which the path must be worked out; the version file
        // below states its paths outright.
        auto jar = dirs.library(fabric::maven_library_path(name->get<std::string>()));
        if (jar && path_exists(jar.value())) class_path.push_back(path_text(jar.value()));
      }
    }
  } else {
    main_class = text_or(version.value(), {"mainClass"}, kVanillaMainClass);
  }

  if (const json* libs = path_to(version.value(), {"libraries"}); libs && libs->is_array()) {
    for (const auto& lib : *libs) {
      // Entries without a main artifact are passed over. Platform rules are not evaluated here:
      // presence on disk alone decides whether a listed jar is used.
      const json* path = path_to(lib, {"downloads", "artifact", "path"});
      if (!path || !path->is_string()) continue;
      auto jar = dirs.library(path->get<std::string>());
      if (jar && path_exists(jar.value())) class_path.push_back(path_text(jar.value()));
    }
  }
  // The game's own jar comes last and, unlike the libraries, is added without a look at the disk.
  class_path.push_back(path_text(version_jar.value()));

  std::string joined;
  for (std::size_t i = 0; i < class_path.size(); ++i) {
    // The separator goes before each entry but the first, so three jars get two of them. A
    // trailing one would add an empty entry, which Java reads as the current folder.
    if (i) joined += platform::class_path_separator();
    joined += class_path[i];
  }

  const std::string asset_index = text_or(version.value(), {"assetIndex", "id"}, in.mc_version);

  const MinecraftAccount& account = *in.account;
  bool offline = account.type == "offline";
  // An offline account sends "0" even if a token is stored with it; other account types send "0"
  // only when they hold no token.
  std::string token = offline ? "0" : account.mc_access_token.value_or("0");

  GameCommand cmd;
  cmd.program = in.java;
  cmd.working_dir = dirs.instance();
  auto& a = cmd.args;
  // JVM options must stand before the main class, since Java hands everything after it to the game
  // as the game's own arguments.
  a.push_back("-Djava.library.path=" + path_text(dirs.natives()));
  a.push_back("-Xmx" + std::to_string(in.java_settings.ram_max) + "M");
  a.push_back("-Xms" + std::to_string(in.java_settings.ram_min) + "M");
  // These follow the memory options, so an -Xmx typed by the player overrides ram_max: the JVM
  // takes the last one given. Each piece becomes an argument of its own.
  for (auto piece : split_unicode_space(in.java_settings.jvm_args)) a.emplace_back(piece);
  a.insert(a.end(), {"-cp", joined, main_class});
  a.insert(a.end(), {"--username", account.name, "--version", in.mc_version});
  a.insert(a.end(), {"--gameDir", path_text(dirs.instance()), "--assetsDir", path_text(dirs.assets())});
  a.insert(a.end(), {"--assetIndex", asset_index, "--uuid", account.uuid, "--accessToken", token});
  a.insert(a.end(), {"--userType", offline ? "legacy" : "msa", "--versionType", "release"});
  // The window size is passed only when the game does not start in full screen.
  if (in.mc_settings.fullscreen) {
    a.push_back("--fullscreen");
  } else {
    a.insert(a.end(), {"--width", std::to_string(in.mc_settings.resolution_width), "--height",
                       std::to_string(in.mc_settings.resolution_height)});
  }
  if (in.mc_settings.auto_connect) {
    a.push_back("--quickPlayMultiplayer");
    // Host and port travel as one argument, so host "h" is sent as "h:25565".
    a.push_back(in.server_host + ":" + std::to_string(kQuickPlayPort));
  }
  return cmd;
}

Result<std::uint32_t> start_game_process(const GameCommand& command) {
  auto pid = platform::spawn_process({command.program, command.args, command.working_dir, nullptr});
  if (!pid) return err("Failed to launch Minecraft: " + pid.error());
  return pid.value();
}

}  // namespace vt
