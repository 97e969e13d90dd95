/*
 * Builds the file scope from the configured grants and registers the plug-ins on the shell's
 * dispatcher. The scope must be complete before opener and fs receive it.
 */
#include "shell/plugins/register.h"
#include "platform/app_dirs.h"
#include "shell/acl.h"
#include "shell/plugins/updater.h"
#include "shell/shell.h"

namespace vt::shell {

void register_plugins(Shell& shell) {
  auto& d = shell.dispatcher();
  const auto& ctx = shell.context();
  auto dir = launcher_data_dir();
  // The accounts, the token key and the store's files: never the page's.
  PathScope scope{scope_roots(ctx.grants, ctx.config.identifier), {}};
  // Has to precede the registrations below, which are handed copies of the scope and would miss a
  // later addition.
  if (dir) scope.secrets.push_back(*dir);
  register_store_plugin(d, dir ? *dir : std::filesystem::path());
  register_updater_plugin(shell);
  register_process_plugin(shell);
  register_dialog_plugin(shell);
  register_opener_plugin(d, ctx.grants, scope);
  register_fs_plugin(d, scope);
  register_shell_plugin(d, ctx.config);
  register_window_plugin(shell);
  register_app_plugin(d, ctx.config);
}

}  // namespace vt::shell
