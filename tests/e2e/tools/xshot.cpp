// Test helper: writes the X screen as a PPM (and a PNG for a person to look
// at): xshot out.ppm [out.png]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 3;
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XImage* img = XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return 4;
  std::vector<unsigned char> rgb((size_t)a.width * a.height * 3);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned char* o = &rgb[((size_t)y * a.width + x) * 3];
      o[0] = (unsigned char)((p & img->red_mask) >> 16);
      o[1] = (unsigned char)((p & img->green_mask) >> 8);
      o[2] = (unsigned char)(p & img->blue_mask);
    }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 5;
  std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
  if (argc > 2) stbi_write_png(argv[2], a.width, a.height, 3, rgb.data(), a.width * 3);
  XDestroyImage(img);
  XCloseDisplay(d);
  return 0;
}
