#pragma once
// The separator of a Java class path on the host (";" on Windows, ":" on
// Unix): the game's Java runs here, so its class path uses the host's.
#include <string_view>

namespace vt::platform {

std::string_view class_path_separator();

}  // namespace vt::platform
