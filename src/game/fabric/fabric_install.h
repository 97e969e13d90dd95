#pragma once
// The Fabric loader step of a launch: the loader version (the modpack's pin
// file, else the first version Fabric lists for the game version), the
// loader profile in versions/ and the libraries it names. The profile is
// the installed marker, so it is written only after every library landed
// and matched the hash and size the profile gives it: an interrupted install
// is redone, never trusted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "base/http_client.h"
#include "base/json.h"
#include "base/result.h"
#include "game/download/file_check.h"
#include "game/launch_context.h"

namespace vt::fabric {

inline constexpr std::string_view kPinFile = "fabric_version_dependant.txt";

// "net.fabricmc:fabric-loader:0.16.10" ->
// "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"; a name of
// fewer than three ":"-pieces comes back unchanged, further pieces are ignored.
std::string maven_library_path(std::string_view name);

struct LibraryFile {
  std::string url;
  std::string path;  // relative to the libraries folder, as the profile gives it
  // The `sha1` and `size` of the record the file came from (the artifact, or
  // the library itself for a Maven path), when it gives them.
  std::optional<FileCheck> check;
};

// The files of a profile's `libraries`: downloads.artifact url and path when
// both are texts, else the Maven path of `name` under the library's `url`
// (or `maven_base`) without trailing slashes. Others are passed over.
std::vector<LibraryFile> fabric_libraries(const json& profile, std::string_view maven_base);

// The text at [0].loader.version of Fabric's loader list, if any.
std::optional<std::string> first_loader_version(const json& loaders);

// For the context's modpack loader ("fabric" only installs anything) and game
// version; the selected mods may deliver the pin file. Errors end the launch:
// "Read fabric version file: {e}", "Fabric loaders fetch: {e}", "Fabric
// loaders parse: {e}", "No Fabric loader versions available", "Fabric profile
// fetch: {e}", "Fabric profile parse: {e}", "Save fabric JSON: {e}",
// "Unsafe path: {value}" or download_file's text.
Status install_fabric(const LaunchContext& ctx);

}  // namespace vt::fabric
