/*
 * Builds the application context on a short-lived thread with a large stack, then starts GTK,
 * opens the launcher and stays in its main loop. The two threads share one job record on the
 * caller's stack, which the caller reads only after the join. A failure before the loop writes a
 * line to the error stream and ends with kFailureExitCode.
 */
#include "shell/run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstring>
#include <iostream>

#include "shell/launcher.h"

namespace vt::shell {

namespace {

struct ContextJob {
  const ContextBuilder* builder;
  std::optional<Result<AppContext>> result;
  std::string panic;
};

// An exception leaving a thread's start function would end the process, so its text is kept in the
// job instead.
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
  // Linux takes at most 15 characters here and this name has exactly 15.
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
  auto launcher = open_launcher(*context);
  if (!launcher) {
    std::cerr << "error while running the application: " << launcher.error() << std::endl;
    return kFailureExitCode;
  }
  int code = launcher->shell->run_loop();
  // Detached before the launcher goes, so that a later emit finds no shell to post to.
  launcher->events->attach(nullptr);
  return code;
}
}  // namespace vt::shell
