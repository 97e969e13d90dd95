// "app|…": the program's name, version and identifier.
#include "build_settings.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"

namespace vt::shell {

// The three config values are copied into the handlers here, so a later change to config does not
// reach the page. The arguments are ignored, and bundle_type answers null in each case.
void register_app_plugin(Dispatcher& d, const ApplicationConfig& config) {
  d.add("app|name", sync([name = config.product_name](const json&) -> Result<json> { return json(name); }));
  d.add("app|version", sync([v = config.version](const json&) -> Result<json> { return json(v); }));
  d.add("app|identifier", sync([id = config.identifier](const json&) -> Result<json> { return json(id); }));
  d.add("app|shell_version", sync([](const json&) -> Result<json> { return json(build::kVersion); }));
  d.add("app|bundle_type", sync([](const json&) -> Result<json> { return json(nullptr); }));
}

}  // namespace vt::shell
