/*
 * Thin command bodies for sign-in, skins and capes: each takes the arguments it needs and hands
 * the work to the login functions. Commands with no result of their own go through answer(), while
 * a refreshed account is returned in the page's key order.
 */
#include "app/login_commands.h"

#include "auth/login/login_window.h"
#include "auth/login/skin_cape.h"
#include "auth/login/token_check.h"
#include "base/args.h"
#include "base/json_read.h"

namespace vt {
namespace {

// Success has no value to pass on, so it becomes JSON null.
Result<json> answer(const Status& s) {
  if (!s) return s.take_error();
  return json(nullptr);
}

}  // namespace

Result<json> cmd_start_ms_login(App& app, const json&) { return answer(login::start_ms_login(app)); }

Result<ordered_json> cmd_refresh_account(App& app, const json& args) {
  VT_TRY_ASSIGN(uuid, take_arg(args, "refresh_account", "uuid", read_string));
  auto info = login::refresh_account(app, uuid);
  if (!info) return info.take_error();
  return account_info_to_json(*info);
}

Result<json> cmd_upload_skin(App& app, const json& args) {
  VT_TRY_ASSIGN(path, take_arg(args, "upload_skin", "filePath", read_string));
  // Taken after filePath, so with both missing the error names filePath.
  VT_TRY_ASSIGN(variant, take_arg(args, "upload_skin", "variant", read_string));
  return answer(login::upload_skin(app, path, variant));
}

Result<json> cmd_change_cape(App& app, const json& args) {
  VT_TRY_ASSIGN(cape, take_arg(args, "change_cape", "capeId", read_string));
  return answer(login::change_cape(app, cape));
}

}  // namespace vt
