// A small stand-in for libFuzzer's driver: feeds the target the files named
// on the command line (and the files of folders named there), then -runs=N inputs made by a seeded generator that
// mutates earlier inputs (byte flips, splices, truncation, growth).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static uint64_t next(uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

int main(int argc, char** argv) {
  long runs = 1000;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  size_t max_len = 1 << 16;
  std::vector<std::vector<uint8_t>> pool;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) runs = std::atol(argv[i] + 6);
    else if (std::strncmp(argv[i], "-seed=", 6) == 0) seed = std::strtoull(argv[i] + 6, nullptr, 0) | 1;
    else if (std::strncmp(argv[i], "-max_len=", 9) == 0) max_len = std::strtoull(argv[i] + 9, nullptr, 0);
    else if (argv[i][0] != '-') {
      std::vector<std::string> files;
      std::error_code ec;
      if (std::filesystem::is_directory(argv[i], ec)) {
        for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
          if (e.is_regular_file()) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
      } else {
        files.push_back(argv[i]);
      }
      for (const std::string& name : files) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) continue;
        std::vector<uint8_t> buf;
        int c;
        while ((c = std::fgetc(f)) != EOF) buf.push_back((uint8_t)c);
        std::fclose(f);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
        pool.push_back(std::move(buf));
      }
    }
  }
  if (pool.empty()) pool.push_back({});
  for (long r = 0; r < runs; ++r) {
    std::vector<uint8_t> in = pool[next(seed) % pool.size()];
    int edits = 1 + (int)(next(seed) % 8);
    for (int e = 0; e < edits; ++e) {
      switch (next(seed) % 5) {
        case 0:
          if (!in.empty()) in[next(seed) % in.size()] ^= (uint8_t)(1u << (next(seed) % 8));
          break;
        case 1:
          if (!in.empty()) in[next(seed) % in.size()] = (uint8_t)next(seed);
          break;
        case 2:
          if (!in.empty()) in.resize(next(seed) % in.size());
          break;
        case 3: {
          size_t n = 1 + next(seed) % 64;
          for (size_t k = 0; k < n && in.size() < max_len; ++k) in.push_back((uint8_t)next(seed));
          break;
        }
        default: {
          const auto& other = pool[next(seed) % pool.size()];
          if (!other.empty() && !in.empty()) {
            size_t at = next(seed) % in.size(), from = next(seed) % other.size();
            size_t n = std::min(other.size() - from, in.size() - at);
            std::memcpy(&in[at], &other[from], n);
          }
        }
      }
    }
    LLVMFuzzerTestOneInput(in.data(), in.size());
    if (pool.size() < 256 && next(seed) % 8 == 0) pool.push_back(in);
  }
  std::printf("fuzz driver: %ld runs done\n", runs);
  return 0;
}
