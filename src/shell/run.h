#pragma once
// Assembly and run of the launcher: the configuration on its own thread,
// the shell with its plug-ins, the setup hook, the main loop.
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "base/result.h"
#include "shell/app_context.h"

namespace vt::shell {

using ContextBuilder = std::function<Result<AppContext>(std::span<const Asset>, std::span<const std::string_view>)>;

inline constexpr int kFailureExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `builder` on a thread of its own with an 8 MiB stack and waits for
// it. On failure writes the line to `errors` and answers none.
std::optional<AppContext> build_context_on_thread(const ContextBuilder& builder, std::ostream& errors);

// Answers the process exit code: the main loop's, or 101 on a failure.
int run(const ContextBuilder& builder = build_app_context);

}  // namespace vt::shell
