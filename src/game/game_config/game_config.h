#pragma once
// Two best-effort edits of the game's own configuration made before every
// start: the resource-pack line of options.txt, and one switch of the
// Supplementaries mod's client settings. Neither ever stops a launch.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/modpack_info.h"

namespace vt {

// "\"file/{filename}\"" for each selected entry of type "resourcepack" whose
// filename ends in ".zip" (any case), in order.
std::vector<std::string> resource_pack_entries(const std::vector<const ModInfo*>& selected);

// ["vanilla","fabric",<entries>] with no spaces.
std::string resource_packs_value(const std::vector<const ModInfo*>& selected);

// The new options text: every line starting with "resourcePacks:" gets
// `value` (lines rejoined with "\n" and a final "\n"), or, without such a
// text anywhere, the line appended as is.
std::string with_resource_packs_line(std::string_view options, std::string_view value);

// Rewrites instance/options.txt (created when missing); a file that cannot
// be read as UTF-8 text is left as it is; failures are silent.
void set_resource_packs_option(const std::filesystem::path& instance, const std::vector<const ModInfo*>& selected);

// Sets general / "I am very boring" from false to true in
// instance/config/supplementaries-client.json; any other content, or a file
// that is missing, unreadable or not JSON, is left untouched.
void patch_supplementaries_config(const std::filesystem::path& instance);

}  // namespace vt
