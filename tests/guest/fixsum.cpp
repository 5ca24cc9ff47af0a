// Build tool: fixes the header checksum of an assembled guest image in place.
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: guest_fixsum image lorom|hirom\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "r+b");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> img;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) img.insert(img.end(), buf, buf + n);
  const size_t hdr = std::strcmp(argv[2], "hirom") == 0 ? 0xFFC0 : 0x7FC0;
  if (img.size() < hdr + 0x40) {
    std::fprintf(stderr, "guest_fixsum: image too small\n");
    std::fclose(f);
    return 1;
  }
  img[hdr + 0x1C] = 0xFF; img[hdr + 0x1D] = 0xFF;
  img[hdr + 0x1E] = 0x00; img[hdr + 0x1F] = 0x00;
  unsigned sum = 0;
  for (unsigned char b : img) sum += b;
  sum &= 0xFFFF;
  const unsigned comp = sum ^ 0xFFFF;
  const unsigned char fix[4] = {(unsigned char)comp, (unsigned char)(comp >> 8), (unsigned char)sum,
                                (unsigned char)(sum >> 8)};
  std::fseek(f, (long)(hdr + 0x1C), SEEK_SET);
  std::fwrite(fix, 1, 4, f);
  std::fclose(f);
  return 0;
}
