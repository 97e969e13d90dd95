#include "base/json.h"

#include <optional>
#include <set>
#include <vector>

namespace vt {
namespace {

// Follows the parse events and keeps the first key given twice where the
// shape counts it.
class RepeatedKeys {
 public:
  explicit RepeatedKeys(const KeyShape& root) : root_(root) {}

  void follow(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        const KeyShape* shape = &root_;
        if (!stack_.empty()) {
          shape = child_shape(stack_.back());
          if (stack_.back().is_array) ++stack_.back().index;
        }
        stack_.push_back(Frame{shape, event == json::parse_event_t::array_start});
        break;
      }
      case json::parse_event_t::key:
        if (!stack_.empty() && parsed.is_string()) {
          Frame& f = stack_.back();
          f.last_key = parsed.get<std::string>();
          if (!f.is_array && counts(*f.shape, f.last_key) && !f.seen.insert(f.last_key).second && !first_)
            first_ = f.last_key;
        }
        break;
      case json::parse_event_t::value:
        if (!stack_.empty() && stack_.back().is_array) ++stack_.back().index;
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!stack_.empty()) stack_.pop_back();
        break;
    }
  }

  const std::optional<std::string>& first() const { return first_; }

 private:
  struct Frame {
    const KeyShape* shape;
    bool is_array;
    std::size_t index = 0;  // array: the next element's position
    std::string last_key;   // object: the key whose value comes next
    std::set<std::string, std::less<>> seen;
  };

  static bool counts(const KeyShape& shape, std::string_view key) {
    if (shape.kind == KeyShape::Every) return true;
    if (shape.kind != KeyShape::Record) return false;
    for (const auto& [k, _] : shape.fields)
      if (k == key) return true;
    return false;
  }

  // The shape of the value that starts next inside `f`.
  static const KeyShape* child_shape(const Frame& f) {
    switch (f.shape->kind) {
      case KeyShape::Every: return f.shape;
      case KeyShape::Record:
        if (f.is_array) return f.index < f.shape->fields.size() ? f.shape->fields[f.index].second : &KeyShape::none();
        for (const auto& [k, s] : f.shape->fields)
          if (k == f.last_key) return s;
        return &KeyShape::none();
      case KeyShape::List: return f.is_array ? f.shape->element : &KeyShape::none();
      case KeyShape::None: break;
    }
    return &KeyShape::none();
  }

  const KeyShape& root_;
  std::vector<Frame> stack_;
  std::optional<std::string> first_;
};

Result<json> parse_impl(std::string_view text, const KeyShape& counted) {
  RepeatedKeys repeated(counted);
  const bool follow = counted.kind != KeyShape::None;
  json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json& parsed) {
    check_json_depth(depth, event);
    if (follow) repeated.follow(event, parsed);
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true);
    if (repeated.first()) return err("duplicate field `" + *repeated.first() + "`");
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

const KeyShape& KeyShape::none() {
  static const KeyShape shape{};
  return shape;
}

const KeyShape& KeyShape::every() {
  static const KeyShape shape{Every, {}, nullptr};
  return shape;
}

KeyShape KeyShape::record(std::initializer_list<std::string_view> keys) {
  KeyShape shape{Record, {}, nullptr};
  for (auto key : keys) shape.fields.emplace_back(key, &none());
  return shape;
}

Result<json> parse_json(std::string_view text) { return parse_impl(text, KeyShape::none()); }

Result<json> parse_json_strict(std::string_view text, const KeyShape& counted) { return parse_impl(text, counted); }

std::string dump_pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

}  // namespace vt
