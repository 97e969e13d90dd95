#include "auth/login/redact.h"

#include <deque>
#include <mutex>

namespace vt::login {
namespace {

// Short values (a user hash, an empty token) are not worth hiding and would
// mangle ordinary words.
constexpr std::size_t kMinSecretLength = 8;
// Old sessions' tokens stop mattering; keep the set bounded.
constexpr std::size_t kMaxSecrets = 256;

std::mutex g_mu;
std::deque<std::string> g_secrets;

}  // namespace

void remember_secret(std::string_view secret) {
  if (secret.size() < kMinSecretLength) return;
  std::lock_guard lock(g_mu);
  for (const auto& s : g_secrets)
    if (s == secret) return;
  g_secrets.emplace_back(secret);
  if (g_secrets.size() > kMaxSecrets) g_secrets.pop_front();
}

std::string redact(std::string text) {
  std::lock_guard lock(g_mu);
  for (const auto& s : g_secrets) {
    for (auto pos = text.find(s); pos != std::string::npos; pos = text.find(s, pos)) {
      text.replace(pos, s.size(), "[redacted]");
      pos += 10;
    }
  }
  return text;
}

}  // namespace vt::login
