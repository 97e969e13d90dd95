#include "core/app/setup_app.h"

namespace vt {

Status setup_app(App& app) {
  (void)app;
  return {};
}

}  // namespace vt
