// The operator panel's file inputs in the real launcher window: a click with
// the pointer opens the shell's chooser, filtered as the input's `accept`
// says, and the files chosen in it reach the server.
#include <gio/gio.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "screens/file_chooser.h"
#include "screens/operator_steps.h"
#include "screens/player_input.h"

namespace vt::test {
namespace {

// Whether the chooser's filter lets a file of this name through, typed as
// the system types it by its name.
bool admits(GtkFileChooser* chooser, const std::string& name) {
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  if (!filter) return true;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(type);
  GtkFileFilterInfo info{};
  info.contains =
      GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE);
  info.filename = name.c_str();
  info.display_name = name.c_str();
  info.mime_type = mime;
  bool passes = gtk_file_filter_filter(filter, &info);
  g_free(mime);
  g_free(type);
  return passes;
}

int selected_count(GtkFileChooser* chooser) {
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  int n = static_cast<int>(g_slist_length(names));
  g_slist_free_full(names, g_free);
  return n;
}

// The bodies of the POST requests to `path`, oldest first.
std::vector<std::string> posts_to(World& world, const std::string& path) {
  std::vector<std::string> bodies;
  for (const auto& r : world.log())
    if (r.value("method", "") == "POST" && r.value("path", "") == path) bodies.push_back(r.value("body", ""));
  return bodies;
}

struct Case {
  const char* name;
  const char* control;  // what the operator clicks
  const char* tab;      // the panel's tab it is on
  bool many;
  std::vector<std::string> chosen;
  std::vector<std::string> admitted, refused;
  const char* then_click;  // a button that sends what was chosen, if any
  const char* request;
};

TEST(FileInputs, EachOpensAFilteredChooserAndItsFilesReachTheServer) {
  // The chooser's places would start a session bus on the private display,
  // whose end at exit takes this process down with it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Its settings stay in this process, so it opens in the working folder.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  auto w = LauncherWindow::start({.setup_done = true});
  ASSERT_TRUE(w);
  // An operator signed up with its session kept, then the panel.
  ASSERT_TRUE(sign_up_operator(*w, true));
  ASSERT_TRUE(w->eval("history.pushState(null, '', '/admin'); dispatchEvent(new PopStateEvent('popstate'));"
                      " return true;")
                  .ok);
  ASSERT_TRUE(w->wait_for("return !!document.querySelector('[data-screen=AdminPanel] .pack-new');"));
  ASSERT_TRUE(create_pack(*w, "Hollowfen Survival"));
  ASSERT_TRUE(
      w->wait_for("return !!document.querySelector('.admin-details') && !!document.querySelector('.upload-zone');"));
  ASSERT_TRUE(w->wait_for("return document.querySelectorAll('.app-container > *').length === 1;"));

  auto picks = w->home() / "picks";
  std::filesystem::create_directories(picks);
  // The chooser opens in the folder of the files to pick: moved there while
  // its path bar still reads the first folder, GTK trips its own assertion.
  if (GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                                "org.gtk.Settings.FileChooser", TRUE)) {
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gtk.Settings.FileChooser");
    g_settings_set_string(settings, "startup-mode", "cwd");
    g_object_unref(settings);
  }
  struct WorkingFolder {
    std::filesystem::path before = std::filesystem::current_path();
    ~WorkingFolder() { std::filesystem::current_path(before); }
  } restore_working_folder;
  std::filesystem::current_path(picks);
  for (const char* name : {"pack.mrpack", "a.jar", "b.zip", "thumb.png", "banner.png"})
    std::ofstream(picks / name, std::ios::binary) << "stand-in " << name;

  const Case cases[] = {
      {"import",
       ".import-choose",
       ".tab-modpacks",
       false,
       {"pack.mrpack"},
       {"pack.mrpack", "OLD.MRPACK"},
       {"a.jar", "thumb.png"},
       nullptr,
       "/server/api/modpack/import"},
      {"manual upload",
       ".upload-zone",
       ".tab-modpacks",
       true,
       {"a.jar", "b.zip"},
       {"a.jar", "b.zip", "C.JAR"},
       {"pack.mrpack", "thumb.png", "notes.txt"},
       nullptr,
       "/server/api/modpack/mods/upload"},
      {"thumbnail",
       ".thumb-picker",
       ".tab-modpacks",
       false,
       {"thumb.png"},
       {"thumb.png", "photo.jpg"},
       {"a.jar", "pack.mrpack"},
       nullptr,
       "/server/api/modpack/pack-1/thumbnail"},
      // Last: a saved advertisement answers with a message box.
      {"advertisement",
       ".ad-image",
       ".tab-ads",
       false,
       {"banner.png"},
       {"banner.png"},
       {"b.zip"},
       ".ad-save",
       "/server/api/ad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(w->eval(std::string("document.querySelector('") + c.tab + "').click(); return true;").ok);
    ASSERT_TRUE(w->wait_for(std::string("const e = document.querySelector('") + c.control +
                            "'); if (!e) return false; e.scrollIntoView({block: 'center'}); return true;"));
    pump_for(std::chrono::milliseconds(300));
    auto box = page_box(*w, c.control);
    ASSERT_TRUE(box);
    std::size_t before = posts_to(w->world(), c.request).size();
    move_pointer(*w, box->center_x(), box->center_y());
    click_pointer();
    GtkFileChooser* chooser = nullptr;
    ASSERT_TRUE(pump_until([&] { return (chooser = shown_chooser()) != nullptr; }, std::chrono::seconds(20)))
        << "no chooser opened";
    EXPECT_EQ(gtk_file_chooser_get_select_multiple(chooser), c.many);
    for (const auto& name : c.admitted) EXPECT_TRUE(admits(chooser, name)) << name;
    for (const auto& name : c.refused) EXPECT_FALSE(admits(chooser, name)) << name;

    // Chosen in the chooser as the operator would, then Open.
    gchar* opened = gtk_file_chooser_get_current_folder(chooser);
    if (!opened || picks != opened) gtk_file_chooser_set_current_folder(chooser, picks.c_str());
    g_free(opened);
    // Once the folder is read: one file by name, or all that the filter
    // shows (only the chosen ones of the folder pass it).
    int wanted = static_cast<int>(c.chosen.size());
    ASSERT_TRUE(pump_until(
        [&] {
          if (c.many)
            gtk_file_chooser_select_all(chooser);
          else
            gtk_file_chooser_select_filename(chooser, (picks / c.chosen[0]).c_str());
          return selected_count(chooser) == wanted;
        },
        std::chrono::seconds(20)))
        << selected_count(chooser) << " selected";
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(pump_until([&] { return shown_chooser() == nullptr; }, std::chrono::seconds(10)));

    if (c.then_click) {
      // The control is the input itself here: its files first, then the button.
      ASSERT_TRUE(w->wait_for(std::string("return document.querySelector('") + c.control +
                              "').files.length === " + std::to_string(c.chosen.size()) + ";"));
      ASSERT_TRUE(w->eval(std::string("document.querySelector('") + c.then_click + "').click(); return true;").ok);
    }
    // One request per chosen file, each naming it.
    std::size_t sent = before + c.chosen.size();
    EXPECT_TRUE(pump_until([&] { return posts_to(w->world(), c.request).size() == sent; }, std::chrono::seconds(20)))
        << posts_to(w->world(), c.request).size() - before << " sent";
    auto bodies = posts_to(w->world(), c.request);
    for (const auto& name : c.chosen)
      EXPECT_TRUE(std::any_of(bodies.begin() + static_cast<long>(std::min(before, bodies.size())), bodies.end(),
                              [&](const std::string& b) { return b.find(name) != std::string::npos; }))
          << name;
  }
  EXPECT_FALSE(w->screenshot("file-inputs-window").empty());
}

}  // namespace
}  // namespace vt::test
