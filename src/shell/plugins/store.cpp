// "store|…": the page's key-value files in the launcher's data folder.
#include <memory>

#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"
#include "shell/store.h"

namespace vt::shell {

namespace fs = std::filesystem;

void register_store_plugin(Dispatcher& d, fs::path folder) {
  // One set of stores is shared by the handlers and lives as long as any of them, so a value
  // written through set is there for get.
  auto stores = std::make_shared<JsonStores>(std::move(folder));
  // Wraps a body so that the store's name is read from "path" first; a bad name returns its error
  // and the body does not run. The body also gets the full op name for errors about its own
  // arguments.
  auto with_name = [stores](const char* op, auto body) {
    return sync([stores, op = std::string("plugin:store|") + op, body](const json& args) -> Result<json> {
      VT_TRY_ASSIGN(name, string_arg(args, op, "path"));
      return body(*stores, name, args, op);
    });
  };
  d.add("store|get",
        with_name("get",
                  [](JsonStores& s, const std::string& n, const json& a, const std::string& op) -> Result<json> {
                    VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
                    return s.get(n, key);
                  }));
  d.add("store|set",
        with_name("set",
                  [](JsonStores& s, const std::string& n, const json& a, const std::string& op) -> Result<json> {
                    VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
                    // A missing value is stored as null and not refused. A failure in set is
                    // returned in place of the null answer below.
                    VT_TRY(s.set(n, key, a.value("value", json(nullptr))));
                    return json(nullptr);
                  }));
  d.add("store|delete",
        with_name("delete",
                  [](JsonStores& s, const std::string& n, const json& a, const std::string& op) -> Result<json> {
                    VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
                    // The page is told what remove reported, where set and clear answer null.
                    VT_TRY_ASSIGN(removed, s.remove(n, key));
                    return json(removed);
                  }));
  // The result goes back as it is, errors included.
  d.add("store|entries", with_name("entries", [](JsonStores& s, const std::string& n, const json&,
                                                 const std::string&) { return s.entries(n); }));
  d.add("store|clear",
        with_name("clear", [](JsonStores& s, const std::string& n, const json&, const std::string&) -> Result<json> {
          VT_TRY(s.clear(n));
          return json(nullptr);
        }));
  // Like clear and reload, needs nothing beyond the name and answers null on success.
  d.add("store|save",
        with_name("save", [](JsonStores& s, const std::string& n, const json&, const std::string&) -> Result<json> {
          VT_TRY(s.save(n));
          return json(nullptr);
        }));
  d.add("store|reload",
        with_name("reload", [](JsonStores& s, const std::string& n, const json&, const std::string&) -> Result<json> {
          VT_TRY(s.reload(n));
          return json(nullptr);
        }));
}

}  // namespace vt::shell
