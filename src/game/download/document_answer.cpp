/*
 * Reduces a request's outcome to its body or one error text, with the first failed check choosing
 * the wording.
 */
#include "game/download/document_answer.h"

#include "base/status_phrases.h"

namespace vt {

std::string status_failure(long status, const std::string& url) {
  return "HTTP " + http::status_text(status) + " for " + url;
}

Result<std::string> document_body(Result<http::Response> answer, const std::string& url,
                                  std::string_view fetch_failed, std::string_view parse_failed) {
  if (!answer) return err(std::string(fetch_failed) + answer.error());
  if (!answer->is_success()) return err(status_failure(answer->status, url));
  // Comes after the status check, so a 500 whose body also broke off is reported as HTTP 500, not
  // with `parse_failed`.
  if (answer->body_error) return err(std::string(parse_failed) + *answer->body_error);
  return std::move(answer->body);
}

}  // namespace vt
