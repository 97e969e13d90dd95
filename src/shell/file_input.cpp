// WebKit hands a file input's request only the MIME types of its `accept`
// list and drops its extensions, so an input that accepts ".mrpack" alone
// would get no filter. The page's scripts keep the accept list of the file
// input last clicked; the chooser reads it from there.
#include "shell/file_input.h"

#include <gtk/gtk.h>

#include <cctype>
#include <memory>

namespace vt::shell {

namespace {

// Read once per chooser, then forgotten, so a later input never sees it.
constexpr const char* kTakeAccept =
    "(() => { const a = window.__vtFileAccept; window.__vtFileAccept = undefined;"
    " return typeof a === 'string' ? a : null; })()";

// Text of nothing but spaces gives an empty string. The casts matter: the cctype functions are
// undefined for negative char values, which UTF-8 bytes can be.
std::string trimmed_lower(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  std::string out;
  for (char c : s.substr(b, e - b)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// GTK 3's patterns tell case apart; the page's extensions do not.
std::string any_case_pattern(const std::string& extension) {
  // The extension arrives in lower case, so only the upper case form has to be added: ".7z" gives
  // "*.7[zZ]". A character without case stays as it is.
  std::string p = "*";
  for (char c : extension) {
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up != c)
      p += std::string("[") + c + up + "]";
    else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
      p += std::string("[") + c + "]";
    else
      p += c;
  }
  return p;
}

// Any response but accept, closing the dialog included, cancels the request, so the page's input
// is not left waiting.
void answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> files;
    for (GSList* l = names; l; l = l->next) files.push_back(static_cast<const gchar*>(l->data));
    // The array ends in null, as WebKit expects, and borrows its strings from `names`, which is
    // therefore freed only after the call.
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, files.data());
    g_slist_free_full(names, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  // Destroying the dialog also drops its signal closure, and with it the reference to `request`,
  // so this comes last.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void open_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, const std::string& accept) {
  bool many = webkit_file_chooser_request_get_select_multiple(request);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // For a view that is in no window, the toplevel is just its topmost widget, which cannot be a
  // parent.
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(many ? "Select Files" : "Select File", parent,
                                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, many);
  // The page's own list comes first because it still has the extensions. WebKit's MIME filter
  // serves when that list yields nothing usable, and without either the chooser shows all files.
  AcceptFilter admits = read_accept(accept);
  if (!admits.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, accept.c_str());
    for (const auto& m : admits.mime_types) gtk_file_filter_add_mime_type(filter, m.c_str());
    for (const auto& p : admits.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
  } else if (GtkFileFilter* types = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, types);
  }
  // Hands over the reference taken in run_file_chooser: the closure's destroy notify releases it
  // once the dialog is gone. The dialog runs without blocking, so `answer` is called from the main
  // loop later.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(answer), request, [](gpointer data, GClosure*) { g_object_unref(data); },
      GConnectFlags(0));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
}

// A failed script, or a result that is not a string, leaves `accept` empty and the chooser opens
// all the same; returning early would leave the request unanswered and its reference held.
void accept_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  auto* view = WEBKIT_WEB_VIEW(source);
  std::string accept;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr)) {
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      accept = text;
      g_free(text);
    }
    g_object_unref(value);
  }
  open_chooser(view, request, accept);
}

gboolean run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  // The script's answer arrives after this handler has returned, so the request needs a reference
  // of its own until then.
  g_object_ref(request);
  webkit_web_view_evaluate_javascript(view, kTakeAccept, -1, nullptr, nullptr, nullptr, accept_read, request);
  // TRUE tells WebKit that the request is handled here, which keeps its default chooser from
  // opening too.
  return TRUE;
}

}  // namespace

AcceptFilter read_accept(std::string_view accept) {
  AcceptFilter out;
  while (!accept.empty()) {
    std::size_t comma = accept.find(',');
    std::string token = trimmed_lower(accept.substr(0, comma));
    // Without a further comma the token was the whole rest, and emptying `accept` ends the loop.
    accept = comma == std::string_view::npos ? std::string_view{} : accept.substr(comma + 1);
    if (token.size() > 1 && token[0] == '.')
      out.patterns.push_back(any_case_pattern(token));
    else if (auto slash = token.find('/'); slash != std::string::npos && slash > 0 && slash + 1 < token.size())
      out.mime_types.push_back(token);
  }
  return out;
}

void handle_file_inputs(WebKitWebView* view) {
  // No user data is needed, as the signal itself passes the view and the request.
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(run_file_chooser), nullptr);
}

}  // namespace vt::shell
