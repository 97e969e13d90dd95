#pragma once
// The one way the core talks to the page unasked: named events with a JSON
// payload. The shell forwards them to every page listener, the invoke tool
// prints them, tests record them.
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"

namespace vt {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // May be called from any thread; must not block on the page.
  // The payload goes out with its keys in the order it was built with.
  virtual void emit(const std::string& event, const ordered_json& payload) = 0;
};

// Hands every event on with remembered secrets masked (name, payload keys
// and strings). The App sends through one, so no emit can skip it.
class RedactingEventSink : public EventSink {
 public:
  explicit RedactingEventSink(EventSink& inner) : inner_(inner) {}
  void emit(const std::string& event, const ordered_json& payload) override;

 private:
  EventSink& inner_;
};

struct RecordedEvent {
  std::string name;
  json payload;
  std::string text;  // the payload as sent, compact, keys in their order
};

// Keeps every event; for tests and tools.
class RecordingEventSink : public EventSink {
 public:
  void emit(const std::string& event, const ordered_json& payload) override;
  std::vector<RecordedEvent> events() const;
  std::vector<json> payloads_of(const std::string& event) const;

 private:
  mutable std::mutex mu_;
  std::vector<RecordedEvent> events_;
};

}  // namespace vt
