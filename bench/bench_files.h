// Whole-file reads for the benchmarks' guest images, and where those
// images and the source tree's fixtures are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The guest program the build assembled as name (build/guest/<name>.sfc).
// The build folder is named in bench_files.cpp alone, so that every other
// unit compiles the same in any build folder and the compiler cache serves
// them to a new one.
std::string bench_guest_image(const char* name);
// A file of the source tree by its path from the root.
std::string bench_source_file(const char* relative);

// The file's bytes; empty when it cannot be opened.
inline std::vector<uint8_t> bench_read_file(const char* path) {
  std::vector<uint8_t> data;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return data;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}
