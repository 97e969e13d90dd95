// The launcher's process entry: crash reporting around the application run.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/crash_report.h"
#include "shell/run.h"

int main() {
  // First of all, so that a failure of the start is reported too; a DSN
  // that does not parse leaves the client off without a word.
  auto reporter = vt::CrashReporter::start(vt::builtin_crash_report_settings());
  if (reporter && reporter->enabled()) reporter->install_crash_handlers();
  int code = vt::shell::run();
  // Waits up to its shutdown timeout (2 s) for queued reports.
  if (reporter) reporter->close();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Worker tasks may still run (a log follower); they do not hold the exit.
  std::_Exit(code);
}
