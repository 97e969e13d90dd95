// A remembered secret reaches no answer and no event: the command table's
// dispatch and the App's event path mask it on the way out, whatever a
// command or an emitter did with it; any other text passes unchanged.
#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "base/secrets.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

constexpr const char* kToken = "tok-edge-4f1c9a77";
constexpr const char* kPlain = "plain-visitor-77";

struct RedactionHarness {
  RecordingEventSink sink;
  Runtime runtime{2};
  App app{sink, runtime};

  Result<ordered_json> call(const std::string& name, json args) {
    auto promise = std::make_shared<std::promise<Result<ordered_json>>>();
    auto future = promise->get_future();
    EXPECT_TRUE(handle_command(app, Call{name, std::move(args),
                                         [promise](Result<ordered_json> r) { promise->set_value(r); }}))
        << name;
    return future.get();
  }
};

// What the page should see of `text`.
std::string seen(const std::string& text) { return text == kToken ? "[redacted]" : text; }

// Commands that echo their argument: inline and as a task, in a plain
// answer, nested in an object and in a list, and in an error text.
struct AnswerCase {
  const char* what;
  const char* command;
  json (*args)(const std::string& text);
  bool ok;
  const char* pointer;  // where the echo sits in an ok answer
  std::string (*expected)(const std::string& text);
};

const AnswerCase kAnswers[] = {
    {"inline answer", "greet",
     [](const std::string& t) {
       return json{{"name", t}};
     },
     true, "", [](const std::string& t) { return "Hello, " + t + "! You've been greeted from C++!"; }},
    {"object of a task", "add_offline_account",
     [](const std::string& t) {
       return json{{"name", "Ana " + t}};
     },
     true, "/name", [](const std::string& t) { return "Ana " + t; }},
    {"list of objects", "get_accounts", [](const std::string&) { return json::object(); }, true, "/0/name",
     [](const std::string& t) { return "Ana " + t; }},
    {"error text", "launch_minecraft",
     [](const std::string& t) {
       return json{{"apiBase", "http://127.0.0.1:9"}, {"enabledOptionalMods", t}};
     },
     false, "",
     [](const std::string& t) {
       return "invalid args `enabledOptionalMods` for command `launch_minecraft`: invalid type: string \"" + t +
              "\", expected a sequence";
     }},
};

TEST(RedactionAtTheEdge, AnswersOfTheTableCarryNoRememberedSecret) {
  remember_secret(kToken);
  for (const std::string text : {kToken, kPlain}) {
    test::TempDir roaming;
    test::ScopedEnv xdg("XDG_DATA_HOME", roaming.path().string());
    RedactionHarness h;
    for (const auto& c : kAnswers) {
      SCOPED_TRACE(std::string(c.what) + " with " + text);
      auto answer = h.call(c.command, c.args(text));
      ASSERT_EQ(answer.ok(), c.ok) << (answer.ok() ? answer->dump() : answer.error());
      if (c.ok) {
        EXPECT_EQ(answer->at(ordered_json::json_pointer(c.pointer)), c.expected(seen(text)));
        EXPECT_EQ(answer->dump().find(kToken), std::string::npos) << answer->dump();
      } else {
        EXPECT_EQ(answer.error(), c.expected(seen(text)));
      }
    }
  }
}

// The secret as a value and as a key, in lists and objects, whether the
// event is sent through the App or through its sink.
TEST(RedactionAtTheEdge, EventsCarryNoRememberedSecret) {
  remember_secret(kToken);
  auto payload = [](const std::string& t) {
    return json{{"list", {t, {{"inner", "x " + t}}, 3}}, {t, {{"k", true}}}, {"count", 1}, {"name", nullptr}};
  };
  for (const std::string text : {kToken, kPlain}) {
    SCOPED_TRACE(text);
    RedactionHarness h;
    h.app.emit("progress", payload(text));
    h.app.events().emit("login-error", "failed: " + text);
    auto events = h.sink.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, payload(seen(text)));
    EXPECT_EQ(events[1].name, "login-error");
    EXPECT_EQ(events[1].payload, "failed: " + seen(text));
  }
}

}  // namespace
}  // namespace vt
