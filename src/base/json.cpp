#include "base/json.h"

#include <optional>
#include <set>
#include <vector>

namespace vt {
namespace {

Result<json> parse_impl(std::string_view text, bool refuse_duplicates) {
  std::vector<std::set<std::string>> seen;
  std::optional<std::string> duplicate;
  json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json& parsed) {
    check_json_depth(depth, event);
    if (!refuse_duplicates) return true;
    switch (event) {
      case json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case json::parse_event_t::key:
        if (!seen.empty() && parsed.is_string() &&
            !seen.back().insert(parsed.get<std::string>()).second && !duplicate) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true);
    if (duplicate) return err("duplicate field `" + *duplicate + "`");
    return value;
  } catch (const JsonTooDeep&) {
    return err("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  } catch (const json::parse_error& e) {
    if (e.byte >= text.size() + 1 || e.byte == 0)
      return err("EOF while parsing a value at byte " + std::to_string(e.byte));
    return err("invalid JSON at byte " + std::to_string(e.byte));
  } catch (const json::exception&) {
    return err("invalid JSON");
  }
}

}  // namespace

void check_json_depth(int depth, json::parse_event_t event) {
  // `depth` counts the containers around the one that starts.
  if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
      depth >= kMaxJsonDepth)
    throw JsonTooDeep{};
}

Result<json> parse_json(std::string_view text) { return parse_impl(text, false); }

Result<json> parse_json_strict(std::string_view text) { return parse_impl(text, true); }

std::string dump_pretty(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace vt
