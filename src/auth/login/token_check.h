#pragma once
// Keeping a stored Microsoft account usable without a new login: the
// session check run before the account is used (skin, cape, launch) and the
// refresh the page asks for.
#include <string>
#include <string_view>

#include "auth/account.h"
#include "base/app.h"
#include "base/result.h"

namespace vt::login {

// The three session texts that send the player back to the settings.
inline constexpr std::string_view kNoValidSession =
    "No se encontró una sesión válida. Ve a Ajustes y vuelve a iniciar sesión.";
inline constexpr std::string_view kSessionExpired =
    "Tu sesión ha expirado por seguridad. Ve a Ajustes y haz clic en 'Reconectar'.";
inline constexpr std::string_view kXboxRenewFailed =
    "Error al renovar la conexión con Xbox. Ve a Ajustes y haz clic en 'Reconectar'.";

// The account ready to use: an offline account as given; a Microsoft
// account whose Minecraft token still opens its profile as given; otherwise
// renewed with its refresh token and stored in place. Failure texts: the
// HTTP client's when the profile check gets no answer, else one of the three
// session texts above. No text carries a token.
Result<MinecraftAccount> ensure_valid_session(MinecraftAccount account, App& app);

// Renews the stored account with that uuid (grant and whole chain, always)
// and answers its AccountInfo.
Result<AccountInfo> refresh_account(App& app, const std::string& uuid);

}  // namespace vt::login
