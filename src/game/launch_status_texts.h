#pragma once
// Status texts of the launch for the page.
#include <cstdint>
#include <optional>
#include <string>

#include "base/app.h"

namespace vt {

// Sends "launch-status" with the text as a JSON string; a failure to send is ignored.
void emit_status(App& app, const std::string& text);

// The progress value of a "launch-status" text: done / total * 100.0 in
// double precision, truncated toward zero; 0 for a zero total.
std::uint64_t whole_percent(std::uint64_t done, std::uint64_t total);

// Gives a value only when it exceeds the last one given (0 at the start), so
// each whole percentage is sent at most once and 0 never.
class PercentGate {
 public:
  std::optional<std::uint64_t> advance(std::uint64_t done, std::uint64_t total);

 private:
  std::uint64_t last_ = 0;
};

}  // namespace vt
