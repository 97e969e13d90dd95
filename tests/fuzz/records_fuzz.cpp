// The launch records over any text: the two answer bodies, and the settings
// records and launch arguments the page sends, from whatever JSON it holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/launch_command.h"
#include "base/json.h"
#include "game/records/modpack_info.h"
#include "game/records/settings_records.h"
#include "game/records/version_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)vt::parse_modpack_info_response(body);
  (void)vt::parse_version_manifest(body);
  auto value = vt::parse_json(body);
  if (!value) return 0;
  (void)vt::read_modpack_info_response(*value);
  (void)vt::read_mc_settings(*value);
  (void)vt::read_java_settings(*value);
  (void)vt::read_launcher_settings(*value);
  (void)vt::take_launch_args(*value);
  return 0;
}
