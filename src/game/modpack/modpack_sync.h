#pragma once
// The modpack step of a launch: brings the instance folder in step with the
// server's file list. A changed modpack gets a full sync (managed folders
// cleared unless the player keeps own mods, every selected file fetched,
// the timestamp file written last); an unchanged one a repair (missing
// files fetched, strays swept from mods and resourcepacks unless the player
// keeps own mods, the timestamp left alone).
#include "base/result.h"
#include "game/launch_context.h"

namespace vt {

// Works on the context's selected mods, instance folder, change check and
// timestamp file, with the request's API base and own-mods switch. Errors end
// the launch: "Modpack entry \"{id}\" has an empty filename", "… has an
// unsafe filename: \"{filename}\"" (one from a root or a drive) and "… has
// an unsafe filePath: \"{filePath}\"" (before anything is touched), "Failed to
// create sub-directory {parent}: {e}", download_file's text, "Save
// timestamp: {e}".
Status sync_modpack_files(const LaunchContext& ctx);

}  // namespace vt
