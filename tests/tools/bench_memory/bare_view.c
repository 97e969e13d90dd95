/* The memory benchmark's helper (tests/tools/bench_memory.py): the least
 * GTK 3 + WebKitGTK 4.1 program showing one picture, plus the two chores the
 * benchmark needs from a web view of its own.
 *
 *   bare_view show PICTURE W H   a window of W x H showing PICTURE, until killed
 *   bare_view seed KEY VALUE     puts KEY=VALUE in the launcher page's local
 *                                storage (same origin, same data folder), checks
 *                                in a second page load that it is there; exit 0
 *   bare_view shot PNG W H       saves the whole screen as PNG; exit 3 when
 *                                its top-left W x H (the window) is one colour,
 *                                that is, nothing is drawn there yet
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* The launcher page's origin: its storage is kept per origin. */
#define SCHEME "vantorine"
#define ORIGIN SCHEME "://localhost"

static const char* seed_key;
static const char* seed_value;
static int seed_status = 1;

static void serve(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  /* Writes the pair, then reads it back after a reload of its own: the title
   * tells the result. */
  gchar* js_key = g_strescape(seed_key, NULL);
  gchar* js_value = g_strescape(seed_value, NULL);
  gchar* page = g_strdup_printf(
      "<!doctype html><script>"
      "const k = \"%s\", v = \"%s\";"
      "if (location.search === '?check') document.title = localStorage.getItem(k) === v ? 'ok' : 'missing';"
      "else { localStorage.setItem(k, v); document.title = 'written'; }"
      "</script>",
      js_key, js_value);
  g_free(js_key);
  g_free(js_value);
  GInputStream* stream = g_memory_input_stream_new_from_data(page, (gssize)strlen(page), g_free);
  webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
  g_object_unref(stream);
}

static gboolean give_up(gpointer data) {
  (void)data;
  fprintf(stderr, "bare_view: the page's storage did not answer\n");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static gboolean check_later(gpointer view) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ORIGIN "/?check");
  return G_SOURCE_REMOVE;
}

static void title_changed(WebKitWebView* view, GParamSpec* spec, gpointer data) {
  (void)spec;
  (void)data;
  const char* title = webkit_web_view_get_title(view);
  if (!title) return;
  if (strcmp(title, "written") == 0) {
    /* The storage writes its database in the background: give it time. */
    g_timeout_add(1500, check_later, view);
  } else if (strcmp(title, "ok") == 0) {
    seed_status = 0;
    gtk_main_quit();
  } else if (strcmp(title, "missing") == 0) {
    gtk_main_quit();
  }
}

static int seed(void) {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, SCHEME, serve, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "notify::title", G_CALLBACK(title_changed), NULL);
  g_timeout_add_seconds(60, give_up, NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ORIGIN "/");
  gtk_main();
  /* A clean close lets the storage process finish its writes. */
  gtk_widget_destroy(window);
  return seed_status;
}

static int show(const char* picture, int width, int height) {
  gchar* uri = g_filename_to_uri(picture, NULL, NULL);
  if (!uri) {
    fprintf(stderr, "bare_view: %s is not a file path\n", picture);
    return 1;
  }
  gchar* html = g_strdup_printf(
      "<!doctype html><body style=\"margin:0;overflow:hidden\">"
      "<img src=\"%s\" style=\"display:block;width:100vw;height:100vh;object-fit:cover\"></body>",
      uri);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "file:///");
  g_free(html);
  g_free(uri);
  gtk_main();
  return 0;
}

/* One colour all over the area: the web view has not drawn yet. */
static gboolean uniform(GdkPixbuf* shot, int width, int height) {
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  if (width > gdk_pixbuf_get_width(shot)) width = gdk_pixbuf_get_width(shot);
  if (height > gdk_pixbuf_get_height(shot)) height = gdk_pixbuf_get_height(shot);
  for (int row = 0; row < height; row += 3)
    for (int col = 0; col < width; col += 3) {
      const guchar* p = pixels + row * stride + col * channels;
      if (p[0] != pixels[0] || p[1] != pixels[1] || p[2] != pixels[2]) return FALSE;
    }
  return TRUE;
}

static int shot(const char* png, int width, int height) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!pixels) return 1;
  GError* error = NULL;
  gboolean saved = gdk_pixbuf_save(pixels, png, "png", &error, NULL);
  if (!saved) fprintf(stderr, "bare_view: %s\n", error->message);
  g_clear_error(&error);
  gboolean blank = uniform(pixels, width, height);
  g_object_unref(pixels);
  return !saved ? 1 : blank ? 3 : 0;
}

int main(int argc, char** argv) {
  /* The launcher's name, so the web view's data folder is the launcher's. */
  g_set_prgname("vantorine");
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "bare_view: cannot open the display\n");
    return 1;
  }
  if (argc == 5 && strcmp(argv[1], "show") == 0) return show(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (argc == 4 && strcmp(argv[1], "seed") == 0) {
    seed_key = argv[2];
    seed_value = argv[3];
    return seed();
  }
  if (argc == 5 && strcmp(argv[1], "shot") == 0) return shot(argv[2], atoi(argv[3]), atoi(argv[4]));
  fprintf(stderr, "usage: bare_view show PICTURE W H | seed KEY VALUE | shot PNG W H\n");
  return 2;
}
