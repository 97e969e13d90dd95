#pragma once
// Reading back what a screenshot of the main window shows in one of the
// page's boxes (the window's pixels are the page's CSS pixels at scale 1).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "screens/player_input.h"

namespace vt::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Within `tolerance` on each channel.
inline bool near(Rgb p, Rgb want, int tolerance) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}

// Pixels of `box` (clipped to the picture) in the screenshot `png` that match.
inline int count_pixels(const std::filesystem::path& png, const PageBox& box, const std::function<bool(Rgb)>& match) {
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!shot) return -1;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  int x0 = std::max(0, static_cast<int>(box.left)), y0 = std::max(0, static_cast<int>(box.top));
  int x1 = std::min(gdk_pixbuf_get_width(shot), static_cast<int>(box.left + box.width));
  int y1 = std::min(gdk_pixbuf_get_height(shot), static_cast<int>(box.top + box.height));
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (match(Rgb{p[0], p[1], p[2]})) ++n;
    }
  g_object_unref(shot);
  return n;
}

}  // namespace vt::test
