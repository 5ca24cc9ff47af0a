// A toolchain archive of any bytes: refused or installed, and whatever
// happens nothing lands outside the cache folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "host/rebuild/rerireriru_codegen_host_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string zip = fuzz_scratch_file("pack.zip", data, size);
  std::string cache = std::string(fuzz_scratch_dir()) + "/cache";
  std::string why;
  host_install_archive(zip, "", cache, "offline", &why);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fuzz_scratch_dir(), ec)) {
    std::string name = e.path().filename().string();
    if (name != "pack.zip" && name != "cache") std::abort();  // something escaped
  }
  std::filesystem::remove_all(cache, ec);
  return 0;
}
