// Call-name stack, tail calls, skip resolution, abandons, refresh charge
// and the watchdog.
#include "runtime/core/common_cpu_infra.h"

#include <time.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "snes/machine/snes.h"

const char* g_trovik_stack[kTrovikStackMax];
int g_trovik_stack_top;
uint16_t g_cpu_entry_s[kTrovikStackMax];
uint8_t g_cpu_entry_return_frame[kTrovikStackMax];
uint8_t g_cpu_entry_s_valid[kTrovikStackMax];
uint8_t g_cpu_entry_tailcall[kTrovikStackMax];
const char* g_last_trovik_func = "(none)";
int g_trovik_stack_dropped;

uint8_t g_tailcall_context_valid;
uint16_t g_tailcall_entry_s;
uint8_t g_tailcall_hrv;
int32_t g_interrupt_context_depth;

// ---- call-name stack ----

static void push_common(const char* name, bool interpreter) {
  if (g_trovik_stack_top >= kTrovikStackMax) {
    if (!interpreter && std::getenv("RERIRERIRU_STACK_CAP_ABORT")) {
      std::fprintf(stderr, "\n[trovik-stack-cap] next=%s depth=%d\n", name ? name : "(null)", g_trovik_stack_top);
      TrovikStackDump();
      std::fflush(nullptr);
      std::abort();
    }
    // Counted so that the matching pop removes nothing real.
    g_trovik_stack_dropped++;
    g_last_trovik_func = name;
    return;
  }
  int d = g_trovik_stack_top;
  g_trovik_stack[d] = name;
  g_trovik_stack_top = d + 1;
  if (!interpreter && wlog_scope_wants(name)) wlog_scope_enter(name, d);
  g_cpu_entry_s[d] = g_cpu.S;
  uint8_t hrv = g_cpu.host_return_valid;
  g_cpu_entry_return_frame[d] = (hrv == 2 || hrv == 3) ? hrv : 0;
  g_cpu_entry_s_valid[d] = interpreter ? 0 : 1;
  g_cpu_entry_tailcall[d] = 0;
  g_last_trovik_func = name;
}

void TrovikStackPush(const char* name) { push_common(name, false); }
void TrovikStackPushInterpreter(const char* name) { push_common(name, true); }

const char* TrovikStackPop() {
  if (g_trovik_stack_dropped > 0) {
    g_trovik_stack_dropped--;
  } else if (g_trovik_stack_top > 0) {
    wlog_scope_pop(g_trovik_stack_top - 1);
    g_trovik_stack_top--;
  }
  g_last_trovik_func = g_trovik_stack_top > 0 ? g_trovik_stack[g_trovik_stack_top - 1] : "(none)";
  return g_last_trovik_func;
}

const char* TrovikStackPopYield() { return TrovikStackPop(); }

void TrovikStackDump() {
  std::fprintf(stderr, "Trovik call stack (%d deep):\n", g_trovik_stack_top);
  for (int i = g_trovik_stack_top - 1; i >= 0; i--)
    std::fprintf(stderr, "  [%d] %s\n", g_trovik_stack_top - 1 - i, g_trovik_stack[i] ? g_trovik_stack[i] : "?");
}

void trovik_dump_frame_array(FILE* f, uint16_t ret_s) {
  for (int d = g_trovik_stack_top - 1; d >= 0; d--) {
    std::fprintf(f, "    [%2d] entry_s=$%04X hrv=%u %s%s%s%s\n", d, g_cpu_entry_s[d], g_cpu_entry_return_frame[d],
                 g_trovik_stack[d] ? g_trovik_stack[d] : "?", g_cpu_entry_tailcall[d] ? " (tail)" : "",
                 d == g_trovik_stack_top - 1 ? "   <- innermost" : "",
                 (ret_s != 0 && ret_s == g_cpu_entry_s[d]) ? "   <== MATCH" : "");
  }
  std::fflush(f);
}

void TrovikStackBalDumpStderr() {
  std::fprintf(stderr, "=== stack-balance auditor: disabled ===\n");
  std::fflush(stderr);
}

void TrovikStackBalDumpJson(FILE* f) {
  std::fprintf(f, "  \"stack_balance\": [],\n");
  std::fprintf(f, "  \"stack_balance_disabled\": true,\n");
}

const void* trovik_snap_lookup() { return nullptr; }

// ---- tail calls ----

void cpu_tailcall_inherit_return_context(uint16_t entry_s, uint8_t hrv) {
  g_tailcall_entry_s = entry_s;
  g_tailcall_hrv = hrv;
  g_tailcall_context_valid = 1;
}

int cpu_take_tailcall_return_context(uint16_t* out_s, uint8_t* out_hrv) {
  int top = g_trovik_stack_top - 1;
  if (!out_s) {
    if (top >= 0) g_cpu_entry_s_valid[top] = 0;
    if (!g_tailcall_context_valid) return 0;
    if (out_hrv) *out_hrv = g_tailcall_hrv;
    g_tailcall_context_valid = 0;
    return 1;
  }
  if (!g_tailcall_context_valid) return 0;
  *out_s = g_tailcall_entry_s;
  if (out_hrv) *out_hrv = g_tailcall_hrv;
  g_tailcall_context_valid = 0;
  if (top >= 0) g_cpu_entry_tailcall[top] = 1;
  return 1;
}

void cpu_tailcall_context_save(TailcallContext* rec) {
  if (!rec) return;
  rec->valid = g_tailcall_context_valid;
  rec->entry_s = g_tailcall_entry_s;
  rec->hrv = g_tailcall_hrv;
}

void cpu_tailcall_context_restore(const TailcallContext* rec) {
  if (!rec) return;
  g_tailcall_context_valid = rec->valid;
  g_tailcall_entry_s = rec->entry_s;
  g_tailcall_hrv = rec->hrv;
}

// ---- skip resolution ----

static uint32_t skip_from_match(int i, int d) {
  uint32_t n = 1;
  for (int j = i + 2; j < d; j++)
    if (!g_cpu_entry_tailcall[j]) n++;
  return n;
}

static bool trap_ancestor_applies() {
  static bool read = false;
  static char frags[16][64];
  static int nfrags = 0;
  static int f_lo = 0, f_hi = 0;
  if (!read) {
    read = true;
    if (const char* v = std::getenv("RERIRERIRU_TRAP_ANCESTOR")) {
      const char* p = v;
      while (*p && nfrags < 16) {
        const char* e = std::strchr(p, ',');
        size_t len = e ? (size_t)(e - p) : std::strlen(p);
        if (len > 0) {
          if (len > 63) len = 63;
          std::memcpy(frags[nfrags], p, len);
          frags[nfrags][len] = 0;
          nfrags++;
        }
        if (!e) break;
        p = e + 1;
      }
    }
    if (const char* fr = std::getenv("RERIRERIRU_TRAP_ANCESTOR_FRAMES"))
      if (std::sscanf(fr, "%d-%d", &f_lo, &f_hi) != 2) f_lo = f_hi = 0;
  }
  if (nfrags == 0) return false;
  if (f_hi != 0 && (snes_frame_counter < f_lo || snes_frame_counter > f_hi)) return false;
  for (int d = 0; d < g_trovik_stack_top; d++)
    for (int k = 0; k < nfrags; k++)
      if (g_trovik_stack[d] && std::strstr(g_trovik_stack[d], frags[k])) return true;
  return false;
}

uint32_t cpu_resolve_ancestor_skip(uint16_t ret_s) {
  int d = g_trovik_stack_top;
  int32_t result = -1;
  if (d >= 2 && d <= kTrovikStackMax) {
    for (int i = d - 2; i >= 0; i--) {
      if (g_cpu_entry_s_valid[i] && g_cpu_entry_s[i] == ret_s) {
        result = (int32_t)skip_from_match(i, d);
        break;
      }
    }
  }
  if (trap_ancestor_applies()) {
    std::fprintf(stderr, "[trap-anc] f%d ret_s=$%04X top=%d -> skip=%d\n", snes_frame_counter, ret_s, d, result);
    trovik_dump_frame_array(stderr, ret_s);
  }
  return (uint32_t)result;
}

uint32_t cpu_resolve_post_return_skip(uint16_t s_after) {
  int d = g_trovik_stack_top;
  if (d < 2 || d > kTrovikStackMax) return 0xFFFFFFFFu;
  for (int i = d - 2; i >= 0; i--) {
    if (g_cpu_entry_s_valid[i] && (uint16_t)(g_cpu_entry_s[i] + g_cpu_entry_return_frame[i]) == s_after)
      return skip_from_match(i, d);
  }
  return 0xFFFFFFFFu;
}

// ---- abandon log ----

struct UnresolvedAbandon {
  uint32_t site;
  uint64_t hits;
  int32_t first_frame;
  int32_t last_frame;
  uint8_t last_hrv;
};
static UnresolvedAbandon g_unresolved_abandons[256];
static int g_unresolved_abandon_count;
static uint64_t g_unresolved_abandon_total;
static uint64_t g_unresolved_abandon_overflow;
static bool g_abandon_legacy_reported;

uint32_t cpu_unresolved_abandon_balanced(CpuState* cpu, uint32_t site, uint16_t entry_s, uint8_t hrv) {
  if (hrv == 1) {
    if (!g_abandon_legacy_reported) {
      g_abandon_legacy_reported = true;
      std::fprintf(stderr,
                   "[abandon_balanced] LEGACY hrv==1 seen at $%06X (S=$%04X entry_s=$%04X) — a host_return_valid "
                   "setter still writes boolean 1; frame size unknown, restoring entry baseline only\n",
                   site, cpu->S, entry_s);
    }
    hrv = 0;
  }
  uint16_t target = (uint16_t)(entry_s + hrv);
  g_unresolved_abandon_total++;
  UnresolvedAbandon* row = nullptr;
  for (int i = 0; i < g_unresolved_abandon_count; i++)
    if (g_unresolved_abandons[i].site == site) row = &g_unresolved_abandons[i];
  if (!row) {
    if (g_unresolved_abandon_count < 256) {
      row = &g_unresolved_abandons[g_unresolved_abandon_count++];
      *row = UnresolvedAbandon{site, 0, snes_frame_counter, snes_frame_counter, hrv};
      std::fprintf(stderr,
                   "[unresolved-abandon] first hit site=$%06X frame=%d entry_s=$%04X hrv=%u (handler side effects "
                   "SKIPPED — authorize this dispatch)\n",
                   site, snes_frame_counter, entry_s, hrv);
    } else {
      g_unresolved_abandon_overflow++;
    }
  }
  if (row) {
    row->hits++;
    row->last_frame = snes_frame_counter;
    row->last_hrv = hrv;
  }
  cpu->S = target;
  return 0;
}

uint64_t cpu_unresolved_abandon_total() { return g_unresolved_abandon_total; }

void CpuUnresolvedAbandonDumpJson(FILE* f) {
  std::fprintf(f,
               "  \"unresolved_abandons\": {\n    \"total_hits\": %llu,\n    \"distinct_sites\": %d,\n    "
               "\"overflowed_hits\": %llu,\n    \"sites\": [",
               (unsigned long long)g_unresolved_abandon_total, g_unresolved_abandon_count,
               (unsigned long long)g_unresolved_abandon_overflow);
  for (int i = 0; i < g_unresolved_abandon_count; i++) {
    const UnresolvedAbandon& r = g_unresolved_abandons[i];
    std::fprintf(f,
                 "%s\n      {\"site\": \"0x%06X\", \"hits\": %llu, \"first_frame\": %d, \"last_frame\": %d, "
                 "\"last_hrv\": %u}",
                 i ? "," : "", r.site, (unsigned long long)r.hits, r.first_frame, r.last_frame, r.last_hrv);
  }
  std::fprintf(f, "\n    ]\n  },\n");
}

// ---- interrupt context ----

int32_t cpu_interrupt_context_enter() { return ++g_interrupt_context_depth; }
int32_t cpu_interrupt_context_leave() {
  if (g_interrupt_context_depth > 0) g_interrupt_context_depth--;
  return g_interrupt_context_depth;
}
bool cpu_interrupt_context_active() { return g_interrupt_context_depth != 0; }

// ---- DRAM refresh ----

uint64_t g_refresh_charged_upto;
uint64_t s_refresh_phase;

void snes_refresh_charge() {
  uint64_t now = g_cpu.master_cycles;
  if (g_refresh_charged_upto == 0 || now < g_refresh_charged_upto) {
    g_refresh_charged_upto = g_cpu.master_cycles;
    return;
  }
  uint64_t elapsed = s_refresh_phase + now - g_refresh_charged_upto;
  if (elapsed > 5588307) {
    s_refresh_phase = 0;
  } else if (elapsed < 1364) {
    s_refresh_phase = elapsed;
  } else {
    s_refresh_phase = elapsed % 1364;
    g_cpu.master_cycles += 40 * (elapsed / 1364);
  }
  g_refresh_charged_upto = g_cpu.master_cycles;
}

void snes_refresh_exempt() { g_refresh_charged_upto = g_cpu.master_cycles; }

void snes_refresh_state_get(uint64_t* out_phase, uint64_t* out_upto) {
  if (out_phase) *out_phase = s_refresh_phase;
  if (out_upto) *out_upto = g_refresh_charged_upto;
}

void snes_refresh_state_set(uint64_t phase, uint64_t upto) {
  s_refresh_phase = phase;
  g_refresh_charged_upto = upto;
}

void rtl_snes_charge_master_cycles(Snes* snes, uint64_t n) {
  g_cpu.master_cycles += n;
  if (snes) snes_sync_master_clock(snes, g_cpu.master_cycles);
}

// ---- watchdog ----

int32_t g_watchdog_enabled;
int32_t g_watchdog_tripped;
uint32_t g_watchdog_counter;
uint32_t g_watchdog_pc24;
static uint64_t g_watchdog_calls;
static uint64_t g_frame_start_clock;

static uint64_t real_now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}
static uint64_t (*s_watchdog_clock)() = real_now_ms;

void watchdog_set_clock(uint64_t (*now_ms)()) { s_watchdog_clock = now_ms ? now_ms : real_now_ms; }
uint64_t watchdog_now_ms() { return s_watchdog_clock(); }

void WatchdogFrameStart() {
  g_tailcall_context_valid = 0;
  g_frame_start_clock = s_watchdog_clock();
  g_watchdog_enabled = 1;
  g_watchdog_tripped = 0;
  g_watchdog_counter = 0;
  g_watchdog_calls = 0;
  g_watchdog_pc24 = 0;
  g_trovik_stack_top = 0;
  g_trovik_stack_dropped = 0;
  g_interrupt_context_depth = 0;
}

void WatchdogCheck() {
  snes_refresh_charge();
  if (snes_frame_counter == 0 || !g_watchdog_enabled) return;
  if (++g_watchdog_counter < 10000) return;
  g_watchdog_pc24 = 0;  // no translated block's look
  WatchdogCheckClock();
}

void WatchdogCheckClock() {
  g_watchdog_counter = 0;
  g_watchdog_calls += 10000;
  uint64_t now = s_watchdog_clock();
  double elapsed = (double)(now - g_frame_start_clock) / 1000.0;
  if (elapsed <= 5.0) return;
  std::fprintf(stderr,
               "\n=== WATCHDOG: Frame %d exceeded %.1fs ===\nGame mode: %d | WatchdogCheck calls: %llu\nCall stack "
               "(most recent first):\n",
               snes_frame_counter, elapsed, g_ram[0x100], (unsigned long long)g_watchdog_calls);
  if (g_watchdog_pc24) std::fprintf(stderr, "  at the block $%06X\n", g_watchdog_pc24);
  if (g_trovik_stack_top > 0) {
    for (int i = g_trovik_stack_top - 1; i >= 0; i--)
      std::fprintf(stderr, "  [%d] %s\n", g_trovik_stack_top - 1 - i, g_trovik_stack[i] ? g_trovik_stack[i] : "?");
  } else {
    std::fprintf(stderr, "  (empty — last was %s)\n", g_last_trovik_func ? g_last_trovik_func : "(none)");
  }
  std::fprintf(stderr, "\n");
  TrovikStackBalDumpStderr();
  std::fflush(stderr);
  g_watchdog_tripped = 1;
  g_watchdog_enabled = 0;
  throw WatchdogCutoff{};
}
