#pragma once
// The page's account commands. Each holds lock_accounts() across its whole
// store work and never goes to the network.
#include <string>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"

namespace vt {

// Answers in the page's key order (AccountInfo keys as the page expects).
Result<ordered_json> get_accounts(App& app);
Result<ordered_json> set_active_account(App& app, const std::string& uuid);
Result<ordered_json> remove_account(App& app, const std::string& uuid);
Result<ordered_json> add_offline_account(App& app, const std::string& name);

// Command-table bodies: take the arguments, then run the above.
Result<ordered_json> cmd_get_accounts(App& app, const json& args);
Result<ordered_json> cmd_set_active_account(App& app, const json& args);
Result<ordered_json> cmd_remove_account(App& app, const json& args);
Result<ordered_json> cmd_add_offline_account(App& app, const json& args);

// A version-4 uuid from the system's cryptographic random source, as 32
// lower-case hex digits without dashes.
std::string new_offline_uuid();

}  // namespace vt
