# Values built into the program. Each can be set at configure time (-DVT_...=...).
set(VT_PRODUCT_NAME "vantorine" CACHE STRING "product name")
set(VT_APP_IDENTIFIER "net.hollowfen.vantorine" CACHE STRING "application identifier")
# Crash reports: empty switches the native crash-report client off.
set(VT_SENTRY_DSN "" CACHE STRING "crash-report DSN (https://KEY@HOST/2)")
set(VT_DISCORD_APP_ID "1283745098324312064" CACHE STRING "Discord application id, 19 digits")
set(VT_GAME_SERVER_HOST "play.hollowfen.net" CACHE STRING "game server joined by quick play")
set(VT_DISCORD_BUTTON_HOST "hollowfen.net" CACHE STRING "host named by the presence button")
# The server's host: the update feed and the page's server API both derive
# from it; its default lives in config/server_host, which the page's build reads too.
file(STRINGS ${CMAKE_SOURCE_DIR}/config/server_host VT_DEFAULT_API_HOST LIMIT_COUNT 1)
set(VT_API_HOST "${VT_DEFAULT_API_HOST}" CACHE STRING "server API host (update feed and the page's server API)")
set(VT_UPDATER_PUBKEY "" CACHE STRING "minisign public key of updates (base64 of the key file)")

configure_file(${CMAKE_SOURCE_DIR}/config/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(vt_build_settings INTERFACE)
target_include_directories(vt_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
