// config.ini reader and writer on arbitrary text: read, rewrite in place,
// read the result again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/qvr_config.h"

static std::string s_dir, s_path;

static void cleanup() {
  std::remove(s_path.c_str());
  rmdir(s_dir.c_str());
}

static void setup() {
  char tmpl[] = "/tmp/kavoset_fuzz_config_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) std::abort();
  s_dir = dir;
  s_path = s_dir + "/config.ini";
  std::atexit(cleanup);
  // The reader reports every odd line; send its stream elsewhere while
  // descriptor 2 stays for the sanitizers' reports.
  if (FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_path.empty()) setup();
  // Odd first bytes splice the input into the built-in file, so the mutations
  // start from a file with every section and binding in it.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size && (data[0] & 1)) {
    std::string base = ConfigDefaultIniText(data[0] & 2);
    text = base.insert((size_t)data[0] * 13 % base.size(), text);
  }
  FILE* f = std::fopen(s_path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  g_config = HostConfig{};
  ParseConfigFile(s_path.c_str());
  WriteConfigFile(s_path.c_str());
  HostConfig first = g_config;
  ParseConfigFile(s_path.c_str());
  // The rewritten rows read back to what was written.
  if (first.volume != g_config.volume || first.vsync != g_config.vsync || first.audio_freq != g_config.audio_freq)
    std::abort();
  return 0;
}
