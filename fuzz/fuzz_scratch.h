// For fuzz targets whose code under test reads a file: the input is written
// to a file in a scratch folder of the process's own (removed at exit), and
// the readers' messages go to /dev/null while descriptor 2 stays for the
// sanitizers' reports.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const char* fuzz_scratch_dir() {
  static char dir[64];
  if (!dir[0]) {
    std::snprintf(dir, sizeof dir, "/tmp/kavoset_fuzz_XXXXXX");
    if (!mkdtemp(dir)) std::abort();
    if (FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
    std::atexit([] {
      std::string cmd = std::string("rm -rf '") + dir + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    });
  }
  return dir;
}

// Writes bytes to <scratch>/<name> and returns the path.
inline std::string fuzz_scratch_file(const char* name, const void* data, size_t size) {
  std::string path = std::string(fuzz_scratch_dir()) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}
