// Recent-history rings of the bridge (steps, control transfers, resume
// addresses), their dumps, and the work-RAM routine notes of coverage.
#include <cstring>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/program_module.h"

ItraceRecord g_itrace_recent[kItraceRecentSize];
uint64_t g_itrace_recent_n;
InterpEdge g_interp_edges[kInterpEdgeRingSize];
uint64_t g_interp_edges_n;
ResumeRecord g_resume_ring[kResumeRingSize];
uint64_t g_resume_ring_n;

static const char* const k_resume_site_names[] = {
    "irq_pending", "deadline",        "d9_irq",    "d9_deadline",  "quiescent", "stable_poll",
    "joypad_wait", "nested_handoff",  "yield_flag", "wai",         "deadline_unwind", "yield_unwind",
    "yield_primitive", "step_cap",    "external",  "rollback",     "rti",
    "stp"};
static const char* const k_resume_kind_names[] = {"set", "unwind_arm", "unwind_consume", "restore"};
static const char* const k_edge_kind_names[] = {"branch", "jump",     "call",    "return",
                                                "vector", "external", "aot_call", "entry"};

const char* interp_bridge_resume_site_name(int i) {
  return (i >= 0 && i < (int)(sizeof k_resume_site_names / sizeof *k_resume_site_names)) ? k_resume_site_names[i]
                                                                                          : "?";
}
const char* interp_bridge_resume_kind_name(int i) { return (i >= 0 && i < 4) ? k_resume_kind_names[i] : "?"; }
const char* interp_bridge_edge_kind_name(int i) { return (i >= 1 && i <= 8) ? k_edge_kind_names[i - 1] : "?"; }

uint64_t g_interp_edge_newest[kInterpEdgeIndexSize];

uint64_t interp_note_edge_scan(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s) {
  uint64_t n = g_interp_edges_n;
  uint64_t& newest = g_interp_edge_newest[interp_edge_slot(from, to, kind)];
  uint64_t look = n < 8 ? n : 8;
  for (uint64_t k = 1; k <= look; k++) {
    InterpEdge& e = g_interp_edges[(n - k) % kInterpEdgeRingSize];
    if (e.to == to && e.from == from && e.kind == kind) {
      e.count++;
      e.last_frame = (uint32_t)snes_frame_counter;
      newest = n - k + 1;
      return newest;
    }
  }
  InterpEdge& e = g_interp_edges[n % kInterpEdgeRingSize];
  e = InterpEdge{from, to, (uint32_t)snes_frame_counter, (uint32_t)snes_frame_counter, 1, s, kind, opcode};
  g_interp_edges_n++;
  newest = n + 1;
  return newest;
}

void interp_note_edge(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s) {
  interp_note_edge_fast(from, to, kind, opcode, s);
}

void interp_note_resume(uint32_t from, uint32_t to, uint8_t site, uint8_t kind, uint16_t s) {
  ResumeRecord& r = g_resume_ring[g_resume_ring_n % kResumeRingSize];
  r = ResumeRecord{from & 0xFFFFFF, to & 0xFFFFFF, (uint32_t)snes_frame_counter, s, site, kind,
                   (uint8_t)g_br.interp_bridge_depth, (uint8_t)g_br.lle_sched_depth};
  g_resume_ring_n++;
}

static uint64_t ring_count(uint64_t total, uint64_t capacity, int n) {
  uint64_t c = total < capacity ? total : capacity;
  if (n > 0 && (uint64_t)n <= c) c = (uint64_t)n;
  return c;
}

void interp_bridge_dump_recent_steps(int n, FILE* f) {
  if (!f) f = stderr;
  uint64_t total = g_itrace_recent_n;
  uint64_t c;
  if (n <= 0 || (uint64_t)n > total)
    c = total < kItraceRecentSize ? total : kItraceRecentSize;
  else
    c = (uint64_t)n < kItraceRecentSize ? (uint64_t)n : kItraceRecentSize;
  std::fprintf(f, "[interp_recent] last %d interp steps (of %llu total):\n", (int)c, (unsigned long long)total);
  for (uint64_t i = total - c; i < total; i++) {
    const ItraceRecord& r = g_itrace_recent[i % kItraceRecentSize];
    std::fprintf(f, "  f%-6d $%06X op=%02X sp=%04X\n", (int)r.frame, r.pc24, r.opcode, r.s);
  }
}

void interp_bridge_dump_recent_edges(int n, FILE* f) {
  if (!f) f = stderr;
  uint64_t total = g_interp_edges_n;
  uint64_t c = ring_count(total, kInterpEdgeRingSize, n);
  std::fprintf(f, "[interp_edges] last %d control transfers (of %llu recorded):\n", (int)c,
               (unsigned long long)total);
  for (uint64_t i = total - c; i < total; i++) {
    const InterpEdge& e = g_interp_edges[i % kInterpEdgeRingSize];
    std::fprintf(f, "  f%-6d..%-6d %-8s $%06X -> $%06X op=%02X sp=%04X x%u\n", (int)e.first_frame, (int)e.last_frame,
                 interp_bridge_edge_kind_name(e.kind), e.from, e.to, e.opcode, e.s, e.count);
  }
}

void interp_bridge_dump_resume_ring(int n, FILE* f) {
  if (!f) f = stderr;
  uint64_t total = g_resume_ring_n;
  uint64_t c = ring_count(total, kResumeRingSize, n);
  std::fprintf(f, "[interp_resume] last %d resume-PC writes (of %llu total):\n", (int)c, (unsigned long long)total);
  for (uint64_t i = total - c; i < total; i++) {
    const ResumeRecord& r = g_resume_ring[i % kResumeRingSize];
    std::fprintf(f, "  f%-6d %-15s %-14s $%06X -> $%06X sp=%04X depth=%d sched=%d\n", (int)r.frame,
                 interp_bridge_resume_site_name(r.site), interp_bridge_resume_kind_name(r.kind), r.from, r.to, r.s,
                 r.bridge_depth, r.sched_depth);
  }
}

void interp_bridge_dump_recent(int n, FILE* f) {
  interp_bridge_dump_recent_steps(n, f);
  interp_bridge_dump_recent_edges(n < 4 ? n : n / 4, f);
  interp_bridge_dump_resume_ring(64, f);
}

uint64_t interp_bridge_edge_total() { return g_interp_edges_n; }
uint32_t interp_bridge_edge_capacity() { return kInterpEdgeRingSize; }
bool interp_bridge_edge_get(uint64_t i, InterpEdge* out) {
  if (!out || i >= g_interp_edges_n || g_interp_edges_n - i > kInterpEdgeRingSize) return false;
  *out = g_interp_edges[i % kInterpEdgeRingSize];
  return true;
}

uint64_t interp_bridge_resume_total() { return g_resume_ring_n; }
uint32_t interp_bridge_resume_capacity() { return kResumeRingSize; }
bool interp_bridge_resume_get(uint64_t i, ResumeRecord* out) {
  if (!out || i >= g_resume_ring_n || g_resume_ring_n - i > kResumeRingSize) return false;
  *out = g_resume_ring[i % kResumeRingSize];
  return true;
}

// ---- coverage records ----
// Kept by coverage capture (runtime/tier2_capture*); the bridge notes its
// sites and outcomes there. With capture off every note returns at once.

int tier2_discover(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int before_run) {
  return tier2_cov_discover(site & 0xFFFFFF, target & 0xFFFFFF, flag_code, site_kind, before_run);
}

void tier2_record(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int type) {
  tier2_cov_record(site & 0xFFFFFF, target & 0xFFFFFF, flag_code, site_kind, type);
}

void ram_routine_note(uint32_t addr, uint32_t site, uint8_t flag_code) {
  tier2_cov_ram_routine_note(addr, site, flag_code);
}

void tier2_periodic_checkpoint() { tier2_cov_periodic_checkpoint(); }
