// The interpreter bridge: runs untranslated guest code on Interp816 against
// the live g_cpu, schedules it against master-clock deadlines, bounces calls
// into translated routines and settles what they return.
#pragma once

#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"

#include <cstdint>
#include <cstdio>

struct CpuState;
struct Interp816;

// Run results: 0 = bailed (step cap), 1 = finished or slice ended,
// n + 2 = unwind code n from a translated callee, passed on.
uint32_t interp_bridge_run_until_quiescent(CpuState* cpu, uint32_t pc24);
uint32_t interp_bridge_run_interrupt(CpuState* cpu, uint32_t pc24);
uint32_t interp_bridge_run(CpuState* cpu, uint32_t pc24);
uint32_t interp_bridge_run_loop(CpuState* cpu, uint32_t pc24, uint32_t yield_pc, uint16_t flag_addr,
                                uint8_t flag_value);
uint32_t interp_bridge_run_scheduler(CpuState* cpu, uint32_t pc24, uint32_t yield_pc, uint16_t flag_addr);
uint32_t interp_bridge_resume_task(CpuState* cpu, uint32_t pc24, uint16_t exit_s, const uint32_t* stops, int count);

void interp_bridge_set_master_deadline(uint64_t master);
uint32_t interp_bridge_lle_resume_pc();
void interp_bridge_set_lle_resume_pc(uint32_t pc24);
bool interp_bridge_lle_took_wai();
bool interp_bridge_lle_took_quiescent();

// Protocol for translated code.
bool interp_bridge_lle_master_deadline_reached(CpuState* cpu);
// The deadline interp_bridge_set_master_deadline set (0: none), so that a
// block start tests it in line before the full rule above.
extern const uint64_t& g_interp_bridge_master_deadline;
inline uint64_t interp_bridge_master_deadline() { return g_interp_bridge_master_deadline; }
uint32_t interp_bridge_lle_yield_unwind(CpuState* cpu, uint32_t resume_pc24);
bool interp_bridge_has_direct_paired_bounce();
bool interp_bridge_return_targets_owner(uint16_t return_s, uint16_t s);
bool interp_bridge_in_lle_scheduler();

// Fallback dispatch: run an untranslated target on the interpreter.
uint32_t interp_tier_dispatch(CpuState* cpu, uint32_t target);
uint32_t interp_tier_dispatch_interrupt(CpuState* cpu, uint32_t target);
uint32_t interp_tier_dispatch_tail(CpuState* cpu, uint32_t target, uint32_t site, uint16_t exit_s,
                                   uint8_t return_bytes);
uint32_t interp_tier_dispatch_tail_ex(CpuState* cpu, uint32_t target, uint32_t site, uint16_t exit_s,
                                      uint8_t return_bytes, int site_kind_flag);
uint32_t interp_tier_dispatch_balanced(CpuState* cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                       uint8_t return_bytes, int site_kind_flag);
uint32_t interp_tier_dispatch_popped_return(CpuState* cpu, uint32_t target, uint32_t site, uint16_t restore_s);
uint32_t interp_tier_dispatch_rewritten_return(CpuState* cpu, uint32_t target, uint32_t site);
uint32_t interp_tier_run_call_frame(CpuState* cpu, uint32_t target, uint32_t site, uint8_t pushed,
                                    uint32_t* return_out);
uint32_t interp_tier_run_call(CpuState* cpu, uint32_t target, uint32_t site);
uint32_t interp_tier_dispatch_bank_miss(CpuState* cpu, uint32_t target, uint16_t exit_s, uint8_t return_bytes);

// Bus callbacks installed in each run's interpreter instance (ctx = cpu).
uint8_t bridge_bus_read(void* ctx, uint32_t addr);
void bridge_bus_write(void* ctx, uint32_t addr, uint8_t value);
bool bridge_bus_read_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out);
bool bridge_bus_write_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t value, int32_t rmw);

// Registers and flags of a run's interpreter into the guest CPU record
// (inline: the run loop copies them on every step).
inline void sync_interp_to_cpu(const Interp816* in, CpuState* cpu) {
  cpu->A = in->a;
  cpu->X = in->x;
  cpu->Y = in->y;
  cpu->S = in->sp;
  cpu->D = in->dp;
  cpu->PB = in->pb;
  cpu->DB = in->db;
  cpu->flag_c = in->flag_c;
  cpu->flag_z = in->flag_z;
  cpu->flag_v = in->flag_v;
  cpu->flag_n = in->flag_n;
  cpu->flag_i = in->flag_i;
  cpu->flag_d = in->flag_d;
  cpu->flag_x = in->flag_x;
  cpu->flag_m = in->flag_m;
  cpu->flag_e = in->flag_e;
  cpu->P = (uint8_t)(in->flag_n * 128 + in->flag_v * 64 + in->flag_m * 32 + in->flag_x * 16 + in->flag_d * 8 +
                     in->flag_i * 4 + in->flag_z * 2 + in->flag_c);
}

constexpr uint32_t kInterpBridgeRbStateSize = 584;
uint32_t interp_bridge_rb_state_size();
void interp_bridge_rb_state_save(uint8_t* buffer);
void interp_bridge_rb_state_load(const uint8_t* buffer);

using InterpPreOpcodeHook = void (*)(CpuState* cpu, uint32_t pc24);
void interp_bridge_set_lle_bounce_exclusions(const uint32_t* list, int n);
int interp_bridge_set_scheduler_aot_policy(int p);
bool interp_bridge_add_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook hook);
// The main CPU's pre-opcode hook (a title's patch on the interpreter that
// runs the main CPU; never on a coprocessor's instance). Null removes it.
// A hook that may change PB, PC, S, D, DB or the flags, or that looks at the
// machine (the beam, I/O) other than code bytes, makes every step take the
// literal bookkeeping; one declared `registers_only` changes at most A, X, Y
// and the step's cycles and reads only code, so runs keep their fast form.
// A hook that does nothing before any opcode but `only_opcode` (0-255; -1:
// it may act before any) need not be called before the others: the fast
// form leaves it out where it knows the opcode for sure.
void interp_bridge_set_main_pre_opcode_hook(Interp816PreOpcodeHookFn hook, void* ctx, bool registers_only = false,
                                            int only_opcode = -1);
void interp_bridge_set_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook hook);
void interp_bridge_pre_opcode_redirect(uint32_t pc24);
void interp_bridge_reset_dynamic_cache();
bool rtl_aot_node_denied(uint32_t pc24);
int interp816_opcode_hook();

// Back to the start values of every scheduling field (depths, owners, a
// travelling yield, the bounce base); the frame step calls it before each
// frame so that a cut-off frame cannot leave them raised.
void interp_bridge_reset_scheduling_state();

// Per-run state shared between the bridge and its run loop.
extern uint64_t g_interp_bridge_steps;
extern uint64_t g_interp_bridge_bounces;
extern uint64_t g_interp_bridge_write_epoch;
using InterpPcHook = void (*)(uint32_t pc24, uint8_t m, uint8_t x);
extern InterpPcHook g_interp_bridge_pc_hook;
extern InterpPcHook g_interp_bridge_bounce_hook;
// Called when a run reaches the step cap, once its registers and its APU
// time are handed back: the run's entry and where it stopped. The program
// leaves it unset (the run ends with 0, as from a return); a test that must
// not pass a run cut there sets one, which may throw.
using InterpStepCapHook = void (*)(uint32_t entry24, uint32_t pc24);
extern InterpStepCapHook g_interp_bridge_step_cap_hook;

// Diagnostic rings.
struct ItraceRecord {
  uint32_t pc24;
  uint32_t frame;
  uint16_t s;
  uint8_t opcode;
  uint8_t zero;
};
struct InterpEdge {
  uint32_t from;
  uint32_t to;
  uint32_t first_frame;
  uint32_t last_frame;
  uint32_t count;
  uint16_t s;
  uint8_t kind;
  uint8_t opcode;
};
struct ResumeRecord {
  uint32_t from;
  uint32_t to;
  uint32_t frame;
  uint16_t s;
  uint8_t site;
  uint8_t kind;
  uint8_t bridge_depth;
  uint8_t sched_depth;
};
enum InterpEdgeKind : uint8_t {
  kEdgeBranch = 1,
  kEdgeJump = 2,
  kEdgeCall = 3,
  kEdgeReturn = 4,
  kEdgeVector = 5,
  kEdgeExternal = 6,
  kEdgeAotCall = 7,
  kEdgeEntry = 8,
};
enum ResumeSite : uint8_t {
  kSiteIrqPending, kSiteDeadline, kSiteD9Irq, kSiteD9Deadline, kSiteQuiescent, kSiteStablePoll,
  kSiteJoypadWait, kSiteNestedHandoff, kSiteYieldFlag, kSiteWai, kSiteDeadlineUnwind, kSiteYieldUnwind,
  kSiteYieldPrimitive, kSiteStepCap, kSiteExternal, kSiteRollback, kSiteRti, kSiteStp,
};
enum ResumeKind : uint8_t { kResumeSet, kResumeUnwindArm, kResumeUnwindConsume, kResumeRestore };

constexpr uint32_t kItraceRecentSize = 8192;
constexpr uint32_t kInterpEdgeRingSize = 16384;
constexpr uint32_t kResumeRingSize = 1024;
extern ItraceRecord g_itrace_recent[kItraceRecentSize];
extern uint64_t g_itrace_recent_n;
extern InterpEdge g_interp_edges[kInterpEdgeRingSize];
extern uint64_t g_interp_edges_n;
extern ResumeRecord g_resume_ring[kResumeRingSize];
extern uint64_t g_resume_ring_n;

void interp_bridge_dump_recent_steps(int n, FILE* f);
void interp_bridge_dump_recent_edges(int n, FILE* f);
void interp_bridge_dump_resume_ring(int n, FILE* f);
void interp_bridge_dump_recent(int n, FILE* f);
uint64_t interp_bridge_edge_total();
uint32_t interp_bridge_edge_capacity();
bool interp_bridge_edge_get(uint64_t i, InterpEdge* out);
uint64_t interp_bridge_resume_total();
uint32_t interp_bridge_resume_capacity();
bool interp_bridge_resume_get(uint64_t i, ResumeRecord* out);
const char* interp_bridge_resume_site_name(int i);
const char* interp_bridge_resume_kind_name(int i);
const char* interp_bridge_edge_kind_name(int i);

// Internal notes of the bridge (rings and coverage records). An edge adds
// to the count of an entry of the same from, to and kind among the last 8,
// else it is a new entry.
void interp_note_edge(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s);
void interp_note_resume(uint32_t from, uint32_t to, uint8_t site, uint8_t kind, uint16_t s);
extern int32_t snes_frame_counter;
inline void interp_note_step(uint32_t pc24, uint16_t s, uint8_t opcode) {
  ItraceRecord& r = g_itrace_recent[g_itrace_recent_n % kItraceRecentSize];
  r.pc24 = pc24;
  r.frame = (uint32_t)snes_frame_counter;
  r.s = s;
  r.opcode = opcode;  // zero stays 0: nothing else writes the ring
  g_itrace_recent_n++;
}
// Where the newest entry of a (from, to, kind) lies, by a hash of the three
// (ring count + 1; 0 = none). An entry is only added when none of its key
// lies among the last 8, so no two of one key are that close: one found
// there is the one a scan of the 8 would find first. A slot another key
// took over, or a stale count, only sends the note to the scan.
constexpr uint32_t kInterpEdgeIndexSize = 256;
extern uint64_t g_interp_edge_newest[kInterpEdgeIndexSize];
inline uint32_t interp_edge_slot(uint32_t from, uint32_t to, uint8_t kind) {
  return ((from * 0x9E3779B1u) ^ (to * 0x85EBCA6Bu) ^ ((uint32_t)kind * 0xC2B2AE35u)) >> 24;
}
// Both return the ring count + 1 of the entry the edge went to.
uint64_t interp_note_edge_scan(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s);
inline uint64_t interp_note_edge_fast(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s) {
  to &= 0xFFFFFF;
  const uint64_t n = g_interp_edges_n;
  const uint64_t newest = g_interp_edge_newest[interp_edge_slot(from, to, kind)];
  if (newest && newest <= n && n - newest < 8) {
    InterpEdge& e = g_interp_edges[(newest - 1) % kInterpEdgeRingSize];
    if (e.to == to && e.from == from && e.kind == kind) {
      e.count++;
      e.last_frame = (uint32_t)snes_frame_counter;
      return newest;
    }
  }
  return interp_note_edge_scan(from, to, kind, opcode, s);
}
int tier2_discover(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int before_run);
void tier2_record(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int type);
// Every 16,384th interpreted instruction while capture is on.
void tier2_periodic_checkpoint();
void ram_routine_note(uint32_t addr, uint32_t site, uint8_t flag_code);

// Coverage capture on the run loop's lean form (the default) or on its
// literal per-step form, whose records it must equal.
void interp_bridge_set_lean_capture(bool on);
bool interp_bridge_lean_capture();

// Reference mode: the run loop keeps every piece of per-step bookkeeping in
// its literal form (quiescence records scanned in full on every step, the
// beam synced and the registers carried along after every instruction, the
// APU handed its time on every writing step and caught up cycle by cycle).
// The fast form skips, defers or batches what cannot be observed; the two
// must end every frame in the same guest state. Off by default;
// RERIRERIRU_BRIDGE_REFERENCE (any value not empty and not starting with "0")
// turns it on for the process, the setter overrides either.
void interp_bridge_set_reference_mode(bool on);
bool interp_bridge_reference_mode();

// APU hand-over. In the fast form the run loop's per-step hand-overs only
// work out where the APU clock would stand and owe it the cycles; whatever
// looks at the APU (its ports, the frame end, save states, the upload
// shortcut) settles them first, so the APU is seen exactly where the
// per-step form would have left it. _locked: the caller holds the audio lock.
void interp_bridge_apu_settle();
void interp_bridge_apu_settle_locked();
// Drops owed APU cycles and beam syncs without running them (the machine
// is going away).
void interp_bridge_forget_owed();
uint64_t interp_bridge_apu_owed_cycles();
// The beam's side of the same: the run loop's skipped per-step syncs.
void interp_bridge_beam_settle();
// The beam's line and dot as a settle would leave them, without settling:
// worked out where the owed stretch only moves the beam along its line,
// else where the beam stands (the audio trace's beam probe; null pointers
// are skipped).
void interp_bridge_beam_view(int* line, int* dot);
// Master time of writing steps whose hand-overs the fast form batched and
// has not accounted yet (0 wherever anything can look at the APU).
uint64_t interp_bridge_apu_batched_master();
// Counts of per-step hand-overs only accounted, of beam syncs skipped and
// of writing steps' hand-overs batched since the process started (all 0 in
// the reference mode). Null pointers are skipped.
void interp_bridge_lazy_counts(uint64_t* apu_accounted, uint64_t* beam_skipped, uint64_t* apu_batched = nullptr);

// Test controls: the flush threshold and the step cap normally come from
// the environment once per process.
void interp_bridge_set_step_cap_for_test(uint32_t cap);
void interp_bridge_set_apu_flush_threshold_for_test(int64_t threshold);
uint64_t interp_bridge_apu_pending_master();
