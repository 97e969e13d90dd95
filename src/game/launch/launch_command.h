#pragma once
// launch_minecraft: takes its six arguments in order, runs the pipeline and
// answers its text.
#include "core/app.h"
#include "core/json.h"
#include "core/result.h"
#include "game/launch/launch_pipeline.h"

namespace vt {

// The intake alone: the first missing or ill-typed argument fails with
// "invalid args `KEY` for command `launch_minecraft`: CAUSE".
Result<LaunchRequest> take_launch_args(const json& args);

Result<json> cmd_launch_minecraft(App& app, const json& args);

}  // namespace vt
