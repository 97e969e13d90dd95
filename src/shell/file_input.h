#pragma once
// The file chooser of the page's own file inputs (<input type="file">).
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

// What an input's `accept` list admits: MIME types ("image/*") and file
// name patterns made from extensions (".jar" gives "*.[jJ][aA][rR]").
struct AcceptFilter {
  std::vector<std::string> mime_types;
  std::vector<std::string> patterns;
  bool empty() const { return mime_types.empty() && patterns.empty(); }
};

AcceptFilter read_accept(std::string_view accept);

// Answers the view's file input requests with a chooser that filters as the
// input's `accept` says and hands the chosen files back.
void handle_file_inputs(WebKitWebView* view);

}  // namespace vt::shell
