#pragma once
// The page bridge without the web view: messages from the page, the
// scripts that carry answers and events back, and the dispatch of one
// message to the grant check, the shell's operations or the command table.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"
#include "shell/app_context.h"

namespace vt::shell {

struct BridgeMessage {
  std::string kind;  // "invoke", "listen", "unlisten"
  std::int64_t id = 0;
  std::string key;  // the window's bridge key
  std::string cmd;
  json args = json::object();
  std::string event;
  std::int64_t listener = 0;
};

Result<BridgeMessage> parse_bridge_message(std::string_view text);

// A JSON value as a script expression that only parses it; an ordered
// value keeps its key order.
std::string js_value(const json& value);
std::string js_value(const ordered_json& value);
std::string reply_script(std::int64_t id, bool ok, const ordered_json& value);
std::string event_script(const std::string& name, const ordered_json& payload);
std::string channel_script(std::int64_t channel, const json& message);

// The bridge and the three page scripts for one window.
std::string bridge_scripts(std::string_view key, std::string_view origin);

// The calling page.
struct PageContext {
  std::string label;
  std::string origin;
};

using Reply = std::function<void(Result<json>)>;
// One shell operation; answers through `reply` exactly once, on any thread.
using Operation = std::function<void(const PageContext&, const json& args, Reply reply)>;
// The answer to one page message; a launcher command's keys keep the order
// the command wrote them in.
using PageReply = std::function<void(Result<ordered_json>)>;

class Dispatcher {
 public:
  Dispatcher(App& app, const GrantList& grants) : app_(app), grants_(grants) {}

  // Registers "area|op".
  void add(std::string name, Operation op);

  // Handles one message of a page; `reply` is called once (possibly on
  // another thread, for launcher commands).
  void dispatch(const PageContext& page, const BridgeMessage& message, PageReply reply);

  // Event listeners, per window label (main thread only).
  bool listens(const std::string& label, const std::string& event) const;
  void forget_window(const std::string& label);

 private:
  void run_operation(const PageContext& page, const std::string& cmd, const json& args, PageReply reply);

  App& app_;
  const GrantList& grants_;
  std::map<std::string, Operation> ops_;
  std::map<std::string, std::multiset<std::pair<std::string, std::int64_t>>> listeners_;
};

}  // namespace vt::shell
