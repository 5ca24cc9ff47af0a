// Test helper: writes the X screen as a PPM (and a PNG for a person to look
// at): xshot out.ppm [out.png]
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tests/common/x_picture.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 3;
  int w = 0, h = 0;
  std::vector<unsigned char> rgb = testdir::x_drawable_rgb(d, DefaultRootWindow(d), &w, &h);
  XCloseDisplay(d);
  if (rgb.empty()) return 4;
  if (!testdir::x_write_ppm(argv[1], rgb, w, h)) return 5;
  if (argc > 2) stbi_write_png(argv[2], w, h, 3, rgb.data(), w * 3);
  return 0;
}
