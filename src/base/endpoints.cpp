/*
 * Looks each service up in one fixed table and builds its base address from that row, reading the
 * environment afresh on every call. The host lookup uses the same row but skips the environment,
 * so an override never changes its result.
 */
#include "base/endpoints.h"

#include <array>
#include <cstdlib>

#include "build_settings.h"

namespace vt {
namespace {

constexpr std::array<ServiceInfo, 10> kServices{{
    {Service::MsLogin, "MS_LOGIN", "https://login.live.com"},
    {Service::XblAuth, "XBL_AUTH", "https://user.auth.xboxlive.com"},
    {Service::Xsts, "XSTS", "https://xsts.auth.xboxlive.com"},
    {Service::McServices, "MC_SERVICES", "https://api.minecraftservices.com"},
    {Service::MojangMeta, "MOJANG_META", "https://piston-meta.mojang.com"},
    {Service::MojangAssets, "MOJANG_ASSETS", "https://resources.download.minecraft.net"},
    {Service::FabricMeta, "FABRIC_META", "https://meta.fabricmc.net"},
    {Service::FabricMaven, "FABRIC_MAVEN", "https://maven.fabricmc.net"},
    {Service::Corretto, "CORRETTO", "https://corretto.aws"},
    {Service::ServerApi, "SERVER_API", build::kApiBase},
}};

}  // namespace

const ServiceInfo& service_info(Service service) {
  for (const auto& s : kServices)
    if (s.service == service) return s;
  // Reached only for a value that has no row; the caller then gets the first row, MsLogin, rather
  // than an error.
  return kServices[0];
}

std::string service_url(Service service) {
  const auto& info = service_info(service);
  std::string var = "VANTORINE_" + std::string(info.name) + "_URL";
  const char* value = std::getenv(var.c_str());
  std::string url = (value && *value) ? std::string(value) : std::string(info.public_default);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string public_host(Service service) {
  std::string_view url = service_info(service).public_default;
  auto scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  auto slash = url.find('/');
  return std::string(url.substr(0, slash));
}

}  // namespace vt
