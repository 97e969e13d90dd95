#pragma once
// Base addresses of every outside service the core talks to: scheme, host
// and an optional path prefix, no trailing slash. Each has its public
// default and is overridden by the environment variable VANTORINE_<NAME>_URL,
// which is how the local stand-in world is reached in tests and the demo.
// Fixed paths are appended by the callers.
#include <string>
#include <string_view>

namespace vt {

enum class Service {
  MsLogin,       // Microsoft account: authorize, token, desktop redirect
  XblAuth,       // Xbox Live user authentication
  Xsts,          // XSTS authorization
  McServices,    // Minecraft services: login with Xbox, profile, skins, capes
  MojangMeta,    // version manifest and version files
  MojangAssets,  // asset objects
  FabricMeta,    // Fabric loader metadata
  FabricMaven,   // Fabric's Maven repository
  Corretto,      // Amazon Corretto downloads
  ServerApi,     // the server's web API (the update feed)
};

struct ServiceInfo {
  Service service;
  std::string_view name;            // as in VANTORINE_<name>_URL
  std::string_view public_default;  // the public address
};

const ServiceInfo& service_info(Service service);

// The address in force: the environment override when set and not empty
// (trailing slashes dropped), else the public default.
std::string service_url(Service service);

// The host of the public default (e.g. "user.auth.xboxlive.com"); values
// that outside services expect in bodies are derived from it, not from an
// override.
std::string public_host(Service service);

}  // namespace vt
