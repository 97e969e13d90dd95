// The launcher's process entry: crash reporting around the application run.
#include "shell/run.h"

int main() {
  // CRASH-REPORT HOOK: start the client here once core/crash_report.h exists:
  // auto reporter = vt::CrashReporter::start(vt::crash_report_settings());
  int code = vt::shell::run();
  // CRASH-REPORT HOOK: if (reporter) reporter->close(std::chrono::seconds(2));
  return code;
}
