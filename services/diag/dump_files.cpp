#include "services/diag/dump_files.h"

#include <cerrno>
#include <cstring>

#include "base/le_bytes.h"
#include "base/player_files.h"

void dump_bmp_header(uint8_t out[54], int width, int32_t height_field, int bpp, uint32_t image_bytes) {
  for (int i = 0; i < 54; i++) out[i] = 0;
  out[0] = 'B';
  out[1] = 'M';
  le_put32(out + 2, 54 + image_bytes);
  le_put32(out + 10, 54);
  le_put32(out + 14, 40);
  le_put32(out + 18, (uint32_t)width);
  le_put32(out + 22, (uint32_t)height_field);
  out[26] = 1;
  out[28] = (uint8_t)bpp;
  le_put32(out + 34, image_bytes);
}

DumpWriteResult dump_write_file(const char* path, const void* data, size_t length, std::string* why) {
  std::FILE* f = CreatePlayerFile(path, why);
  if (!f) return kDumpCannotOpen;
  bool ok = length == 0 || std::fwrite(data, 1, length, f) == length;
  const int write_error = ok ? 0 : errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok && why) *why = std::strerror(write_error ? write_error : errno);
  return ok ? kDumpWritten : kDumpShortWrite;
}
