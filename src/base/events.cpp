/*
 * Masks events on their way to another sink, or stores them under a mutex for later reading.
 */
#include "base/events.h"

#include "base/secrets.h"

namespace vt {

void RedactingEventSink::emit(const std::string& event, const ordered_json& payload) {
  // The payload is copied only when it holds a secret.
  if (!holds_secret(payload)) return inner_.emit(redact(event), payload);
  ordered_json masked = payload;
  redact_json(masked);
  inner_.emit(redact(event), masked);
}

void RecordingEventSink::emit(const std::string& event, const ordered_json& payload) {
  std::lock_guard lock(mu_);
  // The json copy sorts its keys, so the text is dumped from the ordered original. The replace
  // handler puts U+FFFD for invalid UTF-8, where dump would otherwise throw.
  events_.push_back({event, json(payload), payload.dump(-1, ' ', false, json::error_handler_t::replace)});
}

std::vector<RecordedEvent> RecordingEventSink::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<json> RecordingEventSink::payloads_of(const std::string& event) const {
  std::lock_guard lock(mu_);
  std::vector<json> out;
  for (const auto& e : events_)
    if (e.name == event) out.push_back(e.payload);
  return out;
}

}  // namespace vt
