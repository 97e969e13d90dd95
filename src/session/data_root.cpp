/*
 * Works out the data folder as plain text substitution on the setting, with the platform's roaming
 * folder as the base.
 */
#include "session/data_root.h"

#include "base/utf8.h"
#include "platform/data_dir.h"

namespace vt {

Result<std::filesystem::path> default_data_folder() {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return err(kAppdataUnknown);
  return *roaming / ".vantorine";
}

Result<std::filesystem::path> resolve_data_root(const std::string& game_directory) {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return err(kAppdataUnknown);
  // Trimming only decides whether the value is blank; the value used below keeps its spaces.
  if (trim_unicode_space(game_directory).empty() || game_directory == kDefaultGameDirectory)
    return *roaming / ".vantorine";

  const std::string placeholder = "%appdata%";
  const std::string roaming_text = roaming->string();
  std::string out;
  std::size_t pos = 0;
  // The search resumes after the placeholder in the input, so inserted text is not searched again.
  // With roaming folder "/r", "%appdata%/a" becomes "/r/a".
  for (;;) {
    std::size_t hit = game_directory.find(placeholder, pos);
    if (hit == std::string::npos) break;
    out.append(game_directory, pos, hit - pos);
    out += roaming_text;
    pos = hit + placeholder.size();
  }
  out.append(game_directory, pos, std::string::npos);
  return std::filesystem::path(out);
}

}  // namespace vt
