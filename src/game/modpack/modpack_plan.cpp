/*
 * Turns the server's mod list into planned files without reading or writing the disk.
 * select_modpack_mods filters the list, and plan_modpack_files then joins each entry left with the
 * path from mod_target_path and the address from mod_download_url, either of which may be none.
 * Selection and plan hold pointers into the caller's list, so that list must stay alive and must
 * not reallocate while they are in use.
 */
#include "game/modpack/modpack_plan.h"

#include <algorithm>

#include "base/http_client.h"
#include "base/safe_name.h"
#include "base/url_encoding.h"
#include "base/utf8.h"

namespace vt {
namespace {

std::string_view folder_for_type(const std::string& type) {
  if (type == "shaderpack") return "shaderpacks";
  if (type == "resourcepack") return "resourcepacks";
  // "mods" also takes every type not named above.
  return "mods";
}

// The last non-empty, non-"." part of a path text, either separator.
std::string_view last_part(std::string_view text) {
  std::string_view last;
  std::size_t start = 0;
  // The loop runs one step past the last character to close the final part, and the size test must
  // come before text[i]. "mods/./" splits into "mods", "." and an empty part, which leaves "mods".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      std::string_view part = text.substr(start, i - start);
      if (!part.empty() && part != ".") last = part;
      start = i + 1;
    }
  }
  return last;
}

// "a.jar", "a." have one; "mods", ".hidden", ".." do not.
bool has_extension(std::string_view name) {
  return name != ".." && name.size() > 1 && name.find('.', 1) != std::string_view::npos;
}

}  // namespace

std::vector<const ModInfo*> select_modpack_mods(const std::vector<ModInfo>& mods,
                                                const std::vector<std::string>& enabled_optional_mods) {
  std::vector<const ModInfo*> out;
  for (const auto& mod : mods) {
    if (!mod.enabled) continue;
    if (mod.optional &&
        std::find(enabled_optional_mods.begin(), enabled_optional_mods.end(), mod.id) == enabled_optional_mods.end())
      continue;
    // This is the address of the caller's element, so the loop variable has to stay a reference; a
    // copy would leave the pointer dangling.
    out.push_back(&mod);
  }
  return out;
}

std::optional<std::filesystem::path> mod_target_path(const ModInfo& mod, const std::filesystem::path& instance) {
  std::string_view trimmed = trim_unicode_space(mod.target_path);
  std::string text;
  if (trimmed.empty() || trimmed == "." || trimmed == "/" || trimmed == "\\")
    text = folder_for_type(mod.type);
  else
    text = trimmed;
  // An extension on the last part marks the text as a full file path. With filename a.jar,
  // "config/x.toml" stays as it is, while "mods" becomes "mods/a.jar". The name is added before
  // the path rule runs, so that rule covers it too.
  if (!has_extension(last_part(text))) text += "/" + mod.filename;
  // Windows rules: both separators split, and nothing may climb out.
  auto parts = safe_relative_parts(text);
  if (!parts) return std::nullopt;
  std::filesystem::path target = instance;
  for (const auto& p : parts.value()) target /= p;
  return target;
}

std::optional<std::string> mod_download_url(const ModInfo& mod, std::string_view api_base) {
  if (mod.source == "modrinth") return mod.download_url;
  std::string path;
  if (mod.file_path) {
    path = *mod.file_path;
    // This must happen before encoding, because encode_file_path splits at "/" alone and would
    // take "a\b.jar" for a single piece.
    std::replace(path.begin(), path.end(), '\\', '/');
  } else {
    path = mod.filename;
  }
  return std::string(api_base) + "/api/modpack/files/" + encode_file_path(path);
}

std::string encode_file_path(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    // Encoding piece by piece keeps the slashes as separators. For "config/a.txt" the first round
    // adds "config" and a slash; the second finds no further slash, adds "a.txt" and ends the
    // loop.
    out += http::percent_encode(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

bool is_kept_file(const std::filesystem::path& target, const std::filesystem::path& instance) {
  // The target without the instance prefix, with "/" between parts.
  auto t = target.begin();
  bool under = true;
  for (auto i = instance.begin(); i != instance.end(); ++i, ++t) {
    if (i->empty()) continue;  // a trailing separator of the instance path
    if (t == target.end() || *t != *i) {
      under = false;
      break;
    }
  }
  std::string relative;
  // A target outside the instance is matched with its whole path.
  for (auto p = under ? t : target.begin(); p != target.end(); ++p) {
    if (p->empty()) continue;
    if (!relative.empty() && relative.back() != '/') relative += '/';
    relative += p->string();
  }
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::string name = target.filename().string();
  if (!is_valid_utf8(name)) name.clear();

  // These two names count in whatever folder they lie; the lists below compare the path from its
  // start.
  if (name == "options.txt" || name == "servers.dat") return true;
  // The closing slash limits a match to what lies inside the folder, so "saves_old/a" is not kept.
  for (std::string_view prefix : {"saves/", "Distant_Horizons_server_data/", "config/voicechat/", "xaero/"})
    if (relative.starts_with(prefix)) return true;
  for (std::string_view exact : {"config/emotecraft.json", "config/xaerominimap.txt", "config/DistantHorizons.toml",
                                 "config/xaerominimap-common.txt", "config/emotecraft_emote_map.json"})
    if (relative == exact) return true;
  return false;
}

std::vector<PlannedFile> plan_modpack_files(const std::vector<const ModInfo*>& selected,
                                            const std::filesystem::path& instance, std::string_view api_base) {
  std::vector<PlannedFile> out;
  // Entries without a target or address are planned too, so the plan has one item per selected
  // mod, in the same order.
  out.reserve(selected.size());
  for (const ModInfo* mod : selected)
    out.push_back({mod, mod_target_path(*mod, instance), mod_download_url(*mod, api_base)});
  return out;
}

std::string path_key(const std::filesystem::path& path) {
  std::string key;
  for (const auto& part : path) {
    std::string s = part.string();
    // Empty and "." parts are dropped, so "mods/./a.jar" and "mods/a.jar" share one key. A ".."
    // part is kept, not resolved.
    if (s.empty() || s == ".") continue;
    // A root part "/" already ends in a slash, so "/a/b" does not become "//a/b".
    if (!key.empty() && key.back() != '/') key += '/';
    key += s;
  }
  return key;
}

}  // namespace vt
