// The manifest reader on arbitrary text: it refuses or accepts, never
// crashes, and an accepted package obeys the reader's own rules.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/mods_fuzz_util.h"
#include "mods/mod_runtime.h"

using namespace RERIReriru;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text = mods_fuzz_text(data, size);
  std::filesystem::path file = mods_fuzz_scratch() / "manifest.toml";
  mods_fuzz_write(file, text);
  Package pkg;
  std::string error;
  if (!read_manifest(file, pkg, &error)) {
    if (error.empty()) std::abort();  // every refusal names its reason
    return 0;
  }
  if (!valid_id(pkg.id) || pkg.targets.empty() || pkg.features.empty()) std::abort();
  for (const Variant& v : pkg.variants)
    if (!valid_id(v.save_namespace) || v.boot_pokes.size() > 8 || v.selector_wram_address > 0x1FFFF) std::abort();
  for (const Option& o : pkg.options)
    if (!validate_option_value(o, o.default_value, nullptr)) std::abort();
  return 0;
}
