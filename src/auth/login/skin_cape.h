#pragma once
// The active account's look at the Minecraft services: a new skin, another
// cape or none. Both check the session first and renew the stored account
// after a change so the account list shows it.
#include <string>

#include "base/app.h"
#include "base/result.h"

namespace vt::login {

Status upload_skin(App& app, const std::string& file_path, const std::string& variant);
// "" or exactly "none" takes the cape off.
Status change_cape(App& app, const std::string& cape_id);

}  // namespace vt::login
