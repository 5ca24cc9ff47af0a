// The run loop's record of a run and the parts of its step that live in
// files of their own: the op table, the wait-loop shortcuts, the paths that
// need a yield address, the bounce into translated code and the
// diagnostics. Internal to runtime/core/interp_bridge_loop*.cpp and the
// files named below.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_loop_caches.h"
#include "runtime/core/bridge/interp_bridge_quiesce.h"
#include "interp/interp816.h"

struct Snes;
struct Cart;

// The forms the run loop is compiled in, so that a run carries only the
// tests of its own.
struct BridgeRunForm {
  // No reference form, diagnostics or watched entry.
  bool lean;
  // A quiescent scheduler run (mode -2), whose per-step checks the other
  // kinds leave out.
  bool quiescent;
  // The run is on g_cpu (every run of the game), whose address the steps
  // then need not keep.
  bool live;
  // Coverage capture in the lean form's own way (the literal form records
  // every step as it comes).
  bool capture;
};

// ---- the op table (interp_bridge_ops.cpp) ----

// The ops that end or leave a step's common path: kOpFlow marks those
// after which the PC may be anything but the next instruction (every other
// op leaves it there), kOpAfter those the checks after a step look at,
// kOpFlags those that may set M, X or E, kOpAny every op.
enum : uint8_t {
  kOpCall = 1,
  kOpReturn = 2,
  kOpRti = 4,
  kOpIndirect = 8,
  kOpHalt = 16,
  kOpFlow = 32,
  kOpFlags = 64,
  kOpAny = 128,
  kOpAfter = kOpCall | kOpReturn | kOpRti | kOpIndirect | kOpHalt,
};

// Instruction lengths by M and X (index m << 1 | x): immediates of
// accumulator ops take two bytes with M clear, those of LDX/LDY/CPX/CPY
// with X clear. With each op's kOp* bits and the kind of edge a control
// transfer after it is.
struct BridgeOpTable {
  uint8_t len[4][256];
  uint8_t kind[256];
  uint8_t edge_kind[256];
};
extern const BridgeOpTable k_bridge_op_table;

// ---- the interpreter's registers ----

inline void load_interp_from_cpu(Interp816& in, const CpuState* cpu) {
  in.a = cpu->A;
  in.x = cpu->X;
  in.y = cpu->Y;
  in.sp = cpu->S;
  in.dp = cpu->D;
  in.pb = cpu->PB;
  in.db = cpu->DB;
  in.flag_c = cpu->flag_c ? 1 : 0;
  in.flag_z = cpu->flag_z ? 1 : 0;
  in.flag_v = cpu->flag_v ? 1 : 0;
  in.flag_n = cpu->flag_n ? 1 : 0;
  in.flag_i = cpu->flag_i ? 1 : 0;
  in.flag_d = cpu->flag_d ? 1 : 0;
  in.flag_x = cpu->flag_x ? 1 : 0;
  in.flag_m = cpu->flag_m ? 1 : 0;
  in.flag_e = cpu->flag_e ? 1 : 0;
}

inline uint32_t cur_pc(const Interp816& in) { return ((uint32_t)in.pb << 16) | in.pc; }

// ---- the record of a run ----

// Rare work on the way into a step, in one word (BridgeRun::special): the
// literal IRQ and deadline checks of a quiescent run (after the first step
// only where an IRQ is up or the deadline was reached), the entry path of
// the run, the PC hook and register copies, and hooks, yields and resume
// stops; and right before the step, the PC hook and a hook for one opcode.
enum : uint32_t {
  kSpChecks = 1,
  kSpHead = 2,
  kSpPcHook = 4,
  kSpPaths = 8,
  kSpHookOnly = 16,
  kSpBefore = kSpChecks | kSpHead | kSpPcHook | kSpPaths,
};

// Where the last step's op went on in line: wherever the PC now stands
// (the paths that move it before the next fetch pin it first).
constexpr uint32_t kInLine = 0xFFFFFFFFu;

// The refresh charge the quiet steps owe, and the count of beam syncs they
// skipped: settled on every way out of the run, with the owed beam.
struct BridgeStepEvents {
  bool refresh_owed = false;
  uint64_t beam_skipped = 0;
  void settle() {
    if (refresh_owed) snes_refresh_charge_at(g_br.beam_owed_to);
    refresh_owed = false;
    bridge_beam_settle();
  }
  ~BridgeStepEvents() {
    settle();
    g_br.beam_skipped += beam_skipped;
    g_br.bus_timing_active = false;
  }
};

// The poll gate's records of the paths that need a yield address.
struct BridgePollRecord {
  uint32_t pc;
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  uint16_t flags;
  uint64_t write_epoch, read_epoch;
  int64_t step;
  bool used;
};
struct BridgeYieldGate {
  BridgePollRecord rec[4];
  int next;
};

// With RERIRERIRU_INTERP_TRACE, the run's last 256 steps.
struct BridgeRunTrace {
  uint32_t pc[256];
  uint8_t op[256];
  uint64_t n;
};

struct BridgeLoopDiag;

// Everything a run keeps from its start to its return.
struct BridgeRun {
  // What the run was asked, and on what.
  CpuState* cpu;
  const InterpRunArgs* args;
  Interp816 in;
  // Its kind: scheduler = mode not 0; plain_like = plain and resume-task
  // runs; flag_run = a yield-flag scheduler run.
  bool scheduler, plain_like, flag_run;
  // The machine, which does not change under a run. coproc: coprocessors
  // to sync (with none, syncing is a no-op).
  Snes* snes;
  Cart* cart;
  bool sa1_cart, coproc;
  // The switches and forms it runs under.
  // literal_capture: capture on in the literal form, which syncs the beam
  // after every step as well.
  const BridgeLoopDiag* diag;
  bool diag_any, ibr, capture, literal_capture, reference, apu_lean;
  uint32_t cap;
  int64_t flush_thresh;
  // A general pre-opcode hook (one that may change any register or look at
  // the machine), and the one opcode a hook acts before (-1: any).
  bool hook_literal;
  int hook_only;
  // The literal form works out the next PC and runs the checks after a
  // step for every op (after_mask kOpAny); the fast form only for the ops
  // that need them (flow_after, lean_after; the first step runs them all).
  bool literal_steps;
  uint8_t flow_after, lean_after, after_mask;
  // Whether the CPU record's registers and the beam are brought up to date
  // after every step (asked again after each bounce).
  bool regs_every_step, beam_every_step;

  // The step: the last step's op and address and where that op went on in
  // line (kInLine: where the PC stands). The step count lives in the loop
  // itself: the record's address reaches the interpreter and the files
  // beside the loop, so that all of the record stays in memory, and the
  // count is asked at every step.
  uint32_t prev_pc;
  uint8_t prev_op;
  uint32_t expected_next;
  bool first_step;
  // Rare work before the next step (kSp*).
  uint32_t special;
  // The beam's next event, and what the quiet steps before it owe.
  uint64_t beam_at;
  BridgeStepEvents owed;
  // Capture's periodic checkpoint: the count of 16,384 steps last asked.
  uint64_t checkpoint_mark;

  // The entry path: the addresses and opcodes of the first 8 steps.
  uint32_t head_pc[8];
  uint8_t head_op[8];
  int head_n;
  QuiesceWatch quiet;
  BridgeYieldGate gate;
  BridgeRunTrace trace;
  BridgeEdgeCache edges;
  BridgeCostCache costs;
  BridgeGapCache gaps;
  BridgeCallTargets calls;
  // Last, so that the windows go back before the owed beam is settled.
  BridgeRomWindowRun rom_window;
};

// The resume address set, with its resume-ring entry.
inline void resume_set(uint32_t to, uint8_t site, uint16_t s) {
  interp_note_resume(g_br.lle_resume_pc24, to, site, kResumeSet, s);
  g_br.lle_resume_pc24 = to & 0xFFFFFF;
}

// ---- the wait-loop shortcuts of quiescent runs (interp_bridge_waits.cpp) ----

// The $C0:84B2 wait loop (LDA $D9 / BEQ back), simulated instead of
// interpreted: 1 when the slice ended, 0 when the loop was left (PC at
// $84B6), -1 when the skip does not apply.
int bridge_d9_wait_skip(CpuState* cpu, Interp816& in);

// Known VBlank waits on HVBJOY: guest time jumps to the first loop pass at
// or after the awaited edge. Only without a deadline (the frame drivers
// always set one, so this stays idle under them).
inline constexpr uint32_t k_vblank_wait_pcs[] = {0xC0849E, 0xC084A1, 0xC084A3, 0xC084A6, 0xC20B51, 0xC20B57,
                                                 0xC20B82, 0xC20B87, 0xC2DB39, 0xC2DB3E, 0xC618D1, 0xC618D6,
                                                 0xC8F40F, 0xC8F414, 0xC8F425, 0xC8F42A, 0xCA6D13, 0xCA6D18,
                                                 0xCC0538, 0xCC053D, 0xCC054E, 0xCC0553};

// Whether pc is one of them, with a bit per hash of the addresses asked
// first: most steps of the game run in those banks.
constexpr uint32_t vblank_wait_hash(uint32_t pc) { return (pc * 0x9E3779B1u) >> 24; }
struct VblankWaitBits {
  uint64_t w[4];
};
constexpr VblankWaitBits vblank_wait_bits() {
  VblankWaitBits b{};
  for (uint32_t a : k_vblank_wait_pcs) b.w[vblank_wait_hash(a) >> 6] |= 1ull << (vblank_wait_hash(a) & 63);
  return b;
}
inline constexpr VblankWaitBits kVblankWaitBits = vblank_wait_bits();
inline bool vblank_wait_pc(uint32_t pc) {
  const uint32_t h = vblank_wait_hash(pc);
  if (!(kVblankWaitBits.w[h >> 6] >> (h & 63) & 1)) return false;
  for (uint32_t a : k_vblank_wait_pcs)
    if (a == pc) return true;
  return false;
}

// pc: one of the known waits (the caller asks vblank_wait_pc).
void bridge_vblank_fast_forward(CpuState* cpu, uint32_t pc);

// ---- the paths that need a yield address (interp_bridge_yield_paths.cpp) ----

// True when the run ends here (it finishes with 1). watch: a form that may
// print RERIRERIRU_IBRWATCH lines; the lean forms never ask whether the run
// is watched.
bool bridge_yield_paths(BridgeRun& r, uint32_t pc, uint32_t step, bool watch);

// ---- the bounce into translated code (interp_bridge_bounce.cpp) ----

// The translated routine for the call at pc (op) to target, run on g_cpu
// and its result settled: the run goes on at the PC the interpreter now
// holds (with the step count started again: a resume task's normal
// return), or returns `result`.
enum class BounceEnd : uint8_t { kGoOn, kGoOnCountAgain, kEnd };
BounceEnd bridge_bounce(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t target, bool lean_capture,
                        uint32_t& result);
// After a bounce or a hook: everything asked again (the loop's caches of
// what the call may have changed, the bus counting, the rare work).
void bridge_run_after_call_out(BridgeRun& r, bool lean_capture);
// The finish with 1: registers to the CPU record, pending APU time handed over.
uint32_t bridge_run_finish(BridgeRun& r);
