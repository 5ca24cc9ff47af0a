// The bridge's RERIRERIRU_ switches, each read on first use and kept for
// the life of the process: the APU hand-over threshold, the step cap, the
// scheduler's bounces and the call targets never bounced, and the
// reference form.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/player_files.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_bus.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/snes.h"

bool bridge_switch_on(int* cache, const char* name) {
  if (*cache < 0) {
    const char* v = std::getenv(name);
    *cache = (v && *v && v[0] != '0') ? 1 : 0;
  }
  return *cache == 1;
}

static int64_t s_flush_thresh = INT64_MIN;
int64_t bridge_apu_flush_threshold() {
  if (s_flush_thresh == INT64_MIN) {
    s_flush_thresh = 1024;
    if (const char* v = std::getenv("RERIRERIRU_LLE_APU_FLUSH_THRESH")) {
      char* end = nullptr;
      long long t = std::strtoll(v, &end, 0);
      if (end != v) s_flush_thresh = t < 0 ? 0 : t;
    }
  }
  return s_flush_thresh;
}
void interp_bridge_set_apu_flush_threshold_for_test(int64_t t) { s_flush_thresh = t < 0 ? 0 : t; }

bool bridge_interp_noapu() {
  static int v = -1;
  if (v < 0) v = std::getenv("RERIRERIRU_INTERP_NOAPU") ? 1 : 0;
  return v == 1;
}

static uint32_t s_step_cap;
uint32_t bridge_step_cap() {
  if (!s_step_cap) {
    s_step_cap = 2000000;
    if (const char* v = std::getenv("RERIRERIRU_INTERP_STEP_CAP")) {
      long n = std::strtol(v, nullptr, 10);
      if (n > 0) s_step_cap = n < 1000 ? 1000 : (uint32_t)n;
    }
  }
  return s_step_cap;
}
void interp_bridge_set_step_cap_for_test(uint32_t cap) { s_step_cap = cap; }

bool bridge_scheduler_bounces_enabled() {
  if (g_br.scheduler_aot_policy >= 0) return g_br.scheduler_aot_policy == 1;
  static int v = -1;
  if (v < 0) {
    const char* e = std::getenv("RERIRERIRU_LLE_BOUNCE");
    v = (e && e[0] == '0') ? 0 : 1;
  }
  return v == 1;
}

static std::vector<uint32_t> s_interp_file_targets;
static bool s_interp_file_read;

static void read_target_file() {
  s_interp_file_read = true;
  const char* path = std::getenv("RERIRERIRU_LLE_INTERP_TARGET_FILE");
  if (!path) return;
  FILE* f = FopenPlayerFile(path, kSettingsFileMaxBytes, nullptr);
  if (!f) return;
  char line[64];
  bool at_line_start = true;
  while (std::fgets(line, sizeof line, f)) {
    bool whole = std::strchr(line, '\n') != nullptr;
    if (at_line_start) {
      const char* p = line;
      while (*p == ' ' || *p == '\t') p++;
      if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
      char* end = nullptr;
      unsigned long v = std::strtoul(p, &end, 16);
      if (end != p) s_interp_file_targets.push_back((uint32_t)v & 0xFFFFFF);
    }
    at_line_start = whole;
  }
  std::fclose(f);
  std::sort(s_interp_file_targets.begin(), s_interp_file_targets.end());
}

bool rtl_aot_node_denied(uint32_t pc24) {
  if (!s_interp_file_read) read_target_file();
  return std::binary_search(s_interp_file_targets.begin(), s_interp_file_targets.end(), pc24 & 0xFFFFFF);
}

bool bridge_target_excluded(uint32_t target) {
  static int64_t single = -2;
  if (single == -2) {
    single = -1;
    if (const char* v = std::getenv("RERIRERIRU_LLE_INTERP_TARGET")) {
      char* end = nullptr;
      unsigned long t = std::strtoul(v, &end, 16);
      if (end != v) single = (int64_t)(t & 0xFFFFFF);
    }
  }
  uint32_t t7 = target & 0x7FFFFF;
  if (single >= 0 && ((uint32_t)single & 0x7FFFFF) == t7) return true;
  for (int i = 0; i < s_lle_bounce_exclusion_count; i++)
    if ((s_lle_bounce_exclusions[i] & 0x7FFFFF) == t7) return true;
  return rtl_aot_node_denied(target);
}

static int s_reference_mode = -1;  // -1 = switch not read yet

bool interp_bridge_reference_mode() {
  if (s_reference_mode < 0) {
    const char* v = std::getenv("RERIRERIRU_BRIDGE_REFERENCE");
    s_reference_mode = (v && *v && v[0] != '0') ? 1 : 0;
    bridge_bus_keys_follow(s_reference_mode == 1);
    snes_set_apu_catchup_per_cycle(s_reference_mode == 1);
  }
  return s_reference_mode == 1;
}

void interp_bridge_set_reference_mode(bool on) {
  s_reference_mode = on ? 1 : 0;
  bridge_bus_keys_follow(on);
  snes_set_apu_catchup_per_cycle(on);
  bridge_rom_window_publish();
}
