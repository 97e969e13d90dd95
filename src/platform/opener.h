#pragma once
// Opening a folder or an address with the system's default program
// (Windows: Explorer / the default handler; Linux: xdg-open found on PATH),
// always with the target as one argument, never through a shell.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vt::platform {

Status open_folder(const std::filesystem::path& folder);
Status open_url(const std::string& url);

}  // namespace vt::platform
