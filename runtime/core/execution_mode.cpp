#include "runtime/core/execution_mode.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

namespace {
struct ModeName {
  const char* name;
  int mode;
};
const ModeName kModeNames[] = {{"off", 0}, {"on", 1}, {"force", 2}, {"verify", 3},
                               {"auto", 4}, {"lle", 0}, {"hle", 1}};
constexpr int kMaxOptimizations = 32;
const char* s_optimizations[kMaxOptimizations];
uint32_t s_optimization_count = 0;
uint32_t s_fallbacks = 0;
int s_mode = 0;
bool s_resolved = false;
}  // namespace

const char* rerireriru_execution_mode_name(int mode) {
  static const char* kNames[5] = {"off", "on", "force", "verify", "auto"};
  return mode >= 0 && mode <= 4 ? kNames[mode] : "off";
}
bool rerireriru_execution_optimized_allowed(int mode) { return mode != 0; }
bool rerireriru_execution_publishes_floor(int mode) { return mode == 0 || mode == 3; }
bool rerireriru_execution_fallback_is_failure(int mode) { return mode == 2; }

void rerireriru_execution_register_optimization(const char* name) {
  if (!name || !*name) return;
  if (s_optimization_count < kMaxOptimizations) s_optimizations[s_optimization_count] = name;
  ++s_optimization_count;
  std::fprintf(stderr, "[execution_mode] registered optimization: %s\n", name);
}

uint32_t rerireriru_execution_optimization_count() { return s_optimization_count; }

uint32_t rerireriru_execution_note_fallback(const char* name) {
  uint32_t n = ++s_fallbacks;
  if (n <= 8 || n % 256 == 0)
    std::fprintf(stderr, "[execution_mode] FALLBACK to floor: %s (total %u)\n", name ? name : "(unnamed)", n);
  return n;
}

uint32_t rerireriru_execution_fallback_count() { return s_fallbacks; }

int rerireriru_execution_mode(int build_default) {
  if (s_resolved) return s_mode;
  int mode = build_default;
  const char* source = "build default";
  if (const char* v = std::getenv("RERIRERIRU_EXECUTION_MODE"); v && *v) {
    bool found = false;
    for (const auto& m : kModeNames)
      if (!strcasecmp(v, m.name)) {
        mode = m.mode;
        found = true;
        break;
      }
    if (found) source = "RERIRERIRU_EXECUTION_MODE";
    else
      std::fprintf(stderr, "[execution_mode] ignoring RERIRERIRU_EXECUTION_MODE='%s' (expected off|on|force|verify|auto)\n",
                   v);
  }
  if (const char* f = std::getenv("RERIRERIRU_FORCE_FLOOR"); f && *f && f[0] != '0') {
    mode = 0;
    source = "RERIRERIRU_FORCE_FLOOR";
  }
  static const char* kOptimized[5] = {"blocked", "allowed", "allowed", "allowed", "allowed"};
  static const char* kPublishes[5] = {"floor", "optimized", "optimized", "floor", "optimized"};
  int m = mode >= 0 && mode <= 4 ? mode : 0;
  std::fprintf(stderr, "[execution_mode] policy=%s (default %s, from %s) \xE2\x80\x94 optimized=%s publishes=%s registered=%u\n",
               rerireriru_execution_mode_name(mode), rerireriru_execution_mode_name(build_default), source,
               kOptimized[m], kPublishes[m], s_optimization_count);
  if (s_optimization_count == 0) {
    std::fprintf(stderr,
                 "[execution_mode] no optimized replacements are registered in this build \xE2\x80\x94 every policy "
                 "runs the faithful floor.\n");
  } else {
    for (uint32_t i = 0; i < s_optimization_count && i < kMaxOptimizations; ++i)
      std::fprintf(stderr, "[execution_mode]   optimization[%u]=%s\n", i, s_optimizations[i]);
  }
  s_mode = mode;
  s_resolved = true;
  return mode;
}

void rerireriru_execution_reset() {
  s_resolved = false;
  s_mode = 0;
  s_optimization_count = 0;
  s_fallbacks = 0;
}
