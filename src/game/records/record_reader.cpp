#include "game/records/record_reader.h"

namespace vt::records {

Result<json> parse_body(std::string_view body, const KeyShape& root) {
  // A byte-order mark is not whitespace: the body must be the value alone.
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") return err(std::string(kDecodeError));
  auto value = parse_json_strict(body, root);
  if (!value) return err(std::string(kDecodeError));
  return value;
}

}  // namespace vt::records
