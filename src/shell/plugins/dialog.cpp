// "dialog|…": message boxes and file choosers over the calling page's
// window, answered when the player closes them.
#include <gtk/gtk.h>

#include "base/args.h"
#include "base/json_read.h"
#include "shell/plugins/register.h"
#include "shell/shell.h"

namespace vt::shell {

namespace {

// Any string but the two tested here, even a misspelt one, gives an information box instead of
// failing the call.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

struct Box {
  std::string message, title;
  GtkMessageType type = GTK_MESSAGE_INFO;
  GtkButtonsType buttons = GTK_BUTTONS_OK;
};

// Stops at the first argument that fails and returns its error, so no dialog is made from a
// half-read request. Only message is required. The buttons stay at their OK default, and box_op
// then sets them.
Result<Box> read_box(const json& args, const std::string& op) {
  Box b;
  VT_TRY_ASSIGN(message, take_arg(args, op, "message", read_string));
  b.message = message;
  VT_TRY_ASSIGN(title, take_optional_arg<std::string>(args, op, "title", read_string));
  b.title = title.value_or("");
  VT_TRY_ASSIGN(kind, take_optional_arg<std::string>(args, op, "kind", read_string));
  b.type = message_type(kind.value_or("info"));
  return b;
}

// Shows a box without holding anyone; `done` gets the response once.
void show_box(GtkWindow* parent, const Box& box, std::function<void(int response)> done) {
  // GTK reads this parameter as a printf format, so the message goes in as an argument of "%s".
  // Passed directly, "50% done" would have its "% d" taken for a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, box.type, box.buttons, "%s",
                                             box.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.empty() ? "Vantorine" : box.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The callback lives on the heap because show_box returns before the player answers. The
  // signal's destroy notifier below owns it and deletes it when the handler goes away with the
  // dialog.
  auto* cb = new std::function<void(int)>(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* f = static_cast<std::function<void(int)>*>(data);
        if (*f) {
          // Moved out and emptied before the call, so another response raised while fn runs finds
          // nothing left to call.
          auto fn = std::move(*f);
          *f = nullptr;
          fn(response);
        }
        // GTK does not close a dialog on a response by itself. Destroying it also drops the signal
        // handler, and with that the heap callback, so f must not be used afterwards.
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      cb, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

// A message box answering nothing (OK only) or whether it was accepted.
Operation box_op(Shell& shell, const char* name, GtkButtonsType buttons) {
  std::string op = std::string("plugin:dialog|") + name;
  bool answers = buttons != GTK_BUTTONS_OK;
  // The shell is held by reference and must outlive the registered operation. The page is used
  // only during the call, to find the parent window, while reply is copied into the callback that
  // runs later.
  return [&shell, op, buttons, answers](const PageContext& page, const json& args, Reply reply) {
    auto box = read_box(args, op);
    if (!box) return reply(box.take_error());
    box->buttons = buttons;
    show_box(shell.gtk_window(page.label), *box, [reply, answers](int response) {
      // Closing the window without a button gives a different response code, so confirm and ask
      // answer false for it, as they do for Cancel or No.
      if (answers)
        reply(json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
      else
        reply(json(nullptr));
    });
  };
}

// The page's { name, extensions } filters, as patterns "*.<extension>".
void add_filters(GtkFileChooser* chooser, const json& filters) {
  for (const auto& entry : filters) {
    // A malformed entry is passed over and the rest still apply; the chooser opens either way.
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry.value("name", "").c_str());
    if (auto ex = entry.find("extensions"); ex != entry.end() && ex->is_array())
      for (const auto& e : *ex)
        if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
    // The chooser takes ownership of the new filter, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// A file chooser set up from the page's options (title, directory,
// multiple, defaultPath, filters).
GtkWidget* new_chooser(GtkWindow* parent, const json& args, bool save) {
  // These defaults also serve when args is not an object: a chooser for opening one file.
  bool directory = false, multiple = false;
  std::string title;
  if (args.is_object()) {
    directory = args.value("directory", false);
    multiple = args.value("multiple", false);
    title = args.value("title", "");
  }
  // Saving wins over directory: with both set, the page gets a save chooser.
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), parent, action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK's save action cannot select several files, so multiple counts only when opening.
  gtk_file_chooser_set_select_multiple(chooser, multiple && !save);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (args.is_object()) {
    if (auto dp = args.value("defaultPath", std::string()); !dp.empty()) {
      if (save && !g_file_test(dp.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_filename(chooser, dp.c_str());
      else
        gtk_file_chooser_set_current_folder(chooser, dp.c_str());
    }
    if (auto f = args.find("filters"); f != args.end() && f->is_array()) add_filters(chooser, *f);
  }
  // Tells chooser_response, which never sees the arguments, to answer with a list. The condition
  // must stay the same as the one for selecting several above.
  if (multiple && !save) g_object_set_data(G_OBJECT(dialog), "vt-many", GINT_TO_POINTER(1));
  return dialog;
}

// The chooser's answer, once: null when cancelled, else the chosen path
// (or the list of them when several may be chosen).
void chooser_response(GtkDialog* dlg, gint response, gpointer data) {
  auto* r = static_cast<Reply*>(data);
  // An empty Reply means an earlier response has already taken it, so this one does nothing.
  if (!*r) return;
  Reply answer = std::move(*r);
  *r = nullptr;
  GtkFileChooser* c = GTK_FILE_CHOOSER(dlg);
  bool want_list = g_object_get_data(G_OBJECT(dlg), "vt-many") != nullptr;
  // Closing the window counts as cancelling, since only the accept button gives this response.
  if (response != GTK_RESPONSE_ACCEPT) {
    answer(json(nullptr));
  } else if (want_list) {
    json out = json::array();
    // The caller owns both the list and its strings. The JSON array copies each name, which is
    // then freed, and the nodes go last.
    GSList* names = gtk_file_chooser_get_filenames(c);
    for (GSList* l = names; l; l = l->next) {
      out.push_back(static_cast<char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(names);
    answer(out);
  } else {
    gchar* file = gtk_file_chooser_get_filename(c);
    // GTK gives null when the choice has no local file name; the page then gets the same answer as
    // for a cancel.
    answer(file ? json(file) : json(nullptr));
    g_free(file);
  }
  // Comes last because the names are read from the dialog, and destroying it also deletes the
  // Reply that r points to.
  gtk_widget_destroy(GTK_WIDGET(dlg));
}

Operation chooser_op(Shell& shell, bool save) {
  return [&shell, save](const PageContext& page, const json& args, Reply reply) {
    GtkWidget* dialog = new_chooser(shell.gtk_window(page.label), args, save);
    // The Reply must survive until the player answers, so it moves to the heap; the notifier below
    // deletes it along with the signal handler.
    auto* cb = new Reply(std::move(reply));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(chooser_response), cb,
        [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); }, GConnectFlags(0));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
  };
}

}  // namespace

void register_dialog_plugin(Shell& shell) {
  auto& d = shell.dispatcher();
  d.add("dialog|message", box_op(shell, "message", GTK_BUTTONS_OK));
  d.add("dialog|confirm", box_op(shell, "confirm", GTK_BUTTONS_OK_CANCEL));
  d.add("dialog|ask", box_op(shell, "ask", GTK_BUTTONS_YES_NO));
  d.add("dialog|open", chooser_op(shell, false));
  d.add("dialog|save", chooser_op(shell, true));
}

}  // namespace vt::shell
