/*
 * Supplies the Linux separator as a string literal, so the returned view never dangles.
 */
#include "platform/class_path.h"

namespace vt::platform {

std::string_view class_path_separator() { return ":"; }

}  // namespace vt::platform
