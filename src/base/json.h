#pragma once
// JSON for the whole core: nlohmann-json, parsed without exceptions escaping.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// As parse_json, but a key given twice in one object fails with
// "duplicate field `KEY`".
Result<json> parse_json_strict(std::string_view text);

// Two-space indentation, keys sorted (nlohmann::json keeps keys sorted).
std::string dump_pretty(const json& value);

}  // namespace vt
