#pragma once
// What the plug-ins share: operations answered at once, and their argument
// readers, whose errors name the operation and the key.
#include <filesystem>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "shell/acl.h"
#include "shell/bridge.h"

namespace vt::shell {

// An operation answered at once from a function of its arguments.
Operation sync(std::function<Result<json>(const json& args)> body);

Result<std::string> string_arg(const json& args, const std::string& op, const char* key);
Result<bool> bool_arg(const json& args, const std::string& op, const char* key);
// False when absent.
Result<bool> optional_bool(const json& args, const std::string& op, const char* key);
// The path under `key`, checked against the page's file scopes for `use`.
Result<std::filesystem::path> scoped_path(const json& args, const std::string& op, const char* key,
                                          const PathScope& scope, PathUse use);

}  // namespace vt::shell
