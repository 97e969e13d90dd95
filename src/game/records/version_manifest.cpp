/*
 * Reads a manifest body in one pass through parse_record, which is given the key shapes and
 * read_version_manifest; a value already parsed can enter at the latter. The shapes mirror the two
 * field tables, so a key added to a table belongs in its shape as well.
 */
#include "game/records/version_manifest.h"

namespace vt {

using namespace records;  // the field-table reader

namespace {

// A key given twice counts only when it is a key the record reads.
const KeyShape kVersionEntryShape = KeyShape::record({"id", "url"});
const KeyShape kVersionListShape{KeyShape::List, {}, &kVersionEntryShape};
const KeyShape kManifestShape{KeyShape::Record, {{"versions", &kVersionListShape}}, nullptr};

}  // namespace

Result<VersionManifest> read_version_manifest(const json& v) {
  // Captures nothing: the static table below is built once and outlives the call that made this
  // reader.
  auto read_entry = [](const json& e) -> Result<VersionEntry> {
    static const std::vector<Field<VersionEntry>> fields{
        field("id", Req, &VersionEntry::id, read_string),
        field("url", Req, &VersionEntry::url, read_string),
    };
    return read_record(e, "VersionEntry", fields);
  };
  static const std::vector<Field<VersionManifest>> fields{
      field("versions", Req, &VersionManifest::versions, list_of<VersionEntry>(read_entry)),
  };
  return read_record(v, "VersionManifest", fields);
}

Result<VersionManifest> parse_version_manifest(std::string_view body) {
  return parse_record(body, kManifestShape, read_version_manifest);
}

}  // namespace vt
