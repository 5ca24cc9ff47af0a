// What an X drawable shows, read back for the screen-picture test tools.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

namespace testdir {

// The drawable's pixels as packed rows of 8-bit RGB; empty when unreadable.
inline std::vector<unsigned char> x_drawable_rgb(Display* d, Drawable w, int* width, int* height) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned uw = 0, uh = 0, border = 0, depth = 0;
  std::vector<unsigned char> rgb;
  if (!XGetGeometry(d, w, &root, &x, &y, &uw, &uh, &border, &depth)) return rgb;
  XImage* img = XGetImage(d, w, 0, 0, uw, uh, AllPlanes, ZPixmap);
  if (!img) return rgb;
  *width = (int)uw;
  *height = (int)uh;
  rgb.resize((size_t)uw * uh * 3);
  for (unsigned r = 0; r < uh; ++r)
    for (unsigned c = 0; c < uw; ++c) {
      unsigned long p = XGetPixel(img, (int)c, (int)r);
      unsigned char* o = &rgb[((size_t)r * uw + c) * 3];
      o[0] = (unsigned char)((p & img->red_mask) >> 16);
      o[1] = (unsigned char)((p & img->green_mask) >> 8);
      o[2] = (unsigned char)(p & img->blue_mask);
    }
  XDestroyImage(img);
  return rgb;
}

// A "P6" picture of such pixels; false when it cannot be written.
inline bool x_write_ppm(const char* path, const std::vector<unsigned char>& rgb, int width, int height) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace testdir
