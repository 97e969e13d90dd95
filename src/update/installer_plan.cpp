#include "update/installer_plan.h"

#include <algorithm>
#include <cctype>

namespace vt::update {

namespace {

bool ends_with_ci(const std::string& name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - ext.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

Result<Payload> recognise_payload(std::string_view b) {
  auto at = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : -1; };
  if (at(0) == 'P' && at(1) == 'K' &&
      ((at(2) == 3 && at(3) == 4) || (at(2) == 5 && at(3) == 6) || (at(2) == 7 && at(3) == 8)))
    return Payload::Zip;
  if (at(0) == 'M' && at(1) == 'Z') return Payload::Executable;
  static const unsigned char cfb[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (b.size() >= 8 && std::equal(std::begin(cfb), std::end(cfb), b.begin(),
                                  [](unsigned char x, char y) { return x == static_cast<unsigned char>(y); }))
    return Payload::Package;
  return err("invalid updater binary format");
}

std::optional<std::pair<std::size_t, InstallerKind>> pick_installer(const std::vector<std::string>& names) {
  for (auto [ext, kind] : {std::pair{".exe", InstallerKind::Nsis}, std::pair{".msi", InstallerKind::Msi}})
    for (std::size_t i = 0; i < names.size(); ++i)
      if (ends_with_ci(names[i], ext)) return std::pair{i, kind};
  return std::nullopt;
}

InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file, const InstallOptions& o) {
  InstallerCommand c;
  auto append = [&](const std::vector<std::string>& more) { c.args.insert(c.args.end(), more.begin(), more.end()); };
  if (kind == InstallerKind::Nsis) {
    c.program = file;
    if (o.mode == InstallMode::Passive) append({"/P", "/R"});
    if (o.mode == InstallMode::Quiet) append({"/S", "/R"});
    append({"/UPDATE", "/ARGS"});
    append(o.launcher_args);
    append(o.installer_args);
    return c;
  }
  // A Windows path, written with its own separator.
  c.program = o.system_root ? *o.system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
  append({"/i", file.string()});
  if (o.mode == InstallMode::Passive) append({"/passive"});
  if (o.mode == InstallMode::BasicUi) append({"/qb+"});
  if (o.mode == InstallMode::Quiet) append({"/quiet"});
  append({"/promptrestart"});
  append(o.installer_args);
  append({"AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"" + joined_arguments(o.launcher_args) + "\""});
  return c;
}

std::string joined_arguments(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? " " : "") + args[i];
  return out;
}

}  // namespace vt::update
