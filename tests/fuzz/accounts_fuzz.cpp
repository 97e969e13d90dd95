// The account file over any bytes: accounts.json in a launcher folder of
// its own, read as the launcher reads it at start (the list with its tokens
// opened, the active account).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "auth/account_store.h"
#include "base/app.h"
#include "base/events.h"
#include "base/runtime.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

struct Launcher {
  Launcher() : roaming(vt::fuzz::scratch_dir() / "roaming"), runtime(1), app(sink, runtime) {
    fs::create_directories(roaming);
    ::setenv("XDG_DATA_HOME", roaming.c_str(), 1);
    file = vt::accounts_store_path().value();
    fs::create_directories(file.parent_path());
  }
  fs::path roaming;
  fs::path file;
  vt::RecordingEventSink sink;
  vt::Runtime runtime;
  vt::App app;
};

Launcher& launcher() {
  static auto* l = new Launcher();
  return *l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& l = launcher();
  {
    std::ofstream out(l.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)vt::load_accounts(l.app);
  (void)vt::get_active_account(l.app);
  // An unreadable file is kept aside under a new name each time.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(l.file.parent_path(), ec))
    if (e.path().filename().string().starts_with("accounts.json.bad-")) fs::remove(e.path(), ec);
  return 0;
}
