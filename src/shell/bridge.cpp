/*
 * Turns the page's JSON text into a BridgeMessage, routes it, and builds the JavaScript text that
 * carries answers, events and channel messages back. Listen and unlisten messages are rewritten as
 * event operations, so they pass the same grant check as an invoke of a shell operation. The
 * listener table is filled there and read by listens(), keyed by window label.
 */
#include "shell/bridge.h"

#include "app/command_table.h"
#include "shell/acl.h"

namespace vt::shell::embedded {
extern const std::string_view script_bridge;
extern const std::string_view script_page_scripts;
}  // namespace vt::shell::embedded

namespace vt::shell {

// A missing or wrongly typed field keeps its default, and the checks at the end catch the ones
// that matter: {"kind":"invoke","id":"7"} leaves id at 0 and is refused.
Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  VT_TRY_ASSIGN(doc, parse_json(text));
  const json& j = doc;
  if (!j.is_object()) return err("bridge message is not an object");
  BridgeMessage m;
  auto str = [&](const char* k, std::string& out) {
    auto it = j.find(k);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
  };
  auto num = [&](const char* k, std::int64_t& out) {
    auto it = j.find(k);
    if (it != j.end() && it->is_number_integer()) out = it->get<std::int64_t>();
  };
  str("kind", m.kind);
  str("key", m.key);
  str("cmd", m.cmd);
  str("event", m.event);
  num("id", m.id);
  num("listener", m.listener);
  // Absent or null args keep the struct's empty object, so an operation can look up keys in it.
  if (auto it = j.find("args"); it != j.end() && !it->is_null()) m.args = *it;
  if (m.kind != "invoke" && m.kind != "listen" && m.kind != "unlisten") return err("unknown bridge message");
  if (m.id <= 0) return err("bridge message without id");
  return m;
}

namespace {

// A JSON text inside a string literal, escaped to ASCII: the page's parser
// reads it, nothing evaluates it.
template <class Json>
std::string parsed_script(const Json& value) {
  // Invalid UTF-8 is replaced here, as dump would otherwise throw; the second dump then sees pure
  // ASCII and only adds quotes and escapes. {"a":1} becomes JSON.parse("{\"a\":1}").
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  return "JSON.parse(" + json(text).dump(-1, ' ', true) + ")";
}

}  // namespace

std::string js_value(const json& value) { return parsed_script(value); }
std::string js_value(const ordered_json& value) { return parsed_script(value); }

std::string reply_script(std::int64_t id, bool ok, const ordered_json& value) {
  // The && guard makes the script a no-op in a document that has no bridge object.
  return "window.__VANTORINE__&&window.__VANTORINE__.__reply(" + std::to_string(id) + "," + (ok ? "true" : "false") +
         "," + js_value(value) + ")";
}

std::string event_script(const std::string& name, const ordered_json& payload) {
  // The name is encoded like the payload, so a quote in it cannot end the literal.
  return "window.__VANTORINE__&&window.__VANTORINE__.__event(" + js_value(json(name)) + "," + js_value(payload) + ")";
}

std::string channel_script(std::int64_t channel, const json& message) {
  return "window.__VANTORINE__&&window.__VANTORINE__.__channel(" + std::to_string(channel) + "," + js_value(message) +
         ")";
}

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // Steps past the inserted text, so a `to` that contains `from` is not replaced again; `from`
  // must not be empty.
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

}  // namespace

std::string bridge_scripts(std::string_view key, std::string_view origin) {
  std::string bridge(embedded::script_bridge);
  replace_all(bridge, "@KEY@", key);
  replace_all(bridge, "@ORIGIN@", origin);
  return bridge + "\n" + std::string(embedded::script_page_scripts);
}

// A name added twice keeps the later operation.
void Dispatcher::add(std::string name, Operation op) { ops_[std::move(name)] = std::move(op); }

bool Dispatcher::listens(const std::string& label, const std::string& event) const {
  auto it = listeners_.find(label);
  if (it == listeners_.end()) return false;
  // Pairs sort by name, then id, so this lands on the event's first id from 0 up, or on the next
  // name. With only {"b",2} stored, asking for "a" finds that pair and the name comparison answers
  // false.
  auto l = it->second.lower_bound({event, 0});
  return l != it->second.end() && l->first == event;
}

void Dispatcher::forget_window(const std::string& label) { listeners_.erase(label); }

void Dispatcher::dispatch(const PageContext& page, const BridgeMessage& message, PageReply reply) {
  if (message.kind == "listen") {
    // The message's own id becomes the listener's id; the page gets it back in the reply and sends
    // it as `listener` to unlisten.
    run_operation(page, "plugin:event|listen", {{"event", message.event}, {"handler", message.id}}, std::move(reply));
  } else if (message.kind == "unlisten") {
    run_operation(page, "plugin:event|unlisten", {{"event", message.event}, {"eventId", message.listener}},
                  std::move(reply));
  } else {
    run_operation(page, message.cmd, message.args, std::move(reply));
  }
}

// A command that shell_operation does not recognise is a launcher command and needs only the
// program's own origin; a shell operation needs a grant for this label and origin.
void Dispatcher::run_operation(const PageContext& page, const std::string& cmd, const json& args, PageReply reply) {
  auto op = shell_operation(cmd);
  // A page from anywhere but the program's own origin reaches nothing.
  bool own_origin = std::find(grants_.origins.begin(), grants_.origins.end(), page.origin) != grants_.origins.end();
  if (!op) {
    if (!own_origin) return reply(err(acl_refusal_text(cmd)));
    // `reply` is copied, not moved, because it is still needed when no command takes the call.
    Call call{cmd, args, reply};
    if (!handle_command(app_, std::move(call))) reply(err(not_found_text(cmd)));
    return;
  }
  if (!grant_allows(grants_, *op, page.label, page.origin)) return reply(err(acl_refusal_text(cmd)));
  if (*op == "event|listen" || *op == "event|unlisten") {
    std::string event = args.value("event", "");
    if (event.empty()) return reply(err("invalid args `event` for command `" + *op + "`: empty event name"));
    auto& set = listeners_[page.label];
    if (*op == "event|listen") {
      std::int64_t id = args.value("handler", std::int64_t{0});
      set.insert({event, id});
      return reply(ordered_json(id));
    }
    // Erasing by value drops every equal pair; an unknown id changes nothing and is answered with
    // null as well.
    set.erase({event, args.value("eventId", std::int64_t{0})});
    return reply(ordered_json(nullptr));
  }
  auto it = ops_.find(*op);
  if (it == ops_.end()) return reply(err(not_found_text(cmd)));
  // The operation may answer after this call has returned, so the lambda owns `reply`; it also
  // converts the json result to the ordered one a PageReply takes.
  it->second(page, args, [reply = std::move(reply)](Result<json> r) { reply(r); });
}

}  // namespace vt::shell
