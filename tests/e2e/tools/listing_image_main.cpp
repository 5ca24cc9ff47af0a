// Writes the stand-in of the collection's image (tests/common/listing_image.h)
// to the path given: the image the end-to-end tests run as the collection's.
#include <cstdio>

#include "tests/common/listing_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: listing_image <out.sfc>\n");
    return 2;
  }
  const std::vector<uint8_t> img = testdir::listing_image();
  std::FILE* f = std::fopen(argv[1], "wb");
  bool ok = f && std::fwrite(img.data(), 1, img.size(), f) == img.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "listing_image: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
