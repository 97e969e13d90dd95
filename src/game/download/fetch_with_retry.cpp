#include "game/download/fetch_with_retry.h"

#include <algorithm>
#include <cstdio>

#include "base/runtime.h"
#include "game/download/document_answer.h"

namespace vt {
namespace {

// The client's texts for a document over its ceiling (base/http_client.h).
bool past_document_ceiling(const std::string& error) { return error.rfind("The document at ", 0) == 0; }

}  // namespace

Result<http::Response> fetch_with_retry(http::Client& client, const std::string& url, std::uint32_t retries,
                                        const RetryHooks& hooks) {
  const std::uint64_t attempts = std::uint64_t{retries} + 1;
  std::string last_error;
  for (std::uint64_t k = 0; k < attempts; ++k) {
    if (k > 0) {
      // 500 ms doubled per attempt; capped so a large count cannot overflow.
      const auto pause = std::chrono::milliseconds(500LL << std::min<std::uint64_t>(k - 1, 20));
      if (hooks.sleep)
        hooks.sleep(pause);
      else
        Runtime::pause(pause);
    }
    auto answer = client.send({.method = "GET", .url = url});
    if (!answer.ok() && past_document_ceiling(answer.error())) return answer;
    if (!answer.ok()) last_error = answer.error();
    // A server error or a reply without a byte fails like a lost connection.
    else if (answer->status >= 500 && answer->status <= 599)
      last_error = status_failure(answer->status, url);
    else if (answer->is_success() && answer->body.empty())
      last_error = answer->body_error ? *answer->body_error : std::string("empty reply from server");
    else
      return answer;
    const std::string line = "Fetch attempt " + std::to_string(k + 1) + "/" + std::to_string(attempts) +
                             " failed for " + url + ": " + last_error;
    if (hooks.log_line)
      hooks.log_line(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  return err("Failed after " + std::to_string(attempts) + " attempts: " + last_error);
}

}  // namespace vt
