// "opener|…": addresses and folders handed to the system's opener.
#include "platform/opener.h"
#include "shell/acl.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"

namespace vt::shell {

namespace fs = std::filesystem;

// The grants are held by reference and must outlive the registered operation, while the scope is
// copied into its handler.
void register_opener_plugin(Dispatcher& d, const GrantList& grants, PathScope scope) {
  d.add("opener|open_url", sync([&grants](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(url, string_arg(args, "plugin:opener|open_url", "url"));
          if (!opener_url_allowed(grants, url)) return err("Not allowed to open url " + url);
          VT_TRY(platform::open_url(url));
          return json(nullptr);
        }));
  d.add("opener|reveal_item_in_dir", sync([scope](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(path, scoped_path(args, "plugin:opener|reveal_item_in_dir", "path", scope, PathUse::read));
          std::error_code ec;
          // A folder is opened itself, and anything else through its parent: "/a/b.txt" opens
          // "/a". If the test fails, the path is treated as a file, since ec is not looked at.
          fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
          VT_TRY(platform::open_folder(folder));
          return json(nullptr);
        }));
}

}  // namespace vt::shell
