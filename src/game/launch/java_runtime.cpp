#include "game/launch/java_runtime.h"

#include <optional>

#include "base/endpoints.h"
#include "base/os_error.h"
#include "base/safe_name.h"
#include "base/zip/zip_reader.h"
#include "game/download/download.h"
#include "game/launch_status_texts.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

bool path_or_link_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// Unpacks the archive into `dir`; answers the declared size of the entry
// that became the executable, or none when no entry did.
Result<std::optional<std::uint64_t>> extract_runtime(const fs::path& archive_path, const fs::path& dir,
                                                     const std::string& executable, std::uint64_t budget) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return err("Create java dir: " + os_error_text(ec));
  VT_TRY_ASSIGN(archive, zip::open_archive(archive_path, "Open java zip: ", "Read java zip: ", budget));
  std::optional<std::uint64_t> executable_size;
  const auto& entries = archive->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto reader = archive->open_entry(i);
    if (!reader) return err("Zip entry: " + reader.error());
    const zip::Entry& entry = entries[i];
    auto relative = java_entry_target(entry.name);
    // Links are never created: a link entry's content is its target's name.
    if (!relative || entry.is_symlink()) continue;
    auto target = safe_join(dir, *relative);
    if (!target) continue;
    VT_TRY(zip::extract_entry(*reader.value(), entry, *relative, target.value(),
                              {.create_failed = "Create java file " + target.value().string() + ": ",
                               .copy_failed = "Extract java: " + target.value().string() + ": "}));
    if (target.value() == dir / executable) executable_size = entry.uncompressed_size;
  }
  return executable_size;
}

// The executable is a whole file of the size its entry declared.
bool executable_complete(const fs::path& file, std::optional<std::uint64_t> declared) {
  std::error_code ec;
  if (!declared || !fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  auto size = fs::file_size(file, ec);
  return !ec && size == *declared;
}

}  // namespace

std::string java_download_url(std::string_view version) {
  return service_url(Service::Corretto) + "/downloads/latest/amazon-corretto-" + std::string(version) +
         "-x64-windows-jdk.zip";
}

std::optional<std::string> java_entry_target(std::string_view entry_name) {
  auto slash = entry_name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view relative = entry_name.substr(slash + 1);
  if (relative.empty() || relative.back() == '/') return std::nullopt;
  if (!is_safe_relative(relative)) return std::nullopt;
  return std::string(relative);
}

Result<std::string> install_java_runtime(const LaunchContext& ctx, std::uint64_t budget) {
  const std::string& v = ctx.modpack.java_version;
  App& app = ctx.app;
  const GameDirs& dirs = ctx.dirs;
  emit_status(app, "Checking Java " + v + "…");
  VT_TRY_ASSIGN(runtime_dir, dirs.java_dir(v));
  const std::string executable(ctx.target.java_executable);
  fs::path javaw = runtime_dir / executable;
  fs::path archive = dirs.root() / ("java-" + v + ".zip");
  if (path_or_link_exists(javaw)) {
    // An archive left by a launcher stopped between the move and its removal.
    std::error_code ec;
    fs::remove(archive, ec);
    return javaw.string();
  }

  // Unpacked beside its place and moved there whole, so a runtime cut short
  // (a crash, a full disk, a bad entry) never counts as installed. What an
  // earlier attempt left there goes first, so the download has the room.
  fs::path partial = runtime_dir;
  partial += ".partial";
  std::error_code ec;
  fs::remove_all(partial, ec);
  if (ec) return err("Create java dir: " + os_error_text(ec));

  emit_status(app, "Downloading Java " + v + " (0%)…");
  VT_TRY(download_file(*ctx.client, {.url = java_download_url(v),
                                     .dest = archive,
                                     .app = &app,
                                     .label = "Downloading Java " + v + "…",
                                     .ceiling = ctx.ceilings.java_archive}));
  emit_status(app, "Extracting Java " + v + "…");

  auto executable_size = extract_runtime(archive, partial, executable, budget);
  if (!executable_size || !executable_complete(partial / executable, executable_size.value())) {
    fs::remove_all(partial, ec);
    if (!executable_size) return executable_size.take_error();
    // It unpacked whole and holds no runtime: fetching it again is the only way on.
    fs::remove(archive, ec);
    return err("Java " + v + " installation failed — executable not found at " + javaw.string());
  }

  // What a run before these checks left there holds no executable: it goes.
  fs::remove_all(runtime_dir, ec);
  if (!ec) fs::rename(partial, runtime_dir, ec);
  if (ec) return err("Create java dir: " + os_error_text(ec));
  fs::remove(archive, ec);
  return javaw.string();
}

}  // namespace vt
