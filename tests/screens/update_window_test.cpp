// The self-update in the real launcher window against the stand-in world:
// the page asks the updater through its page interface, the update is
// downloaded, verified with a key pair made for this run, and the stand-in
// installer runs; a signature by another key starts nothing. The process
// end is replaced so the test survives it.
#include <atomic>
#include <thread>

#include "base/http_client.h"
#include "screens/launcher_window.h"
#include "shell/plugins/updater.h"
#include "support/signer.h"

namespace vt::test {
namespace {

// The page's side as the banner does it, on a small box of its own: the
// texts it shows go to window.__updateTexts.
constexpr const char* kDriveUpdate = R"JS(
  const core = window.__VANTORINE__;
  const box = document.createElement('div');
  box.style.cssText = 'position:fixed;top:30px;left:40px;z-index:99999;display:flex;gap:20px;align-items:center;' +
    'padding:10px 24px;border-radius:50px;background:rgba(0,0,0,0.7);color:#fff;font:16px sans-serif';
  const title = document.createElement('div');
  const button = document.createElement('button');
  box.append(title, button);
  document.body.append(box);
  const texts = window.__updateTexts = [];
  const show = (t) => { texts.push(t); button.textContent = t; };
  const update = await core.invoke('plugin:updater|check', {});
  if (!update) return null;
  title.textContent = '¡Actualización del Launcher Disponible! Versión ' + update.version;
  show('Iniciando...');
  let received = 0, total = 0;
  const id = core.channel((m) => {
    if (m.event === 'Started') { total = m.data.contentLength ?? 0; show('Descargando...'); }
    else if (m.event === 'Progress') {
      received += m.data.chunkLength;
      if (total) show('Descargando... ' + Math.floor(received * 100 / total + 0.5) + '%');
    } else if (m.event === 'Finished') show('Reiniciando...');
  });
  core.invoke('plugin:updater|download_and_install', {rid: update.rid, onEvent: {__channel: id}})
    .then(() => show('answered'), (e) => { window.__updateError = String(e); show('Error al actualizar.'); });
  return update.version;
)JS";

class UpdateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w = LauncherWindow::start({.setup_done = true});
    ASSERT_TRUE(w);
    w->world().set_state({{"update_feed", "newer"}});
    auto client = http::Client::create();
    auto zip = client.value()->send({.url = w->world().url("/server/api/update/files/setup.zip")});
    ASSERT_TRUE(zip.ok() && zip->status == 200);
    setup_zip = zip->body;
    // The program's own updater, with this run's key and a process end that only counts.
    shell::register_updater_plugin(w->shell(), {.public_key = key.public_key(), .exit = [this](int code) {
                                                  exit_code = code;
                                                  exits++;
                                                }});
  }

  // The box drawn on screen before it is photographed.
  std::filesystem::path screenshot(const std::string& name) {
    auto drawn =
        w->eval("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");
    EXPECT_TRUE(drawn.ok) << drawn.error;
    w->wait_for("return false;", std::chrono::milliseconds(500));
    return w->screenshot(name);
  }

  json installer_runs() { return w->world().set_state(json::object()).value("installer_runs", json::array()); }

  std::unique_ptr<LauncherWindow> w;
  vt::test::Signer key;
  std::string setup_zip;
  std::atomic<int> exits{0};
  std::atomic<int> exit_code{-1};
};

TEST_F(UpdateWindow, OffersDownloadsVerifiesAndStartsTheInstaller) {
  w->world().set_state({{"update_signature", key.sign(setup_zip)}});
  auto offered = w->eval(kDriveUpdate);
  ASSERT_TRUE(offered.ok) << offered.error;
  EXPECT_EQ(offered.value, "0.1.9");
  ASSERT_TRUE(w->wait_for("return window.__updateTexts.includes('Reiniciando...');"));

  json runs = installer_runs();
  for (int i = 0; i < 150 && runs.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    runs = installer_runs();
  }
  ASSERT_EQ(runs.size(), 1u);
  json args = runs[0]["args"];
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(json(std::vector<json>(args.begin(), args.begin() + 4)), (json{"/P", "/R", "/UPDATE", "/ARGS"}));
  EXPECT_EQ(std::filesystem::path(runs[0]["program"].get<std::string>()).filename(), "vantorine-setup.exe");
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(exit_code.load(), 0);

  auto texts = w->eval("return window.__updateTexts;");
  ASSERT_TRUE(texts.ok);
  EXPECT_EQ(texts.value.front(), "Iniciando...");
  EXPECT_EQ(texts.value[1], "Descargando...");
  EXPECT_EQ(texts.value[texts.value.size() - 2], "Descargando... 100%");
  EXPECT_EQ(texts.value.back(), "Reiniciando...");
  EXPECT_FALSE(screenshot("update-installed").empty());
  std::error_code ec;
  std::filesystem::remove_all(
      std::filesystem::path(runs[0]["program"].get<std::string>()).parent_path().parent_path(), ec);
}

TEST_F(UpdateWindow, ASignatureByAnotherKeyStartsNothingAndShowsTheFailure) {
  w->world().set_state({{"update_signature", vt::test::Signer().sign(setup_zip)}});
  auto offered = w->eval(kDriveUpdate);
  ASSERT_TRUE(offered.ok) << offered.error;
  ASSERT_TRUE(w->wait_for("return window.__updateTexts.at(-1) === 'Error al actualizar.';"));
  auto error = w->eval("return window.__updateError;");
  EXPECT_EQ(error.value, "the update was signed with another key");
  auto texts = w->eval("return window.__updateTexts;");
  EXPECT_EQ(std::count(texts.value.begin(), texts.value.end(), json("Reiniciando...")), 0);
  EXPECT_FALSE(screenshot("update-bad-signature").empty());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(installer_runs().empty());
  EXPECT_EQ(exits.load(), 0);
}

}  // namespace
}  // namespace vt::test
