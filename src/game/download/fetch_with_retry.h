#pragma once
// One GET repeated with growing pauses (500, 1000, 2000 ms, ...) while the
// request fails: no answer, a server error (5xx) or a 2xx reply without a
// byte. Any other answer ends the retries; the caller judges it (its status
// and body_error). A document past the client's size or time ceiling is an
// answer too: asking again would only read the same bytes once more.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/http_client.h"
#include "base/result.h"

namespace vt {

struct RetryHooks {
  // The pause before a further attempt; by default a timer wait of the
  // calling task's runtime.
  std::function<void(std::chrono::milliseconds)> sleep;
  // One line for standard error (without its line break).
  std::function<void(const std::string&)> log_line;
};

// retries + 1 attempts; each failure writes
// "Fetch attempt {k}/{n} failed for {url}: {e}" to standard error, and the
// last one ends with "Failed after {n} attempts: {e}" ({e} of a server error
// is "HTTP {status} {phrase} for {url}"). A ceiling ends it at once with the
// client's own text ("The document at {url} is larger than {size}", "...
// took longer than {time}").
Result<http::Response> fetch_with_retry(http::Client& client, const std::string& url, std::uint32_t retries,
                                        const RetryHooks& hooks = {});

}  // namespace vt
