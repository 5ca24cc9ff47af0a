// Process-wide interpreter statistics: totals and per-page counters (always
// on), PC sampling and the timed opcode histogram (switches), and the host
// nanosecond clock they read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "interp/interp816.h"
#include "interp/interp816_internal.h"

uint64_t s_interp816_insns = 0;
uint64_t s_interp816_cycles = 0;
I816PageCount g_interp_pages[65536];
I816PageRun g_i816_page_run = {0, 0, 0};
uint8_t s_phase_ms = kI816SwitchUnread;
uint8_t s_oh_on = kI816SwitchUnread;
uint8_t g_i816_gate = 1;

static uint32_t s_pc_sample_skip = 0;
static uint32_t s_pc_buckets[4096];
static uint32_t s_pc24[4096];
static uint32_t s_pc_bucket_total = 0;

static uint32_t s_oh_sample = 0;
static uint32_t s_oh_count[256];
static uint32_t s_oh_tot[256];

static double s_scale = -1.0;
static uint64_t (*s_clock_override)() = nullptr;

// The performance counter here is CLOCK_MONOTONIC: its ticks are already
// nanoseconds, so the frequency is 10^9 when the clock exists at all.
static bool counter_frequency(double* freq) {
  timespec res;
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return false;
  *freq = 1e9;
  return true;
}

uint64_t rerireriru_host_now_ns() {
  if (s_clock_override) return s_clock_override();
  if (s_scale < 0) {
    double f = 0;
    s_scale = (counter_frequency(&f) && f > 0) ? 1e9 / f : 0.0;
  }
  if (s_scale == 0) return 0;
  timespec t;
  if (clock_gettime(CLOCK_MONOTONIC, &t) != 0) return 0;
  const uint64_t ticks = (uint64_t)t.tv_sec * 1000000000ull + (uint64_t)t.tv_nsec;
  if (s_scale == 1.0) return ticks;  // exact: the ticks are nanoseconds
  return (uint64_t)((double)ticks * s_scale);
}

void interp816_stats_set_clock(uint64_t (*now_ns)()) { s_clock_override = now_ns; }

static void read_phase_switch() {
  if (s_phase_ms == kI816SwitchUnread)
    s_phase_ms = std::getenv("RERIRERIRU_PHASE_MS") ? kI816SwitchOn : kI816SwitchOff;
}
static void read_histogram_switch() {
  if (s_oh_on == kI816SwitchUnread) {
    const char* v = std::getenv("RERIRERIRU_INTERP_OPCODE_HIST");
    s_oh_on = (v && v[0] && v[0] != '0') ? kI816SwitchOn : kI816SwitchOff;
  }
}

void i816_stats_read_switches() {
  read_phase_switch();
  read_histogram_switch();
}

void i816_stats_switch_page(uint32_t page) {
  I816PageRun& run = g_i816_page_run;
  I816PageCount& at = g_interp_pages[run.page];
  at.insns += run.insns;
  at.cycles += run.cycles;
  s_interp816_insns += run.insns;
  s_interp816_cycles += run.cycles;
  run = {0, page, 0};
}

void i816_stats_step_start(const Interp816* c) {
  read_phase_switch();
  if (s_phase_ms != kI816SwitchOn) return;
  if (++s_pc_sample_skip < 8) return;
  s_pc_sample_skip = 0;
  const uint32_t pc24 = (uint32_t)c->pb << 16 | c->pc;
  const uint32_t bucket = (uint32_t)(pc24 * 0x9E3779B1u) >> 20;
  s_pc_bucket_total++;
  s_pc_buckets[bucket]++;
  s_pc24[bucket] = pc24;
}

void i816_stats_exec_timed(Interp816* c, uint8_t opcode) {
  read_histogram_switch();
  if (s_oh_on != kI816SwitchOn) {
    interp816_doOpcode(c, opcode);
    return;
  }
  if (s_oh_sample++ % 64 != 0) {
    interp816_doOpcode(c, opcode);
    return;
  }
  const uint64_t t0 = rerireriru_host_now_ns();
  interp816_doOpcode(c, opcode);
  const uint64_t t1 = rerireriru_host_now_ns();
  uint64_t dt = t1 >= t0 ? t1 - t0 : 0;
  if (dt > 0xFFFFFFFFull) dt = 0xFFFFFFFFull;
  s_oh_count[opcode]++;
  s_oh_tot[opcode] += (uint32_t)dt;
}

uint64_t interp816_insns_total() { return s_interp816_insns + g_i816_page_run.insns; }
uint64_t interp816_cycles_total() { return s_interp816_cycles + g_i816_page_run.cycles; }
uint64_t interp816_page_cycles(uint32_t page) {
  if (page > 0xFFFF) return 0;
  return g_interp_pages[page].cycles + (page == g_i816_page_run.page ? g_i816_page_run.cycles : 0);
}
uint64_t interp816_page_insns(uint32_t page) {
  if (page > 0xFFFF) return 0;
  return g_interp_pages[page].insns + (page == g_i816_page_run.page ? g_i816_page_run.insns : 0);
}
uint32_t interp816_page_count() { return 65536; }

void interp816_perf_dump() {
  // Stable order by count, highest first: an insertion sort of the indices.
  static uint16_t order[4096];
  for (int i = 0; i < 4096; i++) {
    uint16_t b = (uint16_t)i;
    int j = i;
    while (j > 0 && s_pc_buckets[order[j - 1]] < s_pc_buckets[b]) {
      order[j] = order[j - 1];
      j--;
    }
    order[j] = b;
  }
  std::fprintf(stderr, "[phase] top interp PCs (sampled %u):\n", s_pc_bucket_total);
  for (int i = 0; i < 16; i++) {
    const uint16_t b = order[i];
    if (!s_pc_buckets[b]) break;
    const double pct = s_pc_bucket_total ? s_pc_buckets[b] * 100.0 / s_pc_bucket_total : 0.0;
    std::fprintf(stderr, "  $%06X  %u (%.1f%%)\n", s_pc24[b], s_pc_buckets[b], pct);
  }
  std::memset(s_pc_buckets, 0, sizeof s_pc_buckets);
  std::memset(s_pc24, 0, sizeof s_pc24);
  s_pc_bucket_total = 0;
}

void interp816_opcode_hist_dump() {
  uint32_t samples = 0;
  uint64_t grand = 0;
  for (int i = 0; i < 256; i++) {
    samples += s_oh_count[i];
    grand += s_oh_tot[i];
  }
  uint8_t order[256];
  for (int i = 0; i < 256; i++) {
    uint8_t op = (uint8_t)i;
    int j = i;
    while (j > 0 && s_oh_tot[order[j - 1]] < s_oh_tot[op]) {
      order[j] = order[j - 1];
      j--;
    }
    order[j] = op;
  }
  std::fprintf(stderr, "[opcode_hist] samples=%d totalhost_ns=%llu\n", (int)samples, (unsigned long long)grand);
  for (int i = 0; i < 24; i++) {
    const uint8_t op = order[i];
    if (!s_oh_count[op]) break;
    const double pct = grand ? s_oh_tot[op] * 100.0 / (double)grand : s_oh_tot[op] * 100.0;
    std::fprintf(stderr, "  op=%02X cnt=%u tot_ns=%u avg=%llu (%.1f%%)\n", op, s_oh_count[op], s_oh_tot[op],
                 (unsigned long long)(s_oh_tot[op] / s_oh_count[op]), pct);
  }
  std::memset(s_oh_count, 0, sizeof s_oh_count);
  std::memset(s_oh_tot, 0, sizeof s_oh_tot);
}

void interp816_stats_reset() {
  s_interp816_insns = 0;
  s_interp816_cycles = 0;
  std::memset(g_interp_pages, 0, sizeof g_interp_pages);
  g_i816_page_run = {0, 0, 0};
  s_phase_ms = kI816SwitchUnread;
  s_oh_on = kI816SwitchUnread;
  g_i816_gate = 1;
  s_pc_sample_skip = 0;
  std::memset(s_pc_buckets, 0, sizeof s_pc_buckets);
  std::memset(s_pc24, 0, sizeof s_pc24);
  s_pc_bucket_total = 0;
  s_oh_sample = 0;
  std::memset(s_oh_count, 0, sizeof s_oh_count);
  std::memset(s_oh_tot, 0, sizeof s_oh_tot);
  i816_brk_reports_reset();
}
