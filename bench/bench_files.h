// Whole-file reads for the benchmarks' guest images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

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
