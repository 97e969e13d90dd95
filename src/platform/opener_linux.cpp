#include "platform/opener.h"
#include "platform/process.h"

namespace vt::platform {
namespace {

// The target is one argument of xdg-open, never parsed by a shell.
Status run_opener(const std::string& target) {
  SpawnRequest req;
  req.program = "xdg-open";
  req.args = {target};
  VT_TRY(spawn_process(req));
  return {};
}

}  // namespace

Status open_folder(const std::filesystem::path& folder) { return run_opener(folder.string()); }

Status open_url(const std::string& url) { return run_opener(url); }

}  // namespace vt::platform
