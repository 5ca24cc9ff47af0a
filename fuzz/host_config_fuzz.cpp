// config.ini reader and writer on arbitrary text: read, rewrite in place,
// read the result again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "host/config/qvr_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Odd first bytes splice the input into the built-in file, so the mutations
  // start from a file with every section and binding in it.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size && (data[0] & 1)) {
    std::string base = ConfigDefaultIniText(data[0] & 2);
    text = base.insert((size_t)data[0] * 13 % base.size(), text);
  }
  std::string path = fuzz_scratch_file("config.ini", text.data(), text.size());
  g_config = HostConfig{};
  ParseConfigFile(path.c_str());
  WriteConfigFile(path.c_str());
  HostConfig first = g_config;
  ParseConfigFile(path.c_str());
  // The rewritten rows read back to what was written.
  if (first.volume != g_config.volume || first.vsync != g_config.vsync || first.audio_freq != g_config.audio_freq)
    std::abort();
  return 0;
}
