/*
 * Edits two settings files in the instance folder. For options.txt the selected resource packs
 * become one list value, set on the matching lines or added as a new line; for the Supplementaries
 * file one boolean in the parsed JSON is switched. Both edits work on the whole file in memory,
 * write it back atomically and drop a write error.
 */
#include "game/game_config/game_config.h"

#include <cctype>
#include <system_error>

#include "base/json.h"
#include "base/utf8.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

constexpr std::string_view kKey = "resourcePacks:";

bool ends_with_zip(std::string_view name) {
  // Without this, the subtraction below would wrap around for names under four characters.
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".zip";
}

}  // namespace

std::vector<std::string> resource_pack_entries(const std::vector<const ModInfo*>& selected) {
  std::vector<std::string> out;
  for (const ModInfo* mod : selected)
    if (mod->type == "resourcepack" && ends_with_zip(mod->filename)) out.push_back("\"file/" + mod->filename + "\"");
  return out;
}

std::string resource_packs_value(const std::vector<const ModInfo*>& selected) {
  std::string value = "[\"vanilla\",\"fabric\"";
  // With only "a.zip" selected the result is ["vanilla","fabric","file/a.zip"]; with no pack
  // selected the two fixed entries remain.
  for (const auto& e : resource_pack_entries(selected)) value += "," + e;
  return value + "]";
}

std::string with_resource_packs_line(std::string_view options, std::string_view value) {
  const std::string line = std::string(kKey) + std::string(value);
  if (options.find(kKey) == std::string_view::npos) return std::string(options) + line + "\n";
  std::string out;
  std::size_t start = 0;
  while (start < options.size()) {
    std::size_t end = options.find('\n', start);
    std::string_view l = options.substr(start, end == std::string_view::npos ? end : end - start);
    // A "\r\n" ending loses its "\r" here, so a file with such endings comes out with plain "\n"
    // when its lines are rejoined.
    if (end != std::string_view::npos && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    out += l.starts_with(kKey) ? std::string_view(line) : l;
    out += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void set_resource_packs_option(const fs::path& instance, const std::vector<const ModInfo*>& selected) {
  const fs::path file = instance / "options.txt";
  std::string text;
  std::error_code ec;
  // symlink_status does not follow links: a link whose target is gone counts as present, its read
  // fails, and it is left alone rather than replaced by a new file.
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
    auto read = read_file(file);
    // Not text we can safely rewrite: the player's options stay as they are.
    if (!read || !is_valid_utf8(read.value())) return;
    text = std::move(read.value());
  }
  (void)write_file_atomic(file, with_resource_packs_line(text, resource_packs_value(selected)));
}

void patch_supplementaries_config(const fs::path& instance) {
  const fs::path file = instance / "config" / "supplementaries-client.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  auto read = read_file(file);
  if (!read || !is_valid_utf8(read.value())) return;
  auto doc = parse_json(read.value());
  if (!doc) return;
  json& root = doc.value();
  if (!root.is_object()) return;
  auto general = root.find("general");
  if (general == root.end() || !general->is_object()) return;
  auto boring = general->find("I am very boring");
  // A switch that is already true returns here, so the file is not reformatted at every launch.
  if (boring == general->end() || !boring->is_boolean() || boring->get<bool>()) return;
  *boring = true;
  (void)write_file_atomic(file, dump_pretty(root));
}

}  // namespace vt
