// The rebuild host's strict JSON reader on any bytes: it answers, never
// crashes, and a value it accepts reads the same the second time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/rebuild/rerireriru_codegen_host_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  JsonValue v;
  std::string why;
  bool ok = json_parse(text, &v, &why);
  if (ok != json_parse(text, nullptr, nullptr)) std::abort();
  if (!ok && why.empty()) std::abort();
  char out[64];
  json_get_string(text.c_str(), "version", out, sizeof out);
  return 0;
}
