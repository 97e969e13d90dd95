#pragma once
// The default window icon: the product logo, 32 x 32 pixels, 4 bytes a
// pixel (red, green, blue, alpha), rows from the top.
#include <string_view>

namespace vt::shell {

inline constexpr int kWindowIconSize = 32;

std::string_view default_window_icon();

// Every window that sets no icon of its own shows this one (main thread,
// after gtk_init).
void install_default_window_icon();

}  // namespace vt::shell
