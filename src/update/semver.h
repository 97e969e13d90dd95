#pragma once
// Semantic versions as the update feed writes them: MAJOR.MINOR.PATCH with an
// optional pre-release ("-rc.1") and build metadata ("+abc").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers
  std::vector<std::string> build;  // dot-separated identifiers

  std::string text() const;
};

Result<SemVer> parse_semver(std::string_view text);

// Precedence: numbers, then the pre-release (a version without one is
// higher). Build metadata takes no part: a build of the running version is
// that version, so it is never offered as an update over it.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace vt::update
