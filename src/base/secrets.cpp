#include "base/secrets.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace vt {
namespace {

// Short values (a user hash, an empty token) are not worth hiding and would
// mangle ordinary words.
constexpr std::size_t kMinSecretLength = 8;
// Old sessions' tokens stop mattering; keep the set bounded.
constexpr std::size_t kMaxSecrets = 256;
constexpr std::string_view kMask = "[redacted]";

std::mutex g_mu;
std::deque<std::string> g_secrets;
// Read without the lock: until the first secret, redaction costs one load.
std::atomic<bool> g_any{false};

// Callers hold g_mu.
bool text_holds_secret(std::string_view text) {
  for (const auto& s : g_secrets)
    if (text.find(s) != std::string_view::npos) return true;
  return false;
}

void redact_locked(std::string& text) {
  for (const auto& s : g_secrets) {
    for (auto pos = text.find(s); pos != std::string::npos; pos = text.find(s, pos)) {
      text.replace(pos, s.size(), kMask);
      pos += kMask.size();
    }
  }
}

template <class Json>
bool value_holds_secret(const Json& value) {
  if (value.is_string()) return text_holds_secret(value.template get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& item : value)
      if (value_holds_secret(item)) return true;
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      if (text_holds_secret(it.key()) || value_holds_secret(it.value())) return true;
  }
  return false;
}

template <class Json>
void redact_json_locked(Json& value) {
  if (value.is_string()) {
    redact_locked(value.template get_ref<std::string&>());
  } else if (value.is_array()) {
    for (auto& item : value) redact_json_locked(item);
  } else if (value.is_object()) {
    bool keys_hold = false;
    for (auto it = value.begin(); it != value.end(); ++it) {
      redact_json_locked(it.value());
      keys_hold = keys_hold || text_holds_secret(it.key());
    }
    if (!keys_hold) return;
    // Keys cannot change in place: rebuild the object in its own order.
    Json renamed = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::string key = it.key();
      redact_locked(key);
      renamed[key] = std::move(it.value());
    }
    value = std::move(renamed);
  }
}

template <class Json>
void redact_json_any(Json& value) {
  if (!g_any.load(std::memory_order_acquire)) return;
  std::lock_guard lock(g_mu);
  redact_json_locked(value);
}

}  // namespace

void remember_secret(std::string_view secret) {
  if (secret.size() < kMinSecretLength) return;
  std::lock_guard lock(g_mu);
  for (const auto& s : g_secrets)
    if (s == secret) return;
  g_secrets.emplace_back(secret);
  if (g_secrets.size() > kMaxSecrets) g_secrets.pop_front();
  g_any.store(true, std::memory_order_release);
}

std::string redact(std::string text) {
  if (!g_any.load(std::memory_order_acquire)) return text;
  std::lock_guard lock(g_mu);
  redact_locked(text);
  return text;
}

void redact_json(json& value) { redact_json_any(value); }
void redact_json(ordered_json& value) { redact_json_any(value); }

bool try_redact_json(json& value) {
  if (!g_any.load(std::memory_order_acquire)) return true;
  // A try by the holder itself fails too (glibc's default mutex), never waits.
  std::unique_lock lock(g_mu, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  redact_json_locked(value);
  return true;
}

template <class Json>
bool holds_secret_any(const Json& value) {
  if (!g_any.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_mu);
  return value_holds_secret(value);
}

bool holds_secret(const json& value) { return holds_secret_any(value); }
bool holds_secret(const ordered_json& value) { return holds_secret_any(value); }

}  // namespace vt
