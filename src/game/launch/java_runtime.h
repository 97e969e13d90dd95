#pragma once
// One private Java runtime per Java version in the data root (java-{v}),
// installed on first use from Corretto's latest Windows x64 JDK archive.
// Once installed, only the presence of bin/javaw.exe is checked: the runtime
// is unpacked into java-{v}.partial and moved into place only when every
// entry landed and the executable is whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "game/launch_context.h"

namespace vt {

// What one Java archive may declare in all: a JDK unpacks to about 300 MiB.
inline constexpr std::uint64_t kJavaRuntimeBudget = 2ull << 30;

// {corretto}/downloads/latest/amazon-corretto-{v}-x64-windows-jdk.zip
std::string java_download_url(std::string_view version);

// The archive's entry name without its top folder, or none when the entry
// is skipped (no "/", nothing after it, a folder, or a name that would
// leave the runtime folder).
std::optional<std::string> java_entry_target(std::string_view entry_name);

// Installs the runtime of the modpack's Java version and answers the path of
// the target's executable (javaw.exe). Failures: download_file's text,
// "Create java dir: {e}", "Open java zip: {e}", "Read java zip: {e}",
// "Zip entry: {e}", "Create java file {path}: {e}", "Extract java: {path}: {e}",
// "Java {v} installation failed — executable not found at {path}". The
// archive goes once the runtime is in place (or at the next check, when it
// was left beside the runtime); after a failure it stays.
Result<std::string> install_java_runtime(const LaunchContext& ctx, std::uint64_t budget = kJavaRuntimeBudget);

}  // namespace vt
