#include "shell/launcher.h"

#include "app/setup_app.h"
#include "shell/plugins/register.h"

namespace vt::shell {

Result<Launcher> open_launcher(const AppContext& context) {
  Launcher out{};
  out.events = new ShellEventSink;
  out.runtime = new Runtime;
  out.app = new App(*out.events, *out.runtime);
  out.shell = new Shell(context, *out.app);
  out.events->attach(out.shell);
  out.app->set_windows(out.shell);
  register_plugins(*out.shell);
  if (Status opened = out.shell->open_configured_windows(); !opened) return opened.take_error();
  // The page cannot send anything before the loop runs, so the shared state
  // is in place before the first command.
  (void)setup_app(*out.app);
  return out;
}

}  // namespace vt::shell
