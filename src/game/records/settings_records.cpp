/*
 * Turns parsed JSON values into the settings structs: each reader hands read_record a table that
 * ties a JSON key to a struct member, with a Req or Def mark and a reader for the member's type.
 * The readers share no state and may be called in any order.
 */
#include "game/records/settings_records.h"

#include "game/records/record_reader.h"

namespace vt {

using namespace records;  // the field-table reader

Result<McSettings> read_mc_settings(const json& v) {
  // Built on the first call and reused by later ones; threads that arrive together wait while one
  // of them builds it. allowUserMods is the one entry marked Def, not Req.
  static const std::vector<Field<McSettings>> fields{
      field("resolutionWidth", Req, &McSettings::resolution_width, read_u32),
      field("resolutionHeight", Req, &McSettings::resolution_height, read_u32),
      field("fullscreen", Req, &McSettings::fullscreen, read_bool),
      field("autoConnect", Req, &McSettings::auto_connect, read_bool),
      field("allowUserMods", Def, &McSettings::allow_user_mods, read_bool),
  };
  return read_record(v, "McSettings", fields);
}

Result<JavaSettings> read_java_settings(const json& v) {
  static const std::vector<Field<JavaSettings>> fields{
      field("ramMin", Req, &JavaSettings::ram_min, read_u32),
      field("ramMax", Req, &JavaSettings::ram_max, read_u32),
      field("jvmArgs", Req, &JavaSettings::jvm_args, read_string),
  };
  return read_record(v, "JavaSettings", fields);
}

Result<LauncherSettings> read_launcher_settings(const json& v) {
  static const std::vector<Field<LauncherSettings>> fields{
      field("gameDirectory", Req, &LauncherSettings::game_directory, read_string),
  };
  return read_record(v, "LauncherSettings", fields);
}

}  // namespace vt
