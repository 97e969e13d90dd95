#pragma once
// Mojang's version manifest: the versions and where their files are.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "game/records/record_reader.h"

namespace vt {

struct VersionEntry {
  std::string id;
  std::string url;
};

struct VersionManifest {
  std::vector<VersionEntry> versions;
};

using records::kDecodeError;

// From an answer's whole body. The body holds exactly one JSON value (only
// spaces, tabs, line feeds and carriage returns may follow it) and a field
// key given twice in one record object fails. Failures are kDecodeError.
Result<VersionManifest> parse_version_manifest(std::string_view body);

// From a parsed JSON value; the error is the reader's message, e.g.
// "missing field `versions`".
Result<VersionManifest> read_version_manifest(const json& value);

}  // namespace vt
