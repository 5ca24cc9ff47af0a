// The clocks held still under callgrind (bench/bench_callgrind.h), before
// any benchmark runs.
#include "bench/bench_callgrind.h"

#include "runtime/core/common_cpu_infra.h"
#include "snes/audio/audio_trace.h"

namespace {

uint64_t still_ms() { return 0; }

[[maybe_unused]] const bool s_clocks_held = [] {
  if (!std::getenv("KAVOSET_BENCH_CALLGRIND")) return false;
  watchdog_set_clock(still_ms);
  audio_trace_set_clock(still_ms);
  return true;
}();

}  // namespace
