#include "base/rom_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/player_files.h"
#include "base/shown_text.h"

bool rom_image_load(const char* path, RomImage* image) {
  if (!image) return false;
  *image = RomImage{};
  struct stat st;
  // The path may come from a damaged rom.cfg: quoted in a printable form.
  const std::string shown = text_shown(path ? path : "(null)");
  if (path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size > kRomImageMaxBytes) {
    std::fprintf(stderr, "[Launcher] '%s' is %lld bytes; a cartridge image is at most 16 MiB\n", shown.c_str(),
                 (long long)st.st_size);
    return false;
  }
  std::string why;
  size_t len = 0;
  char* block = ReadPlayerFile(path, kRomImageMaxBytes, &len, &why);
  if (!block) {
    if (!path || (access(path, F_OK) != 0 && errno == ENOENT))
      std::fprintf(stderr, "[Launcher] Cannot open '%s'\n", shown.c_str());
    else
      std::fprintf(stderr, "[Launcher] Cannot open '%s': %s\n", shown.c_str(), why.c_str());
    return false;
  }
  if (len == 0) {
    std::free(block);
    return false;
  }
  image->alloc = reinterpret_cast<uint8_t*>(block);
  size_t header = (size_t)rom_copier_header_bytes((uint64_t)len);
  image->data = image->alloc + header;
  image->size = len - header;
  return true;
}
