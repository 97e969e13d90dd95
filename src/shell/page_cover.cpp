#include "shell/page_cover.h"

#include <cstdlib>

namespace vt::shell {

namespace {

// The page's own background (its document and every screen).
constexpr GdkRGBA kPageBackground{0x09 / 255.0, 0x09 / 255.0, 0x0b / 255.0, 1.0};
constexpr const char* kCoverKey = "vt-page-cover";
// A page that never answers (gone, or hung) does not keep an old picture up.
constexpr guint kLongestHoldMs = 10000;
// A page that cannot answer yet (between two documents) is asked again after this.
constexpr guint kAskAgainMs = 100;
// A page that answered at the new size and sends no frame after is judged then.
constexpr guint kStillPageMs = 1000;

// Answers once the page has laid out and drawn two frames since it was asked.
constexpr const char* kDrawnScript =
    "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return innerWidth;";

struct Cover {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* area = nullptr;
  GdkPixbuf* picture = nullptr;
  bool held = false;
  // The page answered after the view's last size change: its next draw is the new picture.
  bool redrawn = false;
  // The view drew after the page answered at the new size.
  bool drawn_since_answer = false;
  // A look at the view's picture is queued, or drawing it now.
  bool looking = false;
  // Counts the view's size changes; an answer counts for the latest only.
  unsigned changes = 0;
  guint limit = 0;

  ~Cover() {
    if (limit) g_source_remove(limit);
    if (picture) g_object_unref(picture);
  }
};

Cover* cover_of(GtkWindow* window) { return static_cast<Cover*>(g_object_get_data(G_OBJECT(window), kCoverKey)); }

void release(Cover* c) {
  c->held = c->redrawn = false;
  if (c->limit) g_source_remove(c->limit);
  c->limit = 0;
  gtk_widget_hide(c->area);
  if (c->picture) g_object_unref(c->picture);
  c->picture = nullptr;
}

gboolean draw_cover(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* c = static_cast<Cover*>(data);
  gdk_cairo_set_source_rgba(cr, &kPageBackground);
  cairo_paint(cr);
  if (!c->picture) return TRUE;
  // The old picture over the whole new size: no band, no box.
  cairo_scale(cr, gtk_widget_get_allocated_width(area) / double(gdk_pixbuf_get_width(c->picture)),
              gtk_widget_get_allocated_height(area) / double(gdk_pixbuf_get_height(c->picture)));
  gdk_cairo_set_source_pixbuf(cr, c->picture, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

struct Asked {
  GtkWindow* window;
  unsigned change;
};

void ask_page(Cover* c);
void after(Cover* c, guint ms, void (*then)(Cover*));

void page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  Cover* c = cover_of(asked->window);
  if (c && c->held && asked->change == c->changes) {
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(c->view));
    if (value && jsc_value_is_number(value) && jsc_value_to_int32(value) == width) {
      c->redrawn = true;
      c->drawn_since_answer = false;
      // Judged at the view's next draw; a still page sends none, so one is
      // asked if none came (asked at once, it showed the frame before the new one).
      after(c, kStillPageMs, [](Cover* c) {
        if (c->redrawn && !c->drawn_since_answer) gtk_widget_queue_draw(GTK_WIDGET(c->view));
      });
    } else if (value) {
      ask_page(c);  // laid out at an older size still
    } else {
      // No answer: a page loading in, whose drawing must still lift the cover.
      after(c, kAskAgainMs, ask_page);
    }
  }
  if (value) g_object_unref(value);
  g_object_unref(asked->window);
  delete asked;
}

void ask_page(Cover* c) {
  auto* asked = new Asked{GTK_WINDOW(g_object_ref(c->window)), c->changes};
  webkit_web_view_call_async_javascript_function(c->view, kDrawnScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 page_answered, asked);
}

// `then` a moment later, if the cover is still held for the same change;
// the view is held, as it may be gone from its window by then.
void after(Cover* c, guint ms, void (*then)(Cover*)) {
  struct Later {
    GtkWindow* window;
    GtkWidget* view;
    unsigned change;
    void (*then)(Cover*);
  };
  auto* later = new Later{GTK_WINDOW(g_object_ref(c->window)), GTK_WIDGET(g_object_ref(c->view)), c->changes, then};
  g_timeout_add(
      ms,
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        Cover* c = cover_of(later->window);
        if (c && c->held && later->change == c->changes && gtk_widget_get_realized(later->view)) later->then(c);
        g_object_unref(later->view);
        g_object_unref(later->window);
        delete later;
        return G_SOURCE_REMOVE;
      },
      later);
}

void view_resized(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* c = static_cast<Cover*>(data);
  if (!c->held) return;
  ++c->changes;
  c->redrawn = false;
  ask_page(c);
}

bool page_colour(const unsigned char* bgra) {
  auto near = [](unsigned char v, double want) { return std::abs(v - want * 255) <= 4; };
  return near(bgra[2], kPageBackground.red) && near(bgra[1], kPageBackground.green) &&
         near(bgra[0], kPageBackground.blue);
}

// The view's own picture as the page last drew it, whatever covers it on
// screen; null when the view is too small to judge.
cairo_surface_t* view_picture(Cover* c) {
  GtkWidget* view = GTK_WIDGET(c->view);
  const int width = gtk_widget_get_allocated_width(view), height = gtk_widget_get_allocated_height(view);
  if (width < 20 || height < 20) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(view, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

// Whether `picture` reaches its top, bottom and right edges: the web view
// shows only its background, an older smaller picture, or the new one pushed
// down under a dark band, for a while after the page has drawn at the new
// size.
bool filled(cairo_surface_t* picture) {
  const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  auto drawn_in = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; y += 3)
      for (int x = x0; x < x1; x += 3)
        if (!page_colour(data + y * stride + x * 4)) return true;
    return false;
  };
  return drawn_in(0, 0, width, height / 10) && drawn_in(0, height - height / 10, width, height) &&
         drawn_in(width - width / 10, 0, width, height);
}

// Whether what the view has just drawn for the screen (read from this draw's
// own surface, under the cover) fills it. The view's picture drawn apart,
// off screen, was the page's new one while the screen still got the old,
// smaller one in a corner, or one pushed down under a dark band, for another
// quarter of a second.
bool drawn_filled(GtkWidget* view, cairo_t* cr) {
  const int width = gtk_widget_get_allocated_width(view), height = gtk_widget_get_allocated_height(view);
  if (width < 20 || height < 20) return false;
  // Only a draw of the whole view tells.
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  if (cx0 > 0 || cy0 > 0 || cx1 < width || cy1 < height) return false;
  double x0 = 0, y0 = 0, x1 = width, y1 = height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_surface_t* target = cairo_get_target(cr);
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(target, &dx, &dy);
  const cairo_rectangle_int_t area{static_cast<int>(x0 - dx), static_cast<int>(y0 - dy), static_cast<int>(x1 - x0),
                                   static_cast<int>(y1 - y0)};
  cairo_surface_flush(target);
  cairo_surface_t* image = cairo_surface_map_to_image(target, &area);
  const cairo_format_t format = cairo_image_surface_get_format(image);
  const bool full = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
                    (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) &&
                    cairo_image_surface_get_width(image) >= 20 && cairo_image_surface_get_height(image) >= 20 &&
                    filled(image);
  cairo_surface_unmap_image(target, image);
  return full;
}

// Drawn under the cover: once the page has answered at the new size and the
// view's drawing for the screen fills it, the cover goes.
gboolean view_drawn(GtkWidget* view, cairo_t* cr, gpointer data) {
  auto* c = static_cast<Cover*>(data);
  if (c->redrawn) c->drawn_since_answer = true;
  if (!c->held || !c->redrawn || c->looking || !drawn_filled(view, cr)) return FALSE;
  c->looking = true;
  // Not while the window draws.
  g_idle_add(
      [](gpointer window) -> gboolean {
        if (Cover* c = cover_of(GTK_WINDOW(window))) {
          if (c->held && c->redrawn) release(c);
          c->looking = false;
        }
        g_object_unref(window);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(c->window));
  return FALSE;
}

void hold(Cover* c);

// A change of size from outside the page (the window manager's maximise and
// back, an edge dragged): held as the page's own are, before the view is
// laid out at the new size, so its first frame there is the cover's. The
// view drew its old picture pushed down under a dark band, or in a corner.
gboolean window_configured(GtkWidget* window, GdkEventConfigure* e, gpointer data) {
  auto* c = static_cast<Cover*>(data);
  GtkWidget* view = GTK_WIDGET(c->view);
  // Not before the view first had a size: nothing of the page to hold yet.
  const bool sized = gtk_widget_get_allocated_width(view) >= 20 && gtk_widget_get_allocated_height(view) >= 20;
  if (sized &&
      (e->width != gtk_widget_get_allocated_width(window) || e->height != gtk_widget_get_allocated_height(window)))
    hold(c);
  return FALSE;
}

void hold(Cover* c) {
  // The page's last picture from the view itself: the screen may still show
  // the cover's older one (held, or released but not yet drawn over), which
  // at the page's start is its bare background.
  if (cairo_surface_t* picture = view_picture(c)) {
    // A held picture gives way only to one the page has drawn since.
    if (!c->held || filled(picture)) {
      if (c->picture) g_object_unref(c->picture);
      c->picture = gdk_pixbuf_get_from_surface(picture, 0, 0, cairo_image_surface_get_width(picture),
                                               cairo_image_surface_get_height(picture));
      gtk_widget_queue_draw(c->area);
    }
    cairo_surface_destroy(picture);
  }
  // Each change is covered for as long as the longest hold.
  if (c->limit) g_source_remove(c->limit);
  c->limit = g_timeout_add(
      kLongestHoldMs,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Cover*>(data);
        c->limit = 0;
        release(c);
        return G_SOURCE_REMOVE;
      },
      c);
  if (!c->held) {
    c->held = true;
    gtk_widget_show(c->area);
  }
}

}  // namespace

GtkWidget* wrap_in_page_cover(GtkWindow* window, WebKitWebView* view) {
  webkit_web_view_set_background_color(view, &kPageBackground);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #09090b; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  auto* c = new Cover;
  c->window = window;
  c->view = view;
  c->area = gtk_drawing_area_new();
  gtk_widget_set_no_show_all(c->area, TRUE);
  g_object_set_data_full(G_OBJECT(window), kCoverKey, c, [](gpointer p) { delete static_cast<Cover*>(p); });
  g_signal_connect(c->area, "draw", G_CALLBACK(draw_cover), c);
  g_signal_connect(view, "size-allocate", G_CALLBACK(view_resized), c);
  g_signal_connect_after(view, "draw", G_CALLBACK(view_drawn), c);
  g_signal_connect(window, "configure-event", G_CALLBACK(window_configured), c);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), c->area);
  // The player's clicks reach the page under it.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), c->area, TRUE);
  return overlay;
}

void hold_page_picture(GtkWindow* window) {
  if (Cover* c = cover_of(window)) hold(c);
}

}  // namespace vt::shell
