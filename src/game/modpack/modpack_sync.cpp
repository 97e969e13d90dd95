#include "game/modpack/modpack_sync.h"

#include <system_error>
#include <unordered_set>

#include "base/os_error.h"
#include "base/safe_name.h"
#include "game/download/download.h"
#include "game/launch_status_texts.h"
#include "game/modpack/modpack_plan.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

Status full_sync(const LaunchContext& ctx, const std::vector<PlannedFile>& plan) {
  emit_status(ctx.app, "Downloading modpack files…");
  const fs::path instance = ctx.dirs.instance();
  if (!ctx.request.mc_settings.allow_user_mods) {
    for (std::string_view folder : kManagedFolders) {
      std::error_code ec;
      fs::path dir = instance / folder;
      if (fs::exists(dir, ec)) fs::remove_all(dir, ec);
    }
  }
  const std::string n = std::to_string(plan.size());
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const PlannedFile& file = plan[k];
    const std::string i = std::to_string(k + 1);
    emit_status(ctx.app, "Downloading file " + i + "/" + n + "…");
    if (!file.url || !file.target) continue;
    // The player's own copy of a kept file stays as it is.
    if (is_kept_file(*file.target, instance) && exists_at(*file.target)) continue;
    fs::path parent = file.target->parent_path();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return err("Failed to create sub-directory " + parent.string() + ": " + os_error_text(ec));
    VT_TRY(download_file(*ctx.client, {.url = *file.url,
                                       .dest = *file.target,
                                       .app = &ctx.app,
                                       .label = "Downloading " + file.mod->filename + " (" + i + "/" + n + ")",
                                       .size = known_size(*file.mod),
                                       .ceiling = ctx.ceilings.file}));
  }
  // Only a complete download marks the modpack as in step.
  auto saved = write_file_atomic(ctx.timestamp_file, ctx.modpack.updated_at);
  if (!saved) return err("Save timestamp: " + saved.error());
  return {};
}

void sweep_strays(const fs::path& instance, const std::unordered_set<std::string>& expected) {
  for (std::string_view folder : kSweptFolders) {
    std::error_code ec;
    fs::directory_iterator it(instance / folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& p = it->path();
      if (expected.count(path_key(p))) continue;
      std::error_code kind_ec;
      // Sub-folders stay: only files are swept.
      if (fs::symlink_status(p, kind_ec).type() == fs::file_type::directory || kind_ec) continue;
      std::error_code rm_ec;
      fs::remove(p, rm_ec);
    }
  }
}

Status repair(const LaunchContext& ctx, const std::vector<PlannedFile>& plan) {
  std::unordered_set<std::string> expected;
  for (const PlannedFile& file : plan) {
    if (!file.target) continue;
    expected.insert(path_key(*file.target));
    if (exists_at(*file.target)) continue;
    emit_status(ctx.app, "Restoring missing file: " + file.mod->filename);
    if (!file.url) continue;
    std::error_code ec;
    fs::create_directories(file.target->parent_path(), ec);  // the download reports a failure
    VT_TRY(download_file(*ctx.client, {.url = *file.url,
                                       .dest = *file.target,
                                       .app = &ctx.app,
                                       .label = "Restoring " + file.mod->filename,
                                       .size = known_size(*file.mod),
                                       .ceiling = ctx.ceilings.file}));
  }
  if (!ctx.request.mc_settings.allow_user_mods) sweep_strays(ctx.dirs.instance(), expected);
  return {};
}

// An entry that names no file would make its folder the target (and fetch
// the file route's own address); a filename from a root or a drive
// ("/etc/x.jar", "\\srv\s\x.jar") would land in a folder of that name once
// appended; a filePath with ".." fetches another path of the server. Each
// ends the sync before anything is removed or fetched.
Status refuse_unusable_entries(const std::vector<const ModInfo*>& selected) {
  for (const ModInfo* mod : selected) {
    if (mod->filename.empty()) return err("Modpack entry \"" + mod->id + "\" has an empty filename");
    if (starts_at_a_root(mod->filename))
      return err("Modpack entry \"" + mod->id + "\" has an unsafe filename: \"" + mod->filename + "\"");
    if (mod->source == "modrinth" || !mod->file_path) continue;
    std::string_view rest = *mod->file_path;
    for (;;) {
      const auto cut = rest.find_first_of("/\\");
      if (rest.substr(0, cut) == "..")
        return err("Modpack entry \"" + mod->id + "\" has an unsafe filePath: \"" + *mod->file_path + "\"");
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }
  return {};
}

}  // namespace

Status sync_modpack_files(const LaunchContext& ctx) {
  VT_TRY(refuse_unusable_entries(ctx.selected));
  const auto plan = plan_modpack_files(ctx.selected, ctx.dirs.instance(), ctx.request.api_base);
  return ctx.modpack_changed ? full_sync(ctx, plan) : repair(ctx, plan);
}

}  // namespace vt
