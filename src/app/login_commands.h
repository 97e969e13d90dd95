#pragma once
// Command bodies of the sign-in: start_ms_login, refresh_account,
// upload_skin, change_cape.
#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

Result<json> cmd_start_ms_login(App& app, const json& args);
Result<ordered_json> cmd_refresh_account(App& app, const json& args);
Result<json> cmd_upload_skin(App& app, const json& args);
Result<json> cmd_change_cape(App& app, const json& args);

}  // namespace vt
