/*
 * Sends launch status lines to the page and reduces progress counts to whole percentages, of which
 * PercentGate lets through only rising ones.
 */
#include "game/launch_status_texts.h"

#include <limits>

namespace vt {

void emit_status(App& app, const std::string& text) {
  try {
    app.emit("launch-status", json(text));
  } catch (...) {
    // The page missing one status line is not worth failing the launch for.
  }
}

std::uint64_t whole_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  const double pct = static_cast<double>(done) / static_cast<double>(total) * 100.0;
  if (!(pct > 0)) return 0;
  // Converting a double of 2^64 or more to uint64_t is undefined, so it is capped first.
  if (pct >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(pct);
}

std::optional<std::uint64_t> PercentGate::advance(std::uint64_t done, std::uint64_t total) {
  const std::uint64_t pct = whole_percent(done, total);
  // Of 55 and then 58 out of 1000, both 5 percent, only the first passes.
  if (pct <= last_) return std::nullopt;
  last_ = pct;
  return pct;
}

}  // namespace vt
