#include "shell/run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstring>
#include <iostream>

#include "core/app.h"
#include "core/app/setup_app.h"
#include "core/runtime.h"
#include "shell/plugins.h"
#include "shell/shell.h"

namespace vt::shell {

namespace {

struct ContextJob {
  const ContextBuilder* builder;
  std::optional<Result<AppContext>> result;
  std::string panic;
};

void* build_context(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    job->result.emplace((*job->builder)(asset_table(), script_hashes()));
  } catch (const std::exception& e) {
    job->panic = e.what();
  } catch (...) {
    job->panic = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::optional<AppContext> build_context_on_thread(const ContextBuilder& builder, std::ostream& errors) {
  ContextJob job{&builder, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    errors << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    return std::nullopt;
  }
  pthread_setname_np(thread, "app-context-new");
  pthread_join(thread, nullptr);
  if (job.result && job.result->ok()) return std::move(job.result->value());
  std::string why = job.result ? job.result->error() : job.panic;
  errors << "the generated application context panicked during creation: " << why << std::endl;
  return std::nullopt;
}

int run(const ContextBuilder& builder) {
  prepare_environment();
  auto context = build_context_on_thread(builder, std::cerr);
  if (!context) return kFailureExitCode;

  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "error while running the application: cannot open the display" << std::endl;
    return kFailureExitCode;
  }
  // Left to the end of the process on purpose: nothing of the launcher's own
  // runs at exit, and a task still running must not hold the exit.
  auto* events = new ShellEventSink;
  auto* runtime = new Runtime;
  auto* app = new App(*events, *runtime);
  auto* shell = new Shell(*context, *app);
  events->attach(shell);
  app->set_windows(shell);
  register_plugins(*shell);

  if (Status opened = shell->open_configured_windows(); !opened) {
    std::cerr << "error while running the application: " << opened.error() << std::endl;
    return kFailureExitCode;
  }
  // The page cannot send anything before the loop runs, so the shared state
  // is in place before the first command.
  (void)setup_app(*app);
  int code = shell->run_loop();
  events->attach(nullptr);
  return code;
}

}  // namespace vt::shell
