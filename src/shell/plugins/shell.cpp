// "shell|…": web addresses opened outside; no program runs from the page.
#include "platform/opener.h"
#include "shell/acl.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"

namespace vt::shell {

void register_shell_plugin(Dispatcher& d, const ApplicationConfig& config) {
  std::string pattern;
  if (const json* s = config.plugin_settings("shell");
      s && s->is_object() && s->contains("open") && (*s)["open"].is_string())
    pattern = (*s)["open"].get<std::string>();
  d.add("shell|open", sync([pattern](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(url, string_arg(args, "plugin:shell|open", "path"));
          if (!shell_open_allowed(pattern, url)) return err("Scoped shell IO error: unknown path " + url);
          VT_TRY(platform::open_url(url));
          return json(nullptr);
        }));
  // No program is allowed to run from the page.
  for (const char* op : {"execute", "spawn"})
    d.add(std::string("shell|") + op, sync([](const json& args) -> Result<json> {
            std::string program = args.is_object() ? args.value("program", "") : "";
            return err("program not allowed on the configured shell scope: " + program);
          }));
}

}  // namespace vt::shell
