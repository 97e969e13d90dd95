#include "app/command_table.h"

#include <array>

#include "app/account_commands.h"
#include "app/inline_commands.h"
#include "app/launch_command.h"
#include "app/login_commands.h"
#include "app/session_commands.h"
#include "base/secrets.h"

// Task bodies of the areas join the table here.

namespace vt {
namespace {

using Body = Result<json> (*)(App&, const json&);

struct Entry {
  std::string_view name;
  bool is_inline;
  Body body;
  // For answers whose key order is fixed (AccountInfo).
  Result<ordered_json> (*ordered_body)(App&, const json&) = nullptr;

  Result<ordered_json> run(App& app, const json& args) const {
    if (ordered_body) return ordered_body(app, args);
    return body(app, args);
  }
};

// Names are compared exactly, byte for byte.
constexpr std::array kTable{
    Entry{"greet", true, cmd_greet},
    Entry{"detect_java", true, cmd_detect_java},
    Entry{"get_sys_info", true, cmd_get_sys_info},
    Entry{"get_accounts", false, nullptr, cmd_get_accounts},
    Entry{"set_active_account", false, nullptr, cmd_set_active_account},
    Entry{"remove_account", false, nullptr, cmd_remove_account},
    Entry{"add_offline_account", false, nullptr, cmd_add_offline_account},
    Entry{"start_ms_login", false, cmd_start_ms_login},
    Entry{"refresh_account", false, nullptr, cmd_refresh_account},
    Entry{"upload_skin", false, cmd_upload_skin},
    Entry{"change_cape", false, cmd_change_cape},
    Entry{"refresh_play_state", false, cmd_refresh_play_state},
    Entry{"open_mods_folder", false, cmd_open_mods_folder},
    Entry{"launch_minecraft", false, cmd_launch_minecraft},
};

// Every answer of the table leaves through here, so no error path of a
// command can carry a remembered secret to the page or the tool.
Result<ordered_json> redacted(Result<ordered_json> answer) {
  if (!answer) return err(redact(answer.error()));
  redact_json(answer.value());
  return answer;
}

}  // namespace

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::vector<std::string> command_names() {
  std::vector<std::string> out;
  for (const auto& e : kTable) out.emplace_back(e.name);
  return out;
}

bool handle_command(App& app, Call call) {
  for (const auto& entry : kTable) {
    if (entry.name != call.name) continue;
    call.respond = [respond = std::move(call.respond)](Result<ordered_json> answer) {
      respond(redacted(std::move(answer)));
    };
    if (entry.is_inline) {
      call.respond(entry.run(app, call.args));
    } else {
      app.runtime().spawn(
          [&app, entry, call = std::move(call)]() mutable { call.respond(entry.run(app, call.args)); });
    }
    return true;
  }
  return false;
}

}  // namespace vt
