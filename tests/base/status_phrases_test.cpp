/*
 * Checks that a status code becomes its number and standard phrase, and that 599, which has no
 * phrase, keeps its number before a placeholder.
 */
#include "base/status_phrases.h"

#include <gtest/gtest.h>

#include <utility>

namespace vt::http {
namespace {

TEST(StatusText, UsesTheStandardPhraseOrSaysUnknown) {
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {416, "416 Range Not Satisfiable"},
      {500, "500 Internal Server Error"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

}  // namespace
}  // namespace vt::http
