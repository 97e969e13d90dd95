/*
 * Adapts plain functions of the arguments into dispatcher operations and reads their typed
 * arguments. A reader returns an error instead of a value, which the function passes back and sync
 * hands to the page.
 */
#include "shell/plugins/plugin_args.h"

#include "base/args.h"
#include "base/json_read.h"

namespace vt::shell {

// The reply is called before the operation returns, so a slow body holds up its caller.
Operation sync(std::function<Result<json>(const json& args)> body) {
  return [body = std::move(body)](const PageContext&, const json& args, Reply reply) { reply(body(args)); };
}

Result<std::string> string_arg(const json& args, const std::string& op, const char* key) {
  return take_arg(args, op, key, read_string);
}

Result<bool> bool_arg(const json& args, const std::string& op, const char* key) {
  return take_arg(args, op, key, read_bool);
}

Result<bool> optional_bool(const json& args, const std::string& op, const char* key) {
  VT_TRY_ASSIGN(v, take_optional_arg<bool>(args, op, key, read_bool));
  return v.value_or(false);
}

Result<std::filesystem::path> scoped_path(const json& args, const std::string& op, const char* key,
                                          const PathScope& scope, PathUse use) {
  VT_TRY_ASSIGN(raw, string_arg(args, op, key));
  return check_path_scope(raw, scope, use);
}

}  // namespace vt::shell
