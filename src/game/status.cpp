#include "game/status.h"

namespace vt {

void emit_status(App& app, const std::string& text) {
  try {
    app.emit("launch-status", json(text));
  } catch (...) {
    // The page missing one status line is not worth failing the launch for.
  }
}

}  // namespace vt
