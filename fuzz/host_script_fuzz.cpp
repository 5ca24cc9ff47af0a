// Input-script parser on arbitrary text, then a few frames of ticks over the
// entries that touch nothing but the script's own state and work RAM.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "host/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_scratch_file("script.txt", data, size);
  LoadInputScript(path.c_str());
  // States, resets and dumps need a machine; the rest is ticked.
  bool tickable = true;
  for (const ScriptEntry& e : g_script_entries)
    if ((e.kind & kScriptLoadState) || e.kind == kScriptReset || e.kind == kScriptDump) tickable = false;
  for (int i = 0; tickable && i < 64; ++i) TickScript();
  ResetInputScript();
  return 0;
}
