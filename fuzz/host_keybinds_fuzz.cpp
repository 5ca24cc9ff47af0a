// keybinds.ini reader on arbitrary text, then the writer and a second read
// of what it wrote.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "host/config/keybinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_scratch_file("keybinds.ini", data, size);
  if (FILE* out = std::fopen("/dev/null", "w")) {
    FILE* saved = stdout;
    stdout = out;  // the "Loaded" lines
    keybinds_init_at(path.c_str());
    keybinds_save();
    keybinds_init_at(path.c_str());
    stdout = saved;
    std::fclose(out);
  }
  return 0;
}
