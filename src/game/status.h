#pragma once
// Status texts of the launch for the page.
#include <string>

#include "core/app.h"

namespace vt {

// Sends "launch-status" with the text as a JSON string; a failure to send is ignored.
void emit_status(App& app, const std::string& text);

}  // namespace vt
