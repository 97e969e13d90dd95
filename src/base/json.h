#pragma once
// JSON for the whole core: nlohmann-json, parsed without exceptions escaping.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vt {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Nesting deeper than this fails a parse, so no document can make a later
// copy or write of it recurse without bound.
constexpr int kMaxJsonDepth = 512;

// Thrown by a parser callback that finds the nesting too deep, caught by the
// parse that installed it.
struct JsonTooDeep {};

// For a parser callback: throws JsonTooDeep when a container starts at
// kMaxJsonDepth levels of nesting or deeper.
void check_json_depth(int depth, json::parse_event_t event);

// Parses a document; a key given twice in one object keeps the last value.
// Deeper than kMaxJsonDepth levels fails.
// The error text gives the position only: the input may hold a token.
Result<json> parse_json(std::string_view text);

// Where a key given twice in one object counts. Every: in each object at any
// depth. None: nowhere below. Record: only its named keys, each with the shape
// of its value (also when the record comes as an array of its values in field
// order); the values of other keys may hold anything. List: in its elements.
struct KeyShape {
  enum Kind { None, Every, Record, List } kind = None;
  std::vector<std::pair<std::string_view, const KeyShape*>> fields;  // Record
  const KeyShape* element = nullptr;                                 // List

  static const KeyShape& none();
  static const KeyShape& every();
  // A record whose named keys hold values of any form.
  static KeyShape record(std::initializer_list<std::string_view> keys);
};

// As parse_json, but a key given twice where `counted` counts it fails with
// "duplicate field `KEY`" (the first such key).
Result<json> parse_json_strict(std::string_view text, const KeyShape& counted = KeyShape::every());

// Two-space indentation, keys sorted (nlohmann::json keeps keys sorted).
std::string dump_pretty(const json& value);

}  // namespace vt
