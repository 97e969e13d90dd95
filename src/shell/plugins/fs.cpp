#include <fstream>
#include <memory>

#include "build_settings.h"
#include "base/args.h"
#include "base/json_read.h"
#include "platform/atomic_file.h"
#include "platform/opener.h"
#include "shell/acl.h"
#include "shell/plugins.h"
#include "shell/store.h"

namespace vt::shell {

namespace fs = std::filesystem;

namespace {

// An operation answered at once from a function of its arguments.
Operation sync(std::function<Result<json>(const json& args)> body) {
  return [body = std::move(body)](const PageContext&, const json& args, Reply reply) { reply(body(args)); };
}

Result<std::string> string_arg(const json& args, const std::string& op, const char* key) {
  return take_arg(args, op, key, read_string);
}

Result<bool> optional_bool(const json& args, const std::string& op, const char* key) {
  VT_TRY_ASSIGN(v, take_optional_arg<bool>(args, op, key, read_bool));
  return v.value_or(false);
}

Result<fs::path> scoped_path(const json& args, const std::string& op, const char* key, const PathScope& scope,
                             PathUse use) {
  VT_TRY_ASSIGN(raw, string_arg(args, op, key));
  return check_path_scope(raw, scope, use);
}

Result<json> stat_json(const fs::path& p, bool follow) {
  std::error_code ec;
  fs::file_status st = follow ? fs::status(p, ec) : fs::symlink_status(p, ec);
  if (ec || !fs::exists(st)) return err("failed to get metadata of " + p.string() + ": " + ec.message());
  json out = {{"isFile", fs::is_regular_file(st)},
              {"isDirectory", fs::is_directory(st)},
              {"isSymlink", fs::is_symlink(st)},
              {"size", 0}};
  if (fs::is_symlink(st)) {
    // The link's own size is the length of what it names; the library
    // reads times only through links, so a link answers none.
    auto named = fs::read_symlink(p, ec);
    if (!ec) out["size"] = named.native().size();
    return out;
  }
  if (fs::is_regular_file(st)) out["size"] = fs::file_size(p, ec);
  auto mtime = fs::last_write_time(p, ec);
  if (!ec)
    out["mtime"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                       .count();
  return out;
}

Result<std::string> bytes_arg(const json& args, const std::string& op) {
  if (!args.is_object() || !args.contains("data"))
    return arg_error(op, "data", "command " + op + " missing required key data");
  const json& data = args["data"];
  if (!data.is_array()) return arg_error(op, "data", invalid_type(data, "a sequence").text);
  std::string out;
  out.reserve(data.size());
  for (const auto& b : data) {
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
      return arg_error(op, "data", invalid_type(b, "u8").text);
    out += static_cast<char>(b.get<std::uint64_t>());
  }
  return out;
}

}  // namespace

void register_store_plugin(Dispatcher& d, fs::path folder) {
  auto stores = std::make_shared<JsonStores>(std::move(folder));
  auto with_name = [stores](const char* op, auto body) {
    return sync([stores, op = std::string("plugin:store|") + op, body](const json& args) -> Result<json> {
      VT_TRY_ASSIGN(name, string_arg(args, op, "path"));
      return body(*stores, name, args, op);
    });
  };
  d.add("store|get", with_name("get", [](JsonStores& s, const std::string& n, const json& a, const std::string& op)
                                          -> Result<json> {
          VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
          return s.get(n, key);
        }));
  d.add("store|set", with_name("set", [](JsonStores& s, const std::string& n, const json& a, const std::string& op)
                                          -> Result<json> {
          VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
          VT_TRY(s.set(n, key, a.value("value", json(nullptr))));
          return json(nullptr);
        }));
  d.add("store|delete", with_name("delete", [](JsonStores& s, const std::string& n, const json& a,
                                               const std::string& op) -> Result<json> {
          VT_TRY_ASSIGN(key, string_arg(a, op, "key"));
          VT_TRY_ASSIGN(removed, s.remove(n, key));
          return json(removed);
        }));
  d.add("store|entries", with_name("entries", [](JsonStores& s, const std::string& n, const json&,
                                                 const std::string&) { return s.entries(n); }));
  d.add("store|clear", with_name("clear", [](JsonStores& s, const std::string& n, const json&,
                                             const std::string&) -> Result<json> {
          VT_TRY(s.clear(n));
          return json(nullptr);
        }));
  d.add("store|save", with_name("save", [](JsonStores& s, const std::string& n, const json&,
                                           const std::string&) -> Result<json> {
          VT_TRY(s.save(n));
          return json(nullptr);
        }));
  d.add("store|reload", with_name("reload", [](JsonStores& s, const std::string& n, const json&,
                                               const std::string&) -> Result<json> {
          VT_TRY(s.reload(n));
          return json(nullptr);
        }));
}

void register_opener_plugin(Dispatcher& d, const GrantList& grants, PathScope scope) {
  d.add("opener|open_url", sync([&grants](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(url, string_arg(args, "plugin:opener|open_url", "url"));
          if (!opener_url_allowed(grants, url)) return err("Not allowed to open url " + url);
          VT_TRY(platform::open_url(url));
          return json(nullptr);
        }));
  d.add("opener|reveal_item_in_dir", sync([scope](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(path,
                        scoped_path(args, "plugin:opener|reveal_item_in_dir", "path", scope, PathUse::read));
          std::error_code ec;
          fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
          VT_TRY(platform::open_folder(folder));
          return json(nullptr);
        }));
}

void register_fs_plugin(Dispatcher& d, PathScope scope) {
  using Args = const json&;
  using Op = const std::string&;
  auto path_op = [&d, scope](const char* name, PathUse use, auto body) {
    std::string op = std::string("plugin:fs|") + name;
    d.add(std::string("fs|") + name, sync([scope, op, use, body](const json& args) -> Result<json> {
            VT_TRY_ASSIGN(p, scoped_path(args, op, "path", scope, use));
            return body(p, args, op);
          }));
  };
  path_op("exists", PathUse::read, [](const fs::path& p, Args, Op) -> Result<json> {
    std::error_code ec;
    return json(fs::exists(p, ec));
  });
  path_op("read_file", PathUse::read, [](const fs::path& p, Args, Op) -> Result<json> {
    VT_TRY_ASSIGN(bytes, read_file(p));
    json out = json::array();
    for (unsigned char c : bytes) out.push_back(c);
    return out;
  });
  path_op("read_text_file", PathUse::read, [](const fs::path& p, Args, Op) -> Result<json> {
    VT_TRY_ASSIGN(bytes, read_file(p));
    return json(bytes);
  });
  // Written to a temporary file and renamed into place: a link there is
  // replaced, not written through.
  path_op("write_file", PathUse::entry, [](const fs::path& p, Args a, Op op) -> Result<json> {
    VT_TRY_ASSIGN(data, bytes_arg(a, op));
    VT_TRY(write_file_atomic(p, data));
    return json(nullptr);
  });
  path_op("write_text_file", PathUse::entry, [](const fs::path& p, Args a, Op op) -> Result<json> {
    VT_TRY_ASSIGN(data, string_arg(a, op, "data"));
    VT_TRY(write_file_atomic(p, data));
    return json(nullptr);
  });
  path_op("mkdir", PathUse::entry, [](const fs::path& p, Args a, Op op) -> Result<json> {
    VT_TRY_ASSIGN(recursive, optional_bool(a, op, "recursive"));
    std::error_code ec;
    if (recursive)
      fs::create_directories(p, ec);
    else
      fs::create_directory(p, ec);
    if (ec) return err("failed to create directory " + p.string() + ": " + ec.message());
    return json(nullptr);
  });
  path_op("read_dir", PathUse::read, [](const fs::path& p, Args, Op) -> Result<json> {
    std::error_code ec;
    json out = json::array();
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      out.push_back({{"name", it->path().filename().string()},
                     {"isDirectory", it->is_directory(e2)},
                     {"isFile", it->is_regular_file(e2)},
                     {"isSymlink", it->is_symlink(e2)}});
    }
    if (ec) return err("failed to read directory " + p.string() + ": " + ec.message());
    return out;
  });
  // Neither removal follows a link: remove_all takes the link itself.
  path_op("remove", PathUse::tree, [](const fs::path& p, Args a, Op op) -> Result<json> {
    VT_TRY_ASSIGN(recursive, optional_bool(a, op, "recursive"));
    std::error_code ec;
    if (recursive)
      fs::remove_all(p, ec);
    else if (!fs::remove(p, ec) && !ec)
      return err("failed to remove " + p.string() + ": no such file or directory");
    if (ec) return err("failed to remove " + p.string() + ": " + ec.message());
    return json(nullptr);
  });
  path_op("stat", PathUse::read, [](const fs::path& p, Args, Op) { return stat_json(p, true); });
  path_op("lstat", PathUse::entry, [](const fs::path& p, Args, Op) { return stat_json(p, false); });
  path_op("truncate", PathUse::read, [](const fs::path& p, Args a, Op op) -> Result<json> {
    VT_TRY_ASSIGN(len, take_optional_arg<std::uint64_t>(a, op, "len", read_u64));
    std::error_code ec;
    fs::resize_file(p, len.value_or(0), ec);
    if (ec) return err("failed to truncate " + p.string() + ": " + ec.message());
    return json(nullptr);
  });
  auto two_paths = [&d, scope](const char* name, PathUse from_use, PathUse to_use, auto body) {
    std::string op = std::string("plugin:fs|") + name;
    d.add(std::string("fs|") + name, sync([scope, op, from_use, to_use, body](const json& args) -> Result<json> {
            VT_TRY_ASSIGN(from, scoped_path(args, op, "fromPath", scope, from_use));
            VT_TRY_ASSIGN(to, scoped_path(args, op, "toPath", scope, to_use));
            return body(from, to);
          }));
  };
  two_paths("rename", PathUse::tree, PathUse::tree, [](const fs::path& from, const fs::path& to) -> Result<json> {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return err("failed to rename " + from.string() + ": " + ec.message());
    return json(nullptr);
  });
  two_paths("copy_file", PathUse::read, PathUse::entry, [](const fs::path& from, const fs::path& to) -> Result<json> {
    // Copied beside the target, then renamed over it: a link in the
    // target's place is replaced, never written through.
    fs::path part = to;
    part += ".copy-part";
    std::error_code ec;
    fs::remove(part, ec);
    fs::copy_file(from, part, ec);
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(part, ignored);
      return err("failed to copy " + from.string() + ": " + ec.message());
    }
    return json(nullptr);
  });
}

void register_shell_plugin(Dispatcher& d, const ApplicationConfig& config) {
  std::string pattern;
  if (const json* s = config.plugin_settings("shell"); s && s->is_object() && s->contains("open") &&
                                                         (*s)["open"].is_string())
    pattern = (*s)["open"].get<std::string>();
  d.add("shell|open", sync([pattern](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(url, string_arg(args, "plugin:shell|open", "path"));
          if (!shell_open_allowed(pattern, url)) return err("Scoped shell IO error: unknown path " + url);
          VT_TRY(platform::open_url(url));
          return json(nullptr);
        }));
  // No program is allowed to run from the page.
  for (const char* op : {"execute", "spawn"})
    d.add(std::string("shell|") + op, sync([](const json& args) -> Result<json> {
            std::string program = args.is_object() ? args.value("program", "") : "";
            return err("program not allowed on the configured shell scope: " + program);
          }));
}

void register_app_plugin(Dispatcher& d, const ApplicationConfig& config) {
  d.add("app|name", sync([name = config.product_name](const json&) -> Result<json> { return json(name); }));
  d.add("app|version", sync([v = config.version](const json&) -> Result<json> { return json(v); }));
  d.add("app|identifier", sync([id = config.identifier](const json&) -> Result<json> { return json(id); }));
  d.add("app|shell_version", sync([](const json&) -> Result<json> { return json(build::kVersion); }));
  d.add("app|bundle_type", sync([](const json&) -> Result<json> { return json(nullptr); }));
}

}  // namespace vt::shell
