#include "game/launch/java_runtime.h"

#include <optional>

#include "core/endpoints.h"
#include "core/safe_name.h"
#include "game/download.h"
#include "game/status.h"
#include "game/target_platform.h"
#include "game/zip/zip_reader.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

Status extract_runtime(const fs::path& archive_path, const fs::path& runtime_dir) {
  std::error_code ec;
  fs::create_directories(runtime_dir, ec);
  if (ec) return err("Create java dir: " + os_error_text(ec));
  auto archive = zip::open_archive(archive_path, "Open java zip: ", "Read java zip: ");
  if (!archive) return archive.take_error();
  const auto& entries = archive.value()->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto reader = archive.value()->open_entry(i);
    if (!reader) return err("Zip entry: " + reader.error());
    const zip::Entry& entry = entries[i];
    auto relative = java_entry_target(entry.name);
    // Links are never created: a link entry's content is its target's name.
    if (!relative || entry.is_symlink()) continue;
    auto target = safe_join(runtime_dir, *relative);
    if (!target) continue;
    VT_TRY(zip::extract_entry(*reader.value(), entry, *relative, target.value(),
                              "Create java file " + target.value().string() + ": ", "Extract java: "));
  }
  return {};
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

Result<std::string> install_java_runtime(std::string_view version, const GameDirs& dirs, http::Client& client,
                                         App& app) {
  std::string v(version);
  emit_status(app, "Checking Java " + v + "…");
  auto runtime_dir = dirs.java_dir(version);
  if (!runtime_dir) return runtime_dir.take_error();
  fs::path javaw = runtime_dir.value() / std::string(target_platform().java_executable);
  if (path_exists(javaw)) return javaw.string();

  fs::path archive = dirs.root() / ("java-" + v + ".zip");
  emit_status(app, "Downloading Java " + v + " (0%)…");
  VT_TRY(download_file(client, java_download_url(version), archive, &app, "Downloading Java " + v + "…"));
  emit_status(app, "Extracting Java " + v + "…");
  VT_TRY(extract_runtime(archive, runtime_dir.value()));
  std::error_code ec;
  fs::remove(archive, ec);
  if (path_exists(javaw)) return javaw.string();
  return err("Java " + v + " installation failed — executable not found at " + javaw.string());
}

}  // namespace vt
