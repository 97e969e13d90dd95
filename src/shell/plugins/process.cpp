// "process|…": the page ends or restarts the program.
#include <unistd.h>

#include "platform/process.h"
#include "shell/plugins/register.h"
#include "shell/shell.h"

namespace vt::shell {

void register_process_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  d.add("process|exit", [&shell](const PageContext&, const json& args, Reply reply) {
    // A missing code, or one that is not an integer, exits with 0.
    int code = args.is_object() && args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>()
                                                                                             : 0;
    // Answered first, because the next call ends the program.
    reply(json(nullptr));
    shell.exit(code);
  });
  d.add("process|restart", [&shell](const PageContext&, const json&, Reply reply) {
    char self[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return reply(err("cannot find the program to restart"));
    self[n] = '\0';
    // The new process is started before this one exits; if that fails, the page gets the error and
    // the program keeps running.
    auto started = platform::spawn_process(platform::SpawnRequest{self, {}, {}, nullptr});
    if (!started) return reply(started.take_error());
    reply(json(nullptr));
    shell.exit(0);
  });
}

}  // namespace vt::shell
