#pragma once
// The application object as the core sees it: the event sink, the runtime,
// the window host and the shared state registered by the setup hook.
// Every event leaves through a redacting wrapper of the sink it was given.
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "base/events.h"
#include "base/json.h"
#include "base/runtime.h"
#include "base/window_host.h"

namespace vt {

class App {
 public:
  App(EventSink& events, Runtime& runtime, WindowHost* windows = nullptr)
      : events_(events), runtime_(runtime), windows_(windows) {}

  void emit(const std::string& event, const ordered_json& payload = nullptr) { events_.emit(event, payload); }
  EventSink& events() { return events_; }
  Runtime& runtime() { return runtime_; }
  // Null where no shell runs (no display).
  WindowHost* windows() { return windows_; }
  void set_windows(WindowHost* windows) { windows_ = windows; }

  // Shared state: one object per type, registered once, alive until exit.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mu_);
    state_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(state));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mu_);
    auto it = state_.find(std::type_index(typeid(T)));
    if (it == state_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  RedactingEventSink events_;
  Runtime& runtime_;
  WindowHost* windows_;
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace vt
