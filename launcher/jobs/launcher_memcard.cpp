#include "launcher/jobs/launcher_memcard.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "launcher/model/launcher_ini_writer.h"

namespace {

constexpr int kCardBytes = 131072;
constexpr int kFrame = 128;

void seal_frame(uint8_t* f) {
  uint8_t x = 0;
  for (int i = 0; i < kFrame - 1; ++i) x ^= f[i];
  f[kFrame - 1] = x;
}

}  // namespace

int zazoviru_memcard_format_file(const char* path, bool replace_existing) {
  if (!path || !path[0]) return -1;
  struct stat st;
  if (!replace_existing && stat(path, &st) == 0 && st.st_size > 0) return -1;
  std::vector<uint8_t> img(kCardBytes, 0xFF);
  uint8_t* b = img.data();
  for (int i = 0; i < 64 * kFrame; ++i) b[i] = 0;
  b[0] = 'M';
  b[1] = 'C';
  seal_frame(b);
  for (int n = 1; n <= 15; ++n) {
    uint8_t* f = b + n * kFrame;
    f[0] = 0xA0;
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  for (int n = 16; n <= 35; ++n) {
    uint8_t* f = b + n * kFrame;
    f[0] = f[1] = f[2] = f[3] = 0xFF;
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  for (int i = 0; i < kFrame; ++i) b[63 * kFrame + i] = b[i];
  return launcher_file_replace(path, img.data(), img.size()) ? 0 : -1;
}
