#pragma once
// The shell's plug-ins and their page operations, one file per area in
// this folder, registered on the dispatcher in the application's order: store,
// updater, process, dialog, opener, fs, shell; then the window and app areas.
#include <filesystem>

#include "base/json.h"
#include "base/result.h"
#include "shell/acl.h"
#include "shell/bridge.h"

namespace vt::shell {

class Shell;

void register_plugins(Shell& shell);

// Parts that need no window, also used by tests.
void register_store_plugin(Dispatcher& d, std::filesystem::path folder);
void register_opener_plugin(Dispatcher& d, const GrantList& grants, PathScope scope);
void register_fs_plugin(Dispatcher& d, PathScope scope);
void register_shell_plugin(Dispatcher& d, const ApplicationConfig& config);
void register_app_plugin(Dispatcher& d, const ApplicationConfig& config);

// Parts on the shell's windows.
void register_process_plugin(Shell& shell);
void register_dialog_plugin(Shell& shell);
void register_window_plugin(Shell& shell);

}  // namespace vt::shell
