#pragma once
// The strict reader the launch records share. No type is converted, a
// record may also come as an array of its field values in declared order,
// defaults apply only to absent keys, and other keys are skipped.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_fields.h"
#include "base/json_read.h"
#include "base/result.h"

namespace vt::records {

// The text an answer body that does not read as the record fails with, as
// the HTTP client's JSON decoding words it.
inline constexpr std::string_view kDecodeError = "error decoding response body";

// ---- typed field table shared by the object and the array form ----------

enum class Presence { Required, Optional, Defaulted };

template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  std::function<Status(R&, const json&)> read;
};

template <class R, class T, class Reader>
Field<R> field(std::string_view key, Presence presence, T R::*member, Reader reader) {
  return {key, presence, [member, reader](R& r, const json& v) -> Status {
            VT_TRY_ASSIGN(value, reader(v));
            r.*member = std::move(value);
            return {};
          }};
}

template <class R>
const Field<R>* field_named(const std::vector<Field<R>>& fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.key == key) return &f;
  return nullptr;
}

template <class R>
Result<R> read_record(const json& v, std::string_view name, const std::vector<Field<R>>& fields) {
  R out{};
  if (v.is_object()) {
    // Values are read in the object's own (sorted) key order, so the first
    // bad one by key fails the record before any missing field does.
    for (const auto& [key, value] : v.items())
      if (const Field<R>* f = field_named(fields, key)) VT_TRY(f->read(out, value));
    for (const auto& f : fields)
      if (f.presence == Presence::Required && !find_field(v, f.key)) return missing_field(f.key);
    return out;
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < n) {
        VT_TRY(fields[i].read(out, v[i]));
        continue;
      }
      bool rest_defaulted = true;
      for (std::size_t j = i; j < fields.size(); ++j)
        rest_defaulted = rest_defaulted && fields[j].presence == Presence::Defaulted;
      if (rest_defaulted) break;
      std::string expected = "struct " + std::string(name) + " with " + std::to_string(fields.size()) +
                             (fields.size() == 1 ? " element" : " elements");
      return invalid_length(n, expected);
    }
    if (n > fields.size()) return invalid_length(n, "fewer elements in array");
    return out;
  }
  return invalid_type(v, "struct " + std::string(name));
}

template <class T, class Reader>
auto list_of(Reader reader) {
  return [reader](const json& v) -> Result<std::vector<T>> {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      VT_TRY_ASSIGN(r, reader(item));
      out.push_back(std::move(r));
    }
    return out;
  };
}

constexpr auto Req = Presence::Required;
constexpr auto Opt = Presence::Optional;
constexpr auto Def = Presence::Defaulted;

// Parses one answer body as JSON, refusing a repeated key the record reads
// (skipped values may hold anything). The body holds exactly one JSON value;
// failures are kDecodeError.
Result<json> parse_body(std::string_view body, const KeyShape& root);

// The record `read` makes of a whole answer body; every failure is
// kDecodeError.
template <class R>
Result<R> parse_record(std::string_view body, const KeyShape& root, Result<R> (*read)(const json&)) {
  VT_TRY_ASSIGN(value, parse_body(body, root));
  auto record = read(value);
  if (!record) return err(std::string(kDecodeError));
  return record;
}

}  // namespace vt::records
