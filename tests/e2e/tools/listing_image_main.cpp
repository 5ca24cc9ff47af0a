// Writes the stand-in of the collection's image (tests/common/listing_image.h)
// to the first path given: the image the end-to-end tests run as the
// collection's. A second path gets a near copy of it: one byte of a
// translated routine changed, so that the image check finds all but a few
// routines (a revision or a hack of the collection, as the check sees it).
#include <cstdio>

#include "tests/common/listing_image.h"

static bool write_image(const char* path, const std::vector<uint8_t>& img) {
  std::FILE* f = std::fopen(path, "wb");
  bool ok = f && std::fwrite(img.data(), 1, img.size(), f) == img.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "listing_image: cannot write %s\n", path);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: listing_image <out.sfc> [near-copy.sfc]\n");
    return 2;
  }
  std::vector<uint8_t> img = testdir::listing_image();
  if (!write_image(argv[1], img)) return 1;
  if (argc == 3) {
    const KitgenChunk& ch = kKitgenWindows[0]->chunks[0];
    img[testdir::listing_image_lorom(ch.addr24 + ch.size / 2)] ^= 0xFF;
    if (!write_image(argv[2], img)) return 1;
  }
  return 0;
}
