#pragma once
// launch_minecraft: takes its six arguments in order, runs the pipeline and
// answers its text. One launch at a time: a call that arrives while another
// runs, in this process or in another launcher process on the same data
// folder, answers "A launch is already in progress." and touches nothing;
// so does one while the game is running ("The game is already running.") or
// one whose lock file cannot be had ("Cannot lock the launch: PATH: REASON",
// or the folder's failure: "Cannot lock the launch: cannot create PATH:
// REASON"; "The launcher's folder PATH belongs to another user").
#include <filesystem>
#include <optional>

#include "base/app.h"
#include "base/json.h"
#include "base/result.h"
#include "game/launch/launch_pipeline.h"

namespace vt {

// The intake alone: the first missing or ill-typed argument fails with
// "invalid args `KEY` for command `launch_minecraft`: CAUSE".
Result<LaunchRequest> take_launch_args(const json& args);

Result<json> cmd_launch_minecraft(App& app, const json& args);

// The lock file that keeps launcher processes' launches apart, in the
// launcher's own data folder; none when that folder is unknown.
std::optional<std::filesystem::path> launch_lock_file();

}  // namespace vt
