// The run loop's diagnostics: the per-step traces, watches and traps of the
// RERIRERIRU_ switches, the step cap's reports and the loop's warnings.
#include "runtime/core/bridge/interp_bridge_loop_diag.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_run.h"
#include "snes/coproc/sdd1.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

const BridgeLoopDiag& bridge_loop_diag() {
  static BridgeLoopDiag d;
  static bool read = false;
  if (!read) {
    read = true;
    d.trace = std::getenv("RERIRERIRU_INTERP_TRACE") != nullptr;
    d.dtrace = std::getenv("RERIRERIRU_INTERP_DTRACE") != nullptr;
    d.xce = std::getenv("RERIRERIRU_XCE_TRACE") != nullptr;
    d.badpb = std::getenv("RERIRERIRU_TRAP_BADPB") != nullptr;
    d.c2watch = std::getenv("RERIRERIRU_C2WATCH") != nullptr;
    d.pctrace = 0;
    if (const char* v = std::getenv("RERIRERIRU_INTERP_PCTRACE")) d.pctrace = std::strtol(v, nullptr, 10);
    if (const char* v = std::getenv("RERIRERIRU_CYC_WATCH"))
      d.cyc = std::sscanf(v, "%lx-%lx", &d.cyc_lo, &d.cyc_hi) == 2;
    d.any = d.trace || d.dtrace || d.xce || d.badpb || d.c2watch || d.pctrace > 0 || d.cyc;
  }
  return d;
}

// ---- the run's trace ----

static void itrace_dump(const BridgeRun& r) {
  const BridgeRunTrace& t = r.trace;
  std::fprintf(stderr, "[interp_trace] BAIL entry=$%06X total_steps=%ld\n", r.args->entry, (long)t.n);
  std::fprintf(stderr, "[interp_trace] entry path:\n");
  for (int i = 0; i < r.head_n; i++)
    std::fprintf(stderr, "    [%d] $%06X op=$%02X\n", i, r.head_pc[i], r.head_op[i]);
  long last = (long)(t.n < 48 ? t.n : 48);
  std::fprintf(stderr, "[interp_trace] last %ld steps (the spin):\n", last);
  for (uint64_t i = t.n - (uint64_t)last; i < t.n; i++)
    std::fprintf(stderr, "    $%06X op=$%02X\n", t.pc[i % 256], t.op[i % 256]);
}

static void trace_prior(const BridgeRunTrace& t, int max) {
  uint64_t k = t.n < (uint64_t)max ? t.n : (uint64_t)max;
  for (uint64_t i = t.n - k; i < t.n; i++) std::fprintf(stderr, " $%06X/%02X", t.pc[i % 256], t.op[i % 256]);
  std::fprintf(stderr, "\n");
}

// ---- per step ----

void bridge_diag_before(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t step) {
  const BridgeLoopDiag& d = *r.diag;
  const Interp816& in = r.in;
  BridgeRunTrace& t = r.trace;
  uint8_t bank = (uint8_t)(pc >> 16);
  if (d.badpb && ((bank >= 0x40 && bank <= 0x7D) || bank >= 0xC0)) {
    std::fprintf(stderr,
                 "[trap-badpb] interp entered PB=$%02X at pc=$%06X op=$%02X frame=%d sp=$%04X — corrupted control "
                 "transfer\n",
                 bank, pc, op, snes_frame_counter, in.sp);
    itrace_dump(r);
    interp_bridge_dump_recent(512, stderr);
    std::fflush(nullptr);
    std::exit(43);
  }
  if (d.trace) {
    static int low_reports = 0, cop_reports = 0;
    const uint32_t prev_pc = r.prev_pc;
    if (t.n > 0 && (prev_pc & 0xFFFF) >= 0x8000 && (pc & 0xFFFF) < 0x8000 && low_reports < 8) {
      low_reports++;
      std::fprintf(stderr, "[interp_low_exec] from=$%06X/%02X to=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:",
                   prev_pc, t.op[(t.n - 1) % 256], pc, in.flag_m, in.flag_x, in.db, in.sp, in.a);
      trace_prior(t, 64);
    }
    if (op == 0x02 && cop_reports < 8) {
      cop_reports++;
      std::fprintf(stderr, "[interp_cop] pc=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:", pc, in.flag_m,
                   in.flag_x, in.db, in.sp, in.a);
      trace_prior(t, 16);
    }
    t.pc[t.n % 256] = pc;
    t.op[t.n % 256] = op;
    t.n++;
  }
  if (d.c2watch && pc >= 0xC2FC40 && pc <= 0xC2FF00) {
    static int lines = 0;
    if (lines < 3000) {
      lines++;
      Cart* cart = g_snes ? g_snes->cart : nullptr;
      Sdd1* sdd1 = cart ? cart->sdd1 : nullptr;
      auto reg = [sdd1](uint16_t r) -> unsigned { return sdd1 ? sdd1_read(sdd1, r) : 255u; };
      auto byte = [pc](uint32_t k) -> unsigned {
        const uint8_t* p = RomPtr((pc & 0xFF0000) | ((pc + k) & 0xFFFF));
        return p ? *p : 0u;
      };
      std::fprintf(stderr,
                   "[c2w] f=%d pc=$%06X m=%u x=%u e=%u db=$%02X sp=$%04X a=$%04X b=%02X %02X %02X %02X r4804=%02X "
                   "r4805=%02X r4806=%02X r4807=%02X\n",
                   snes_frame_counter, pc, in.flag_m, in.flag_x, in.flag_e, in.db, in.sp, in.a, op, byte(1), byte(2),
                   byte(3), reg(0x4804), reg(0x4805), reg(0x4806), reg(0x4807));
    }
  }
  if (d.pctrace > 0) {
    if (step % (uint32_t)d.pctrace == 0) std::fprintf(stderr, "[pctrace] step=%ld pc=%06X op=%02X\n", (long)step, pc, op);
    if (step < 4) std::fprintf(stderr, "[pctrace] step=%ld pre-runOpcode pc=%06X\n", (long)step, pc);
  }
}

void bridge_diag_after(const BridgeRun& r, uint32_t pc, uint8_t op, uint32_t step, int32_t cycles, uint64_t delta,
                       uint16_t d_before, uint16_t s_before, uint8_t e_before, uint8_t c_before) {
  const BridgeLoopDiag& d = *r.diag;
  const Interp816& in = r.in;
  if (d.pctrace > 0 && step < 4)
    std::fprintf(stderr, "[pctrace] step=%ld post-runOpcode cyc=%d pc=%02X:%04X\n", (long)step, cycles, in.pb, in.pc);
  if (d.dtrace && in.dp != d_before)
    std::fprintf(stderr, "[interp_d] f=%d pc=$%06X op=$%02X D=$%04X->$%04X S=$%04X->$%04X\n", snes_frame_counter, pc,
                 op, d_before, in.dp, s_before, in.sp);
  if (d.xce && op == 0xFB)
    std::fprintf(stderr, "[xce] f=%d pc=$%06X e=%d->%d sp=$%04X\n", snes_frame_counter, pc, e_before, c_before, in.sp);
  if (d.cyc && pc >= d.cyc_lo && pc <= d.cyc_hi) {
    uint32_t internal = (uint32_t)cycles > g_br.bus_cycles ? (uint32_t)cycles - g_br.bus_cycles : 0;
    std::fprintf(stderr,
                 "[cyc] f=%d pc=$%06X op=$%02X cyc=%d bus_xfers=%u bus_master=%llu internal=%u master_delta=%llu\n",
                 snes_frame_counter, pc, op, cycles, g_br.bus_cycles, (unsigned long long)g_br.bus_master, internal,
                 (unsigned long long)delta);
  }
}

// ---- the step cap ----

void bridge_step_cap_report(const BridgeRun& r, uint8_t op) {
  static int reports = 0;
  static uint32_t last_diag_pc = 0xFFFFFFFF;
  const Interp816& in = r.in;
  const InterpRunArgs& args = *r.args;
  CpuState* cpu = r.cpu;
  uint32_t pc = cur_pc(in);
  if (reports < 32) {
    reports++;
    uint8_t flag = args.mode != 0 ? cpu->wram[args.flag_addr & 0x1FFF] : 0;
    std::fprintf(stderr, "[interp_cap] entry=$%06X last=$%06X op=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X flag=$%02X\n",
                 args.entry, pc, op, in.flag_m, in.flag_x, in.db, in.sp, in.a, flag);
    std::fprintf(stderr, "[interp_cap] head:");
    for (int i = 0; i < r.head_n; i++) std::fprintf(stderr, " $%06X/%02X", r.head_pc[i], r.head_op[i]);
    std::fprintf(stderr, "\n[interp_cap] edges:");
    uint64_t total = g_interp_edges_n;
    uint64_t first = total > 8 ? total - 8 : 0;
    for (uint64_t i = first; i < total; i++) {
      const InterpEdge& e = g_interp_edges[i % kInterpEdgeRingSize];
      std::fprintf(stderr, " $%06X>$%06X(%s x%u)", e.from, e.to, interp_bridge_edge_kind_name(e.kind), e.count);
    }
    std::fprintf(stderr, "\n");
  }
  if (pc != last_diag_pc) {
    last_diag_pc = pc;
    std::fprintf(stderr, "[diag] PC=$%06X op=$%02X m=%u x=%u db=$%02X a=$%04X x16=$%04X y16=$%04X sp=$%04X\n", pc, op,
                 in.flag_m, in.flag_x, in.db, in.a, in.x, in.y, in.sp);
    if (op == 0xCD) {
      uint16_t opnd = (uint16_t)(cpu_read8(cpu, in.pb, (uint16_t)(in.pc + 1)) |
                                 (cpu_read8(cpu, in.pb, (uint16_t)(in.pc + 2)) << 8));
      std::fprintf(stderr, "  -> CMP $%04X mem=$%02X\n", opnd, cpu_read8(cpu, in.db, opnd));
    }
  }
}

void bridge_step_cap_trace(const BridgeRun& r) {
  itrace_dump(r);
  interp_bridge_dump_recent_edges(64, stderr);
  interp_bridge_dump_resume_ring(32, stderr);
}

// ---- RERIRERIRU_IBRWATCH ----

bool bridge_ibr_watched(uint32_t entry) {
  static int read = 0;
  static unsigned long lo = 1, hi = 0;
  static long frame = -1;
  if (!read) {
    read = 1;
    if (const char* v = std::getenv("RERIRERIRU_IBRWATCH"))
      if (std::sscanf(v, "%lx-%lx", &lo, &hi) != 2) lo = 1, hi = 0;
    if (const char* f = std::getenv("RERIRERIRU_IBRWATCH_FRAME")) frame = std::strtol(f, nullptr, 10);
  }
  if (entry < lo || entry > hi) return false;
  return frame < 0 || frame == snes_frame_counter;
}

void bridge_ibr_enter(const BridgeRun& r) {
  std::fprintf(stderr, "[ibr] ENTER frame=%d pc=$%06X s_exit=$%04X cpu->S=$%04X\n", snes_frame_counter, r.args->entry,
               r.args->exit_s, r.cpu->S);
}

void bridge_ibr_call_interpreted(uint8_t op, uint32_t pc, uint32_t target, uint16_t s) {
  std::fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X (interp into target) sp=$%04X\n", op, pc, target, s);
}

void bridge_ibr_call_bounced(uint8_t op, uint32_t pc, uint32_t target, uint16_t s_before, uint32_t result,
                             uint16_t s) {
  std::fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X sp_pre=$%04X aot_ret=%d sp_post=$%04X\n", op, pc,
               target, s_before, (int)result, s);
}

void bridge_ibr_yield_consumed(uint32_t to, uint16_t s) {
  std::fprintf(stderr, "[ibr] yield-unwind -> $%06X sp=$%04X yield_pc=$%06X sched=%d depth=%d\n", to, s, to,
               g_br.lle_sched_depth, g_br.interp_bridge_depth);
}

void bridge_ibr_nested_handoff(uint32_t pc, uint16_t s, uint8_t flag) {
  std::fprintf(stderr, "[ibr] nested yield hand-off -> $%06X sp=$%04X flag=$%02X owner_depth=%d\n", pc, s, flag,
               g_br.unwind_owner_depth);
}

void bridge_ibr_return(const BridgeRun& r, uint8_t op) {
  const Interp816& in = r.in;
  const uint16_t exit_s = r.args->exit_s;
  std::fprintf(stderr, "[ibr] ret  op=$%02X pc=$%06X sp=$%04X (s_enter=$%04X exit=%d)\n", op, cur_pc(in), in.sp,
               exit_s, exit_s < in.sp ? 1 : 0);
}

// ---- the yield paths and the bounce ----

void bridge_yield_diag(const Interp816& in, uint32_t pc, uint8_t flag, uint8_t want) {
  static int on = -1;
  static int lines = 0;
  if (on < 0) on = std::getenv("RERIRERIRU_YIELD_DIAG") ? 1 : 0;
  if (on != 1 || lines >= 64) return;
  lines++;
  std::fprintf(stderr, "[yield_diag] pc=$%06X flag=$%02X want=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X z=%u\n", pc,
               flag, want, in.flag_m, in.flag_x, in.db, in.sp, in.a, in.flag_z);
}

void bridge_yield_stack_diag(uint32_t target, uint16_t s_before, uint16_t s, uint32_t to) {
  if (snes_frame_counter > 5389 && std::getenv("RERIRERIRU_YIELD_STACK_DIAG"))
    std::fprintf(stderr, "[yield_stack] frame=%d bounce=$%06X sp_pre=$%04X sp_unwind=$%04X resume=$%06X\n",
                 snes_frame_counter, target, s_before, s, to);
}

void bridge_report_contained_exit(uint32_t result, uint32_t target, uint32_t pc, uint16_t s_before, uint16_t s,
                                  uint16_t exit_s) {
  static int lines = 0;
  if (lines >= 8) return;
  lines++;
  std::fprintf(stderr,
               "[interp_bridge] yield-mode NLR exit (non-unwind) _air=%u target=$%06X frame=%d "
               "site=$%06X sp_pre=$%04X sp=$%04X s_enter=$%04X - contained bail\n",
               result, target, snes_frame_counter, pc, s_before, s, exit_s);
}

bool bridge_vff_log() {
  static int on = -1;
  return bridge_switch_on(&on, "RERIRERIRU_VFF_LOG");
}

void bridge_vff_log_entry(const CpuState* cpu, uint32_t pc, uint64_t intra) {
  const Snes* snes = g_snes;
  std::fprintf(stderr, "[VFF] entry f=%d pc=%06X m=%llu intra=%llu v=%u h=%u beamML=%llu apu_pend=%llu\n",
               snes_frame_counter, pc, (unsigned long long)cpu->master_cycles, (unsigned long long)intra, snes->vPos,
               snes->hPos, (unsigned long long)snes->masterClock, (unsigned long long)g_br.apu_pending_master);
}

void bridge_vff_log_fire(const CpuState* cpu, uint32_t pc, uint32_t v, uint64_t period, uint64_t skip) {
  std::fprintf(stderr, "[VFF] fire f=%d pc=%06X m=%llu v=%u h=%u d=%llu target=%llu skip=%llu\n",
               snes_frame_counter, pc, (unsigned long long)cpu->master_cycles, v, g_snes->hPos,
               (unsigned long long)period, (unsigned long long)(cpu->master_cycles + skip), (unsigned long long)skip);
}
