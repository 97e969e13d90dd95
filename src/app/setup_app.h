#pragma once
// The setup hook: registers the shared state and brings up the presence
// before the first command can arrive. The launcher's shell and the invoke
// tool both call it once, on the main thread.
#include "base/app.h"
#include "base/result.h"

namespace vt {

Status setup_app(App& app);

}  // namespace vt
