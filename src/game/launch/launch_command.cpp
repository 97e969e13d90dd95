/*
 * Turns the page's JSON arguments into a LaunchRequest and runs the launch with it.
 * cmd_launch_minecraft first lets take_launch_args read and type-check the whole request, so a bad
 * argument ends the command before the pipeline touches accounts, folders or the network. The
 * pipeline's text, or the first error on the way, becomes the answer.
 */
#include "game/launch/launch_command.h"

#include "core/args.h"
#include "core/json_read.h"

namespace vt {

namespace {
constexpr const char* kCommand = "launch_minecraft";
}

Result<LaunchRequest> take_launch_args(const json& args) {
  LaunchRequest r;
  auto api_base = take_arg(args, kCommand, "apiBase", read_string);
  if (!api_base) return api_base.take_error();
  r.api_base = std::move(api_base.value());
  auto optional_mods = take_arg(args, kCommand, "enabledOptionalMods", read_string_list);
  if (!optional_mods) return optional_mods.take_error();
  r.enabled_optional_mods = std::move(optional_mods.value());
  // The one argument that may be left out. Without an id, modpack_info_url adds no "?id=" and the
  // server decides which modpack it describes.
  auto id = take_optional_arg<std::string>(args, kCommand, "selectedModpackId", read_string);
  if (!id) return id.take_error();
  r.selected_modpack_id = std::move(id.value());
  auto mc = take_arg(args, kCommand, "mcSettings", read_mc_settings);
  if (!mc) return mc.take_error();
  r.mc_settings = mc.value();
  auto java = take_arg(args, kCommand, "javaSettings", read_java_settings);
  if (!java) return java.take_error();
  r.java_settings = std::move(java.value());
  auto launcher = take_arg(args, kCommand, "launcherSettings", read_launcher_settings);
  if (!launcher) return launcher.take_error();
  r.launcher_settings = std::move(launcher.value());
  return r;
}

Result<json> cmd_launch_minecraft(App& app, const json& args) {
  auto request = take_launch_args(args);
  if (!request) return request.take_error();
  auto outcome = launch_pipeline(app, request.value());
  if (!outcome) return outcome.take_error();
  return json(outcome.value());
}

}  // namespace vt
