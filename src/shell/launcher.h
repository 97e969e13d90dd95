#pragma once
// The launcher composed as the program runs it: core state, runtime, shell,
// plug-ins and the setup hook, on the main thread after gtk_init. The test
// of the real window composes it the same way.
#include "base/app.h"
#include "base/result.h"
#include "base/runtime.h"
#include "shell/app_context.h"
#include "shell/shell.h"

namespace vt::shell {

struct Launcher {
  ShellEventSink* events;
  Runtime* runtime;
  App* app;
  Shell* shell;
};

// Opens the configured windows and runs setup_app before the loop can hand
// the page anything. The parts stay alive to the end of the process on
// purpose: nothing of the launcher's runs at exit, and a task still running
// must not hold the exit.
Result<Launcher> open_launcher(const AppContext& context);

}  // namespace vt::shell
