#pragma once
// Starting an update's installer: a private folder for its file, and the
// start itself (an argument list, never a shell), not waited for.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::platform {

// A new folder under the system's temporary folder that only this user can
// enter (0700 on Linux).
Result<std::filesystem::path> make_private_temp_dir(std::string_view prefix);

// Removes this user's folders made above with `prefix` that were last
// changed longer than `age` ago (never a link, nor another user's folder);
// one that cannot be removed stays.
void remove_old_private_temp_dirs(std::string_view prefix, std::chrono::seconds age);

// Creates `file` (which must not exist yet) readable and writable by this
// user only, and writes `bytes` to it.
Status write_new_private_file(const std::filesystem::path& file, std::string_view bytes);

// Starts `program` with `args` and does not wait for it. A program given by
// its path is first made executable for this user (Linux stands the
// Windows installer in with the downloaded program itself).
Status start_installer(const std::filesystem::path& program, const std::vector<std::string>& args);

// The launcher's own command-line arguments, without the program.
std::vector<std::string> own_arguments();

}  // namespace vt::platform
