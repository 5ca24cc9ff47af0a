// The interpreter run loop: one routine for scheduler slices, plain runs,
// interrupt runs and resume-task runs, with bounces into translated code.
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl.h"
#include "runtime/core/coverage_seam.h"
#include "runtime/core/cpu_state.h"
#include "runtime/interp/interp816.h"
#include "runtime/core/interp_bridge.h"
#include "runtime/core/interp_bridge_internal.h"
#include "runtime/core/program_module.h"
#include "runtime/core/rtl_apu.h"
#include "runtime/core/tier2_capture.h"
#include "snes/machine/cart.h"
#include "snes/coproc/cx4.h"
#include "snes/coproc/sa1.h"
#include "snes/coproc/sdd1.h"
#include "snes/coproc/superfx.h"
#include "snes/machine/snes.h"

namespace {

// The words of a record's registers, by value.
struct QuiesceRegs {
  uint64_t w0, w1, w2;
};

// A quiescence record: the registers as the interpreter holds them (A, X,
// Y, S, PC, D, PB, DB and the nine flags lie in 23 bytes in a row), so that
// storing and comparing one is three word moves, with the epochs and the
// step it was taken at.
struct QuiesceRecord {
  uint64_t regs[3];
  uint64_t write_epoch;
  uint64_t read_epoch;
  // The step it was taken at, and its repeat count (0 or 1: a state that
  // matches a repeated one ends the run) above bit 32. A record taken at
  // step 0 counts as not in use.
  uint64_t tag;
  uint64_t pad[2];  // a slot's offset is a shift
};

// The records of a run: a ring of 64 slots by step. Every tag starts at 0
// (not in use), so a scan of all slots skips those never written.
struct QuiesceRing {
  QuiesceRecord rec[64];
};

static_assert(offsetof(Interp816, x) == offsetof(Interp816, a) + 2 && offsetof(Interp816, pc) == offsetof(Interp816, a) + 8 &&
                  offsetof(Interp816, pb) == offsetof(Interp816, a) + 12 &&
                  offsetof(Interp816, flag_c) == offsetof(Interp816, a) + 14 &&
                  offsetof(Interp816, flag_e) == offsetof(Interp816, a) + 22,
              "the registers and flags lie in 23 bytes from A on");
static_assert(offsetof(Interp816, irq_pending) == offsetof(Interp816, a) + 23,
              "the 24th byte is the IRQ line");

// The registers and flags, and the 24th byte: the interpreter's own IRQ
// line, which a bridge run never raises (it takes interrupts by runs of
// their own), so it is 0 in every record. Flag bytes are 0 or 1, so equal
// words mean equal registers.
inline QuiesceRegs take_regs(const Interp816& in) {
  QuiesceRegs r;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&in.a);
  std::memcpy(&r.w0, p, 8);
  std::memcpy(&r.w1, p + 8, 8);
  std::memcpy(&r.w2, p + 16, 8);
  return r;
}

// Of the records in mask, in slot order, the first within 256 steps that
// holds these registers and epochs: -1 when it repeats an earlier one (the
// state is quiescent), else 1 (the new record repeats it); 0 = none.
inline int quiesce_scan(const QuiesceRing& q, QuiesceRegs regs, uint64_t write_epoch, uint64_t read_epoch,
                        uint32_t step, uint64_t mask) {
  while (mask) {
    const int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    const QuiesceRecord& r = q.rec[k];
    const uint32_t at = (uint32_t)r.tag;
    if (!at || (int64_t)step - (int64_t)at > 256) continue;
    if (r.regs[0] != regs.w0 || r.regs[1] != regs.w1 || r.regs[2] != regs.w2 ||
        r.write_epoch != write_epoch || r.read_epoch != read_epoch)
      continue;
    return (r.tag >> 32) ? -1 : 1;
  }
  return 0;
}

// The step's record into its slot.
inline void quiesce_store(QuiesceRing& q, QuiesceRegs regs, uint64_t write_epoch, uint64_t read_epoch,
                          uint32_t step, bool repeat) {
  QuiesceRecord& r = q.rec[step & 63];
  r.regs[0] = regs.w0;
  r.regs[1] = regs.w1;
  r.regs[2] = regs.w2;
  r.write_epoch = write_epoch;
  r.read_epoch = read_epoch;
  r.tag = step | (uint64_t)repeat << 32;
}

inline uint16_t pack_flags(const Interp816& in) {
  return (uint16_t)(in.flag_c | (in.flag_z << 1) | (in.flag_v << 2) | (in.flag_n << 3) | (in.flag_i << 4) |
                    (in.flag_d << 5) | (in.flag_m << 6) | (in.flag_x << 7) | (in.flag_e << 8));
}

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

uint8_t edge_kind_of(uint8_t op) {
  switch (op) {
    case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0: case 0x80: case 0x82:
      return kEdgeBranch;
    case 0x4C: case 0x5C: case 0x6C: case 0x7C: case 0xDC:
      return kEdgeJump;
    case 0x20: case 0x22: case 0xFC:
      return kEdgeCall;
    case 0x40: case 0x60: case 0x6B:
      return kEdgeReturn;
    case 0x00: case 0x02:
      return kEdgeVector;
    default:
      return kEdgeExternal;
  }
}

struct BounceScope {
  uint8_t saved_apu_driving;
  int32_t saved_base;
  int32_t saved_owner;
  BounceScope() : saved_apu_driving(g_interp_apu_driving), saved_base(s_br.bounce_trovik_base),
                  saved_owner(s_br.bounce_owner_depth) {
    g_interp_apu_driving = 0;
    s_br.bounce_trovik_base = g_trovik_stack_top;
    s_br.bounce_owner_depth = s_br.interp_bridge_depth;
  }
  ~BounceScope() {
    s_br.bounce_owner_depth = saved_owner;
    s_br.bounce_trovik_base = saved_base;
    g_interp_apu_driving = saved_apu_driving;
  }
};

// What the run knows of its call targets: whether the bounce list excludes
// one and whether it has a translated body for the current M/X. Both only
// change with the program selection, the exclusion list or the cart, none
// of which moves while a run is on; targets in work RAM are asked every
// time (their guard hashes live bytes).
struct CallTarget {
  uint32_t key;      // target | variant << 24 | kValid; 0 = empty
  int8_t excluded;   // -1 = not asked yet
  int8_t body;       // -1 = not asked yet
  static constexpr uint32_t kValid = 0x80000000u;
  bool is_excluded(uint32_t target) {
    if (excluded < 0) excluded = bridge_target_excluded(target) ? 1 : 0;
    return excluded == 1;
  }
  bool has_body(CpuState* cpu, uint32_t target) {
    if (!key) return cpu_dispatch_has_entry(cpu, target) != 0;
    if (body < 0) body = cpu_dispatch_has_entry(cpu, target) ? 1 : 0;
    return body == 1;
  }
};

struct CallTargets {
  CallTarget slot[16];
  CallTarget scratch;  // work-RAM targets: never kept
  CallTarget& find(const CpuState* cpu, uint32_t target) {
    uint32_t bank = (target >> 16) & 0xFF;
    if (bank == 0x7E || bank == 0x7F) {
      scratch = CallTarget{0, -1, -1};
      return scratch;
    }
    uint32_t key = (target & 0xFFFFFF) | (uint32_t)(cpu->flag_m ? 2 : 0) << 24 | (uint32_t)(cpu->flag_x ? 1 : 0) << 24 |
                   CallTarget::kValid;
    CallTarget& c = slot[(target ^ (target >> 5) ^ (target >> 16)) & 15];
    if (c.key != key) c = CallTarget{key, -1, -1};
    return c;
  }
};

// The run's own note of the edges it took last: an entry stands for the
// ring entry of its key while that still lies among the last 8, where the
// ring's lookup would find it too (no two of one key lie that close), so
// that a loop's edges skip the hash and its index. Other notes only add
// entries or counts, which leaves every entry standing for its own.
struct EdgeCache {
  static constexpr uint64_t kEmpty = ~0ull;  // no key has all bits
  struct Entry {
    uint64_t key;  // from | to << 24 | kind << 48
    uint64_t at;   // the ring entry's count + 1
  };
  // By the low bits of the edge's origin: a loop's transfers lie apart.
  Entry slot[32];
  void clear() {
    for (Entry& e : slot) e = Entry{kEmpty, 0};
  }
  __attribute__((always_inline)) void note(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode, uint16_t s) {
    const uint64_t key = (uint64_t)from | (uint64_t)to << 24 | (uint64_t)kind << 48;
    Entry& e = slot[from & 31];
    if (__builtin_expect(e.key == key && g_interp_edges_n - e.at < 8, 1)) {
      InterpEdge& r = g_interp_edges[(e.at - 1) % kInterpEdgeRingSize];
      r.count++;
      r.last_frame = (uint32_t)snes_frame_counter;
      return;
    }
    e.key = key;
    e.at = miss(from, to, kind, opcode, s);
  }
  __attribute__((noinline)) static uint64_t miss(uint32_t from, uint32_t to, uint8_t kind, uint8_t opcode,
                                                 uint16_t s) {
    return interp_note_edge_fast(from, to, kind, opcode, s);
  }
};

// Coverage capture's note of the cost entries of the run's instructions: a
// bank of slots per flag code (e * 4 + m * 2 + x), and in it a slot by the
// low bits of the address. A hit adds to the entry the table's own probes
// found for that key, as recording the instruction would; a miss asks the
// table. The bank of the current flags is kept rather than worked out at
// every step: the run asks flags() again after each op that sets M, X or E
// and wherever it changes them itself. Cleared after every call out of the
// run, which is also the only way capture can be switched while a run is
// on: `on` is read then, and only a miss asks it (with capture off every
// key stays empty).
struct CostCache {
  uint32_t key[8 * 64];  // the pc; all ones = empty (no pc is)
  Tier2CostEntry* at[8 * 64];
  uint32_t bank;   // the first slot of the current flags' bank
  uint32_t dirty;  // a bit per bank with a slot filled since it was emptied
  bool on;
  void start(const Interp816& in) {
    std::memset(key, 0xFF, sizeof key);
    dirty = 0;
    on = g_tier2_capture_active != 0;
    flags(in);
  }
  void clear(const Interp816& in) {
    for (uint32_t m = dirty; m; m &= m - 1) std::memset(key + __builtin_ctz(m) * 64, 0xFF, 64 * sizeof key[0]);
    dirty = 0;
    on = g_tier2_capture_active != 0;
    flags(in);
  }
  void flags(const Interp816& in) { bank = (in.flag_e * 4u + in.flag_m * 2u + in.flag_x) * 64; }
  __attribute__((always_inline)) void note(uint32_t pc, const Interp816& in, uint32_t cycles) {
    const uint32_t i = (pc & 63) | bank;
    if (__builtin_expect(key[i] == pc, 1)) {
      Tier2CostEntry* c = at[i];
      c->instructions++;
      c->cycles += cycles;
    } else {
      miss(pc, in, cycles);
    }
  }
  // Whole out of line, so that the step keeps nothing of it.
  __attribute__((noinline)) void miss(uint32_t pc, const Interp816& in, uint32_t cycles) {
    if (!on) return;
    Tier2CostEntry* c = tier2_capture_cost_entry(0, pc, in.flag_m * 2u + in.flag_x, in.flag_e);
    if (!c) return;  // counted as dropped
    const uint32_t i = (pc & 63) | bank;
    key[i] = pc;
    at[i] = c;
    dirty |= 1u << (bank / 64);
    c->instructions++;
    c->cycles += cycles;
  }
};
static_assert(offsetof(Interp816, flag_m) == offsetof(Interp816, flag_x) + 1 &&
                  offsetof(Interp816, flag_e) == offsetof(Interp816, flag_x) + 2 &&
                  offsetof(Interp816, irq_pending) == offsetof(Interp816, flag_x) + 3,
              "x, m, e and the IRQ line lie in four bytes in a row");

// Coverage capture's note of the call gaps of the run: the record of each
// (site, target, flags) met, so that a gap met again goes straight to its
// record and, while nothing else is due, observes it in line. Cleared after
// every call out of the run, as records are numbered anew only for a new
// identity; and when a record is created, as records may move then.
struct GapCache {
  uint64_t key[16];    // site | target << 32, by the low bits of the site; all ones = empty
  uint32_t flags[16];  // the flag bytes x, m and e as they lie in the interpreter | kind << 24
  int32_t record[16];
  int32_t ram_routine[16];  // the record's work-RAM routine entry, -1 = not known
  Tier2Observer kept[16];
  uint64_t* sequence;
  void clear() {
    std::memset(key, 0xFF, sizeof key);
    sequence = tier2_capture_sequence_counter();
  }
  __attribute__((always_inline)) void observe(uint32_t site, uint32_t target, const Interp816& in, uint8_t kind) {
    uint32_t f;
    std::memcpy(&f, &in.flag_x, 4);
    f = (f & 0xFFFFFF) | (uint32_t)kind << 24;
    // (The mask keeps the compiler from sharing the step's widened PC, which
    // it would then keep on the stack at every step.)
    const uint64_t k = (site & 0xFFFFFF) | (uint64_t)target << 32;
    const uint32_t i = site & 15;
    if (__builtin_expect(key[i] == k && flags[i] == f && kept[i].record, 1) &&
        tier2_observer_hit(kept[i], sequence, (uint32_t)snes_frame_counter))
      return;
    miss(i, k, f, site, target, in, kind);
  }
  __attribute__((noinline)) void miss(uint32_t i, uint64_t k, uint32_t f, uint32_t site, uint32_t target,
                                      const Interp816& in, uint8_t kind) {
    if (key[i] != k || flags[i] != f) {
      const uint32_t before = tier2_cov_count();
      const int r = tier2_cov_find(site, target, (uint8_t)(in.flag_e * 4u + in.flag_m * 2u + in.flag_x), kind);
      if (r < 0) return;
      if (tier2_cov_count() != before) std::memset(key, 0xFF, sizeof key);
      key[i] = k;
      flags[i] = f;
      record[i] = r;
      ram_routine[i] = -1;
    }
    tier2_cov_observe_at(record[i], &ram_routine[i]);
    kept[i] = tier2_cov_observer(record[i], ram_routine[i]);
  }
};

// Instruction lengths by M and X (index m << 1 | x): immediates of
// accumulator ops take two bytes with M clear, those of LDX/LDY/CPX/CPY with
// X clear. And the ops that end or leave a step's common path: kOpFlow
// marks those after which the PC may be anything but the next instruction
// (every other op leaves it there), kOpAfter those the checks after a step
// look at, kOpFlags those that may set M, X or E, kOpAny every op.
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

struct OpLengths {
  uint8_t len[4][256];
  uint8_t kind[256];  // kOp* bits of the ops the loop treats apart
  uint8_t edge_kind[256];  // what a control transfer after the op is
  OpLengths() {
    for (int op = 0; op < 256; op++) {
      edge_kind[op] = edge_kind_of((uint8_t)op);
      uint8_t k = (op == 0x20 || op == 0x22 || op == 0xFC)   ? kOpCall
                  : (op == 0x60 || op == 0x6B)               ? kOpReturn
                  : op == 0x40                               ? kOpRti
                  : (op == 0x6C || op == 0x7C || op == 0xDC) ? kOpIndirect
                  : (op == 0xCB || op == 0xDB)               ? kOpHalt
                                                             : 0;
      const bool moves = op == 0x44 || op == 0x54;  // MVP/MVN repeat in place
      if (k || moves || edge_kind[op] != kEdgeExternal) k |= kOpFlow;
      // REP, SEP, PLP, XCE and RTI: none of them has an operand whose size
      // M or X sets.
      if (op == 0xC2 || op == 0xE2 || op == 0x28 || op == 0xFB || op == 0x40) k |= kOpFlags;
      kind[op] = (uint8_t)(k | kOpAny);
    }
    for (int mx = 0; mx < 4; mx++)
      for (int op = 0; op < 256; op++) {
        uint32_t n = k_interp_op_len[op];
        if ((op & 0x1F) == 0x09 && !(mx & 2)) n++;
        if ((op == 0xA0 || op == 0xA2 || op == 0xC0 || op == 0xE0) && !(mx & 1)) n++;
        len[mx][op] = (uint8_t)n;
      }
  }
};

const OpLengths& op_lengths() {
  static const OpLengths lengths;
  return lengths;
}

enum : int { kD9Off = 0, kD9On = 1, kD9Unknown = -1 };

}  // namespace

bool bridge_op_falls_through(uint8_t op) { return !(op_lengths().kind[op] & kOpFlow); }
uint32_t bridge_op_length(uint8_t op, bool m, bool x) { return op_lengths().len[(m ? 2 : 0) | (x ? 1 : 0)][op]; }

static int s_d9_bytes = kD9Unknown;

bool bridge_irq_pending() {
  Snes* snes = g_snes;
  if (!snes) return false;
  if (snes->irqCondition) return true;
  Cart* cart = snes->cart;
  if (!cart) return false;
  if (cart->superfx && superfx_irq_pending(cart->superfx)) return true;
  if (cart->cx4 && cx4_irq_pending(cart->cx4)) return true;
  if (cart->sa1 && sa1_cpu_irq_pending(cart->sa1)) return true;
  return false;
}


static bool d9_gate_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_D9FF");
}

static void resume_set(uint32_t to, uint8_t site, uint16_t s) {
  interp_note_resume(s_br.lle_resume_pc24, to, site, kResumeSet, s);
  s_br.lle_resume_pc24 = to & 0xFFFFFF;
}

static void charge_simulated(CpuState* cpu, uint32_t cpu_cycles, uint32_t master) {
  cpu->cycles += cpu_cycles;
  cpu->master_cycles += master;
  if (g_snes) snes_sync_master_clock(g_snes, cpu->master_cycles);
  if (g_snes && g_snes->cart) cart_sync_coprocessors(g_snes->cart, cpu->master_cycles);
  cpu->block_start_master = cpu->master_cycles;
  s_br.apu_pending_master += master;
}

// The $C0:84B2 wait loop (LDA $D9 / BEQ back), simulated instead of
// interpreted. Returns 1 when the slice ended, 0 when the loop was left
// (PC at $84B6) or the skip does not apply.
static int d9_wait_skip(CpuState* cpu, Interp816& in) {
  if (!in.flag_m || in.flag_e || in.pb != 0xC0 || (in.pc != 0x84B2 && in.pc != 0x84B4)) return -1;
  bridge_beam_settle();
  Snes* snes = g_snes;
  if (!snes || !snes->vIrqEnabled || snes->vTimer != 216) return -1;
  if (!d9_gate_enabled()) return -1;
  if (s_d9_bytes == kD9Unknown) {
    uint8_t b0 = bridge_bus_read(cpu, 0xC084B2), b1 = bridge_bus_read(cpu, 0xC084B3);
    uint8_t b2 = bridge_bus_read(cpu, 0xC084B4), b3 = bridge_bus_read(cpu, 0xC084B5);
    s_d9_bytes = (b0 == 0xA5 && b1 == 0xD9 && b2 == 0xF0 && b3 == 0xFC) ? kD9On : kD9Off;
  }
  if (s_d9_bytes != kD9On) return -1;
  uint64_t deadline = s_br.lle_master_deadline;
  auto end_slice = [&](uint8_t site, uint16_t pc) {
    in.pc = pc;
    resume_set(0xC00000 | pc, site, in.sp);
    sync_interp_to_cpu(&in, cpu);
    bridge_apu_flush();
    return 1;
  };
  for (;;) {
    if (snes->irqCondition) return end_slice(kSiteD9Irq, in.pc);
    if (deadline && cpu->master_cycles >= deadline) return end_slice(kSiteD9Deadline, in.pc);
    if (in.pc == 0x84B4) {
      if (in.flag_z) {
        in.pc = 0x84B2;
        charge_simulated(cpu, 3, 18);
        continue;
      }
      in.pc = 0x84B6;
      charge_simulated(cpu, 2, 12);
      return 0;
    }
    charge_simulated(cpu, 3, 18);
    uint8_t v = cpu->wram[0x00D9];
    in.a = (uint16_t)((in.a & 0xFF00) | v);
    in.flag_z = v == 0;
    in.flag_n = v >> 7;
    if (snes->irqCondition) return end_slice(kSiteD9Irq, 0x84B4);
    if (deadline && cpu->master_cycles >= deadline) return end_slice(kSiteD9Deadline, 0x84B4);
    if (in.flag_z) {
      charge_simulated(cpu, 3, 18);
      in.pc = 0x84B2;
      continue;
    }
    in.pc = 0x84B6;
    charge_simulated(cpu, 2, 12);
    return 0;
  }
}

// Known VBlank waits on HVBJOY: guest time jumps to the first loop pass at
// or after the awaited edge. Only without a deadline (the frame drivers
// always set one, so this stays idle under them).
static constexpr uint32_t k_vblank_wait_pcs[] = {0xC0849E, 0xC084A1, 0xC084A3, 0xC084A6, 0xC20B51, 0xC20B57,
                                                 0xC20B82, 0xC20B87, 0xC2DB39, 0xC2DB3E, 0xC618D1, 0xC618D6,
                                                 0xC8F40F, 0xC8F414, 0xC8F425, 0xC8F42A, 0xCA6D13, 0xCA6D18,
                                                 0xCC0538, 0xCC053D, 0xCC054E, 0xCC0553};

// Whether pc is one of them, with a bit per hash of the addresses asked
// first: most steps of the game run in those banks.
static constexpr uint32_t vblank_wait_hash(uint32_t pc) { return (pc * 0x9E3779B1u) >> 24; }
struct VblankWaitBits {
  uint64_t w[4];
};
static constexpr VblankWaitBits vblank_wait_bits() {
  VblankWaitBits b{};
  for (uint32_t a : k_vblank_wait_pcs) b.w[vblank_wait_hash(a) >> 6] |= 1ull << (vblank_wait_hash(a) & 63);
  return b;
}
static constexpr VblankWaitBits kVblankWaitBits = vblank_wait_bits();
static inline bool vblank_wait_pc(uint32_t pc) {
  const uint32_t h = vblank_wait_hash(pc);
  if (!(kVblankWaitBits.w[h >> 6] >> (h & 63) & 1)) return false;
  for (uint32_t a : k_vblank_wait_pcs)
    if (a == pc) return true;
  return false;
}

static bool vff_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_VBLANK_FF");
}

static bool vff_log() {
  static int on = -1;
  return bridge_switch_on(&on, "RERIRERIRU_VFF_LOG");
}

// pc: one of the known waits (the caller asks vblank_wait_pc).
static void vblank_fast_forward(CpuState* cpu, uint32_t pc) {
  if (!vff_enabled()) return;
  bridge_beam_settle();
  Snes* snes = g_snes;
  uint64_t intra = cpu->master_cycles % 357368u;
  if (vff_log())
    std::fprintf(stderr, "[VFF] entry f=%d pc=%06X m=%llu intra=%llu v=%u h=%u beamML=%llu apu_pend=%llu\n",
                 snes_frame_counter, pc, (unsigned long long)cpu->master_cycles, (unsigned long long)intra,
                 snes->vPos, snes->hPos, (unsigned long long)snes->masterClock,
                 (unsigned long long)s_br.apu_pending_master);
  if (snes_frame_counter <= 10 || snes->hIrqEnabled) return;
  auto byte_at = [pc](uint32_t off) -> uint8_t {
    const uint8_t* q = RomPtr((pc & 0xFF0000) | ((pc + off) & 0xFFFF));
    return q ? *q : 0;
  };
  uint8_t p[3] = {byte_at(0), byte_at(1), byte_at(2)};
  uint64_t period;
  uint32_t branch_at;
  if (p[0] == 0xAD && p[1] == 0x12 && p[2] == 0x42) {
    period = 42;
    branch_at = 3;
  } else if (p[0] == 0xAF && p[1] == 0x12 && p[2] == 0x42) {
    period = 48;
    branch_at = 4;
  } else {
    return;
  }
  uint8_t branch = byte_at(branch_at);
  uint32_t v = snes->vPos;
  uint64_t skip = 0;
  if (branch == 0x10 && v >= 1 && v <= 224) {
    if (snes->vIrqEnabled && v < snes->vTimer && snes->vTimer <= 224) {
      uint64_t point = (uint64_t)snes->vTimer * 1364u;
      if (intra < point) {
        uint64_t d = (point - intra - 1) / period * period;
        if (d >= period) skip = d;
      }
    } else if (306900u >= intra + period) {
      skip = (306899u + period - intra) / period * period;
    }
  } else if (branch == 0x30 && v >= 225 && v <= 261 &&
             (!snes->vIrqEnabled || snes->vTimer < v || snes->vTimer > 261)) {
    if (357368u >= intra + period) skip = (357368u - intra) / period * period;
  }
  if (!skip) return;
  if (vff_log())
    std::fprintf(stderr, "[VFF] fire f=%d pc=%06X m=%llu v=%u h=%u d=%llu target=%llu skip=%llu\n",
                 snes_frame_counter, pc, (unsigned long long)cpu->master_cycles, v, snes->hPos,
                 (unsigned long long)period, (unsigned long long)(cpu->master_cycles + skip),
                 (unsigned long long)skip);
  uint64_t rest = s_br.apu_pending_master + skip;
  for (int i = 0; i < 64 && rest; i++) {
    uint64_t piece = rest < 188220u ? rest : 188220u;
    s_br.apu_pending_master = piece;
    bridge_apu_flush();
    rest -= piece;
  }
  s_br.apu_pending_master = rest;
  cpu->master_cycles += skip;
  snes_sync_master_clock(snes, cpu->master_cycles);
}

static void step_cap_report(CpuState* cpu, const Interp816& in, const InterpRunArgs& args, uint8_t op,
                            const uint32_t* head_pc, const uint8_t* head_op, int head_n) {
  static int reports = 0;
  static uint32_t last_diag_pc = 0xFFFFFFFF;
  uint32_t pc = cur_pc(in);
  if (reports < 32) {
    reports++;
    uint8_t flag = args.mode != 0 ? cpu->wram[args.flag_addr & 0x1FFF] : 0;
    std::fprintf(stderr, "[interp_cap] entry=$%06X last=$%06X op=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X flag=$%02X\n",
                 args.entry, pc, op, in.flag_m, in.flag_x, in.db, in.sp, in.a, flag);
    std::fprintf(stderr, "[interp_cap] head:");
    for (int i = 0; i < head_n; i++) std::fprintf(stderr, " $%06X/%02X", head_pc[i], head_op[i]);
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

// ---- diagnostic switches (read once) ----

namespace {
struct LoopDiag {
  bool any;
  bool trace;
  bool dtrace;
  bool xce;
  bool badpb;
  bool c2watch;
  long pctrace;
  bool cyc;
  unsigned long cyc_lo, cyc_hi;
};

struct RunTrace {
  uint32_t pc[256];
  uint8_t op[256];
  uint64_t n;
};
}  // namespace

// RERIRERIRU_IBRWATCH: runs whose entry lies in the range (and frame) print
// their calls, returns and consumed yields.
static bool ibr_watched(uint32_t entry) {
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

static const LoopDiag& loop_diag() {
  static LoopDiag d;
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

static void itrace_dump(uint32_t entry, const RunTrace& t, const uint32_t* head_pc, const uint8_t* head_op,
                        int head_n) {
  std::fprintf(stderr, "[interp_trace] BAIL entry=$%06X total_steps=%ld\n", entry, (long)t.n);
  std::fprintf(stderr, "[interp_trace] entry path:\n");
  for (int i = 0; i < head_n; i++) std::fprintf(stderr, "    [%d] $%06X op=$%02X\n", i, head_pc[i], head_op[i]);
  long last = (long)(t.n < 48 ? t.n : 48);
  std::fprintf(stderr, "[interp_trace] last %ld steps (the spin):\n", last);
  for (uint64_t i = t.n - (uint64_t)last; i < t.n; i++)
    std::fprintf(stderr, "    $%06X op=$%02X\n", t.pc[i % 256], t.op[i % 256]);
}

static void trace_prior(const RunTrace& t, int max) {
  uint64_t k = t.n < (uint64_t)max ? t.n : (uint64_t)max;
  for (uint64_t i = t.n - k; i < t.n; i++) std::fprintf(stderr, " $%06X/%02X", t.pc[i % 256], t.op[i % 256]);
  std::fprintf(stderr, "\n");
}

// Before an instruction executes.
static void diag_before(const LoopDiag& d, RunTrace& t, const Interp816& in, uint32_t pc, uint8_t op, uint32_t step,
                        uint32_t prev_pc, uint32_t entry, const uint32_t* head_pc, const uint8_t* head_op,
                        int head_n) {
  uint8_t bank = (uint8_t)(pc >> 16);
  if (d.badpb && ((bank >= 0x40 && bank <= 0x7D) || bank >= 0xC0)) {
    std::fprintf(stderr,
                 "[trap-badpb] interp entered PB=$%02X at pc=$%06X op=$%02X frame=%d sp=$%04X — corrupted control "
                 "transfer\n",
                 bank, pc, op, snes_frame_counter, in.sp);
    itrace_dump(entry, t, head_pc, head_op, head_n);
    interp_bridge_dump_recent(512, stderr);
    std::fflush(nullptr);
    std::exit(43);
  }
  if (d.trace) {
    static int low_reports = 0, cop_reports = 0;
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

// After it executed.
static void diag_after(const LoopDiag& d, const Interp816& in, uint32_t pc, uint8_t op, uint32_t step,
                       int32_t cycles, uint64_t delta, uint16_t d_before, uint16_t s_before, uint8_t e_before,
                       uint8_t c_before) {
  if (d.pctrace > 0 && step < 4)
    std::fprintf(stderr, "[pctrace] step=%ld post-runOpcode cyc=%d pc=%02X:%04X\n", (long)step, cycles, in.pb, in.pc);
  if (d.dtrace && in.dp != d_before)
    std::fprintf(stderr, "[interp_d] f=%d pc=$%06X op=$%02X D=$%04X->$%04X S=$%04X->$%04X\n", snes_frame_counter, pc,
                 op, d_before, in.dp, s_before, in.sp);
  if (d.xce && op == 0xFB)
    std::fprintf(stderr, "[xce] f=%d pc=$%06X e=%d->%d sp=$%04X\n", snes_frame_counter, pc, e_before, c_before, in.sp);
  if (d.cyc && pc >= d.cyc_lo && pc <= d.cyc_hi) {
    uint32_t internal = (uint32_t)cycles > s_br.bus_cycles ? (uint32_t)cycles - s_br.bus_cycles : 0;
    std::fprintf(stderr,
                 "[cyc] f=%d pc=$%06X op=$%02X cyc=%d bus_xfers=%u bus_master=%llu internal=%u master_delta=%llu\n",
                 snes_frame_counter, pc, op, cycles, s_br.bus_cycles, (unsigned long long)s_br.bus_master, internal,
                 (unsigned long long)delta);
  }
}

// ---- paths that need a yield address ----
// Yield-flag scheduler runs, and plain runs nested inside one, watch for
// the guest waiting on the scheduler's flag or polling without progress,
// and hand control back instead of spinning until the step cap.

static bool pollgate_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_POLLGATE");
}

static bool yield_diag_enabled() {
  static int v = -1;
  if (v < 0) v = std::getenv("RERIRERIRU_YIELD_DIAG") ? 1 : 0;
  return v == 1;
}

struct PollRecord {
  uint32_t pc;
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  uint16_t flags;
  uint64_t write_epoch, read_epoch;
  int64_t step;
  bool used;
};

struct YieldGate {
  PollRecord rec[4];
  int next;
};

static bool same_poll_state(const PollRecord& a, const PollRecord& b) {
  return a.pc == b.pc && a.a == b.a && a.x == b.x && a.y == b.y && a.s == b.s && a.d == b.d && a.db == b.db &&
         a.pb == b.pb && a.flags == b.flags && a.write_epoch == b.write_epoch && a.read_epoch == b.read_epoch;
}

// A code byte for the gates: a real bus read that does not count as volatile.
static uint8_t gate_peek(CpuState* cpu, uint32_t bank, uint32_t addr) {
  uint64_t v = s_br.volatile_read_epoch;
  uint8_t b = bridge_bus_read(cpu, bank | (addr & 0xFFFF));
  s_br.volatile_read_epoch = v;
  return b;
}

static void arm_yield(uint8_t site, uint32_t to, uint16_t sp) {
  interp_note_resume(s_br.unwind_active ? s_br.unwind_pc24 : 0, to, site, kResumeUnwindArm, sp);
  s_br.unwind_active = true;
  s_br.unwind_pc24 = to & 0xFFFFFF;
  s_br.unwind_owner_depth = s_br.interp_bridge_depth - 1;
  s_br.unwind_is_deadline = false;
}

// Scheduler runs end their slice at `to`; plain runs arm a yield for the
// level that owns the scheduler.
static void cooperative_yield(bool scheduler, uint8_t site, uint32_t to, uint16_t sp) {
  if (scheduler)
    resume_set(to, site, sp);
  else
    arm_yield(site, to, sp);
}

// True when the run ends here (the caller finishes with 1). kWatch: the
// run's forms that may print RERIRERIRU_IBRWATCH lines; the lean forms never
// ask whether the run is watched.
template <bool kWatch>
static bool yield_paths(CpuState* cpu, Interp816& in, const InterpRunArgs& args, bool scheduler, bool plain_like,
                        YieldGate& g, uint32_t pc, uint32_t prev_pc, bool first_step, uint32_t step) {
  const bool flag_run = scheduler && args.mode != -2;
  const bool nested = plain_like && s_br.lle_sched_depth > 0 && s_br.sched_yield_pc != 0 &&
                      s_br.sched_yield_pc != -2 && s_br.interp_bridge_depth >= 2;
  if (!flag_run && !nested) return false;
  const uint32_t bank = pc & 0xFF0000;
  if (pollgate_enabled()) {
    if (!first_step && (prev_pc & 0xFF0000) == bank && pc <= prev_pc && prev_pc - pc <= 64) {
      PollRecord cur{pc,    in.a,  in.x,  in.y,  in.sp, in.dp, in.db, in.pb, pack_flags(in), g_interp_bridge_write_epoch,
                     s_br.volatile_read_epoch, (int64_t)step, true};
      int slot = -1;
      for (int i = 0; i < 4; i++)
        if (g.rec[i].used && g.rec[i].pc == pc) slot = i;
      if (slot >= 0 && (int64_t)step - g.rec[slot].step <= 256 && same_poll_state(g.rec[slot], cur)) {
        cooperative_yield(scheduler, kSiteStablePoll, pc, in.sp);
        return true;
      }
      if (slot < 0) {
        slot = g.next;
        g.next = (g.next + 1) & 3;
      }
      g.rec[slot] = cur;
    }
    if (in.flag_z && gate_peek(cpu, bank, pc) == 0xF0) {
      // BEQ back to "LDA $4218 / BNE +5 / LDA $4219": a wait for a joypad press.
      static const uint8_t kJoypadWait[8] = {0xAD, 0x18, 0x42, 0xD0, 0x05, 0xAD, 0x19, 0x42};
      int8_t off = (int8_t)gate_peek(cpu, bank, pc + 1);
      bool wait = off < 0;
      for (int i = 0; i < 8 && wait; i++) wait = gate_peek(cpu, bank, pc - 8 + i) == kJoypadWait[i];
      if (wait) {
        cooperative_yield(scheduler, kSiteJoypadWait, bank | ((pc + 2 + off) & 0xFFFF), in.sp);
        return true;
      }
    }
  }
  const uint32_t ypc = (uint32_t)(flag_run ? args.mode : s_br.sched_yield_pc);
  if ((pc & 0x7FFFFF) != (ypc & 0x7FFFFF)) return false;
  const uint16_t faddr = flag_run ? args.flag_addr : s_br.sched_yield_flag_addr;
  const uint8_t want = flag_run ? args.flag_value : s_br.sched_yield_flag_value;
  const uint8_t flag = bridge_bus_read(cpu, faddr);  // the flag's bank-$00 address
  if (!flag_run) {
    if (flag != want) return false;
    arm_yield(kSiteNestedHandoff, pc, in.sp);
    if (kWatch && ibr_watched(args.entry))
      std::fprintf(stderr, "[ibr] nested yield hand-off -> $%06X sp=$%04X flag=$%02X owner_depth=%d\n", pc, in.sp,
                   flag, s_br.unwind_owner_depth);
    return true;
  }
  static int diag_lines = 0;
  if (yield_diag_enabled() && diag_lines < 64) {
    diag_lines++;
    std::fprintf(stderr, "[yield_diag] pc=$%06X flag=$%02X want=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X z=%u\n", pc,
                 flag, want, in.flag_m, in.flag_x, in.db, in.sp, in.a, in.flag_z);
  }
  if (flag == want) {
    resume_set(pc, kSiteYieldFlag, in.sp);
    return true;
  }
  // "LDA flag / BNE -5": the wait itself. Read the flag as a byte from the
  // program's bank, and give the slice back after a few passes.
  if (gate_peek(cpu, bank, pc) == 0xAD && gate_peek(cpu, bank, pc + 1) == (uint8_t)faddr &&
      gate_peek(cpu, bank, pc + 2) == (uint8_t)(faddr >> 8) && gate_peek(cpu, bank, pc + 3) == 0xD0 &&
      gate_peek(cpu, bank, pc + 4) == 0xFB) {
    in.flag_m = 1;
    in.db = in.pb;
    if (step > 16) return true;
  }
  return false;
}

// Pairing the loop's clock and epoch words into vector registers costs more
// moves than it saves.
#if defined(__GNUC__) && !defined(__clang__)
#define BRIDGE_LOOP_SCALAR __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define BRIDGE_LOOP_SCALAR
#endif

static bool s_lean_capture = true;

void interp_bridge_set_lean_capture(bool on) { s_lean_capture = on; }
bool interp_bridge_lean_capture() { return s_lean_capture; }

// kLean: no reference mode, diagnostics or watched entry, so that the
// common run carries none of their tests; coverage capture only with
// kCapture, which records in the lean form's own way. kQuiet: a quiescent
// run (mode -2), whose per-step checks the other kinds leave out.
template <bool kLean, bool kQuiet, bool kLive, bool kCapture = false>
BRIDGE_LOOP_SCALAR static uint32_t run_loop(CpuState* cpu_arg, const InterpRunArgs& args) {
  // kLive: the run is on g_cpu (every run of the game), whose address the
  // steps then need not keep.
  CpuState* const cpu = kLive ? &g_cpu : cpu_arg;
  const LoopDiag& diag = loop_diag();
  const bool diag_any = !kLean && diag.any;
  RunTrace trace;
  trace.n = 0;
  Interp816 in;
  std::memset(&in, 0, sizeof in);
  in.bus_ctx = cpu;
  in.read_byte = bridge_bus_read;
  in.write_byte = bridge_bus_write;
  in.read_word_hook = bridge_bus_read_word;
  in.write_word_hook = bridge_bus_write_word;
  in.fetch_word_hook = 1;  // bridge_bus_read_word has the byte reads' side effects
  in.brk_report = 1;
  in.pre_opcode_hook = s_br.main_hook;
  in.pre_opcode_ctx = s_br.main_hook_ctx;
  load_interp_from_cpu(in, cpu);
  in.pb = (uint8_t)(args.entry >> 16);
  in.pc = (uint16_t)args.entry;
  // A stopped CPU runs nothing until a reset; the resume address stays.
  if (cpu->stopped) {
    resume_set(args.entry, kSiteStp, cpu->S);
    return 1u;
  }

  constexpr bool quiescent = kQuiet;
  const bool scheduler = args.mode != 0;
  const bool plain_like = args.mode == 0 && !args.interrupt;
  const bool flag_run = scheduler && args.mode != -2;  // yield_paths' own test
  const uint32_t cap = bridge_step_cap();
  const int64_t flush_thresh = bridge_apu_flush_threshold();
  // The machine does not change under a run.
  Snes* const snes = g_snes;
  Cart* cart = snes ? snes->cart : nullptr;
  const bool sa1_cart = cart && cart->type == kCartSa1 && cart->sa1;
  // Coprocessors exist for the life of a run; with none, syncing is a no-op.
  const bool coproc = cart && (cart->superfx || cart->cx4 || cart->dsp1 || cart->sa1 || cart->sdd1);
  const bool capture = kCapture || (!kLean && tier2_capture_enabled());
  const bool reference = !kLean && interp_bridge_reference_mode();
  // The writing step's lean hand-over (the switches and the machine it
  // depends on do not change under a run).
  const bool apu_lean = !reference && bridge_apu_write_lean();

  interp_note_edge(0, args.entry, kEdgeEntry, 0, in.sp);
  const bool ibr = !kLean && ibr_watched(args.entry);
  if (ibr)
    std::fprintf(stderr, "[ibr] ENTER frame=%d pc=$%06X s_exit=$%04X cpu->S=$%04X\n", snes_frame_counter, args.entry,
                 args.exit_s, cpu->S);

  YieldGate gate;
  std::memset(&gate, 0, sizeof gate);
  QuiesceRing q;
  if (quiescent)
    for (QuiesceRecord& r : q.rec) r.tag = 0;
  uint64_t mark_write = g_interp_bridge_write_epoch;
  uint64_t mark_progress = s_br.dynamic_progress_epoch;
  // The fast form's view of the records: the epochs of the current run of
  // equal epochs, the step it started at and a bit per program counter
  // (mod 64) it stored. Both epochs only grow, so no record of an earlier
  // run can match while they keep growing: a scan need only ask the slots
  // of the steps since the run started, whose records the epochs then tell
  // apart as in the plain scan. A run that sees an epoch go back takes the
  // plain scan from then on (its filter then holds every counter).
  uint64_t run_write = mark_write, run_read = s_br.continuous_read_epoch;
  uint64_t run_filter = reference ? ~0ull : 0;
  uint32_t run_start = 0;
  bool fast_scan = !reference;  // off for good once an epoch went back

  const OpLengths& lengths = op_lengths();
  uint32_t head_pc[8];
  uint8_t head_op[8];
  int head_n = 0;
  uint32_t step = 0;
  uint32_t prev_pc = 0;
  uint8_t prev_op = 0;
  // Where the last step's op went on in line (kInLine: wherever the PC now
  // stands; the paths that move it before the next fetch pin it first).
  constexpr uint32_t kInLine = 0xFFFFFFFFu;
  uint32_t expected_next = kInLine;  // the first step notes no edge
  bool first_step = true;
  // The slots a scan asks: those of the run's steps so far, all of them
  // once the run is 64 steps long (or the step count started again under
  // it), and all of them in the plain scan.
  auto scan_mask = [&]() -> uint64_t {
    const uint32_t len = step - run_start;
    if (!fast_scan || len >= 64) return ~0ull;
    return std::rotl(((1ull << len) - 1), (int)(run_start & 63));
  };

  auto finish1 = [&]() -> uint32_t {
    sync_interp_to_cpu(&in, cpu);
    bridge_apu_flush();
    return 1u;
  };

  // The CPU record's registers are read by hooks, bounces, the frame driver
  // and diagnostics, never by the machine behind the bus. Each of those
  // paths copies them itself, so the fast form copies them on every step
  // only where a write observer or a diagnostic looks at them mid-run.
  bool regs_every_step = reference || diag_any || cpu_write_observers_read_registers();
  // The beam likewise: synced after every step only where something might
  // look at it mid-run without going through the bus; else once the CPU
  // reaches its next event or touches anything but work RAM and ROM. The
  // first step always syncs, and every way out of the run settles.
  // A hook that only changes A, X, Y or the cycles and reads only code sees
  // nothing the fast form keeps lazily, and leaves every op's flow as it is.
  const bool hook_literal = in.pre_opcode_hook && !s_br.main_hook_registers_only;
  // A hook for one opcode is left out of the steps whose opcode came from
  // the ROM window (the step's own fetch reads the same byte there); the
  // literal form calls it before every step.
  const int hook_only = reference ? -1 : s_br.main_hook_only;
  // The literal form with capture on syncs the beam after every step as well.
  bool beam_every_step = regs_every_step || (capture && !kLean) || hook_literal;
  // The steps between two of the CPU's events (the next refresh line, the
  // beam's next event, a quiescent run's deadline) only move the clocks:
  // s_br.beam_sync_at holds the first of them (0 = at the next step), and
  // the refresh charge and the beam sync of those steps are owed to
  // s_br.beam_owed_to, the clock of the last of them. Both are exact
  // whenever they are settled: a refresh charge only ever adds up the time
  // since the last, and the beam steps to the same clock either way.
  s_br.beam_sync_at = 0;
  uint64_t beam_at = 0;  // the beam's next event
  struct StepEventsOnExit {
    bool refresh_owed = false;
    uint64_t beam_skipped = 0;
    void settle() {
      if (refresh_owed) snes_refresh_charge_at(s_br.beam_owed_to);
      refresh_owed = false;
      bridge_beam_settle();
    }
    ~StepEventsOnExit() {
      settle();
      s_br.beam_skipped += beam_skipped;
      s_br.bus_timing_active = false;
    }
  } owed;
  // Rare work on the way into a step, in one word: the literal IRQ and
  // deadline checks of a quiescent run (after the first step only where an
  // IRQ is up or the deadline was reached), the entry path of the run, the
  // PC hook and register copies, and hooks, yields and resume stops; and
  // right before the step, the PC hook and a hook for one opcode.
  enum : uint32_t {
    kSpChecks = 1,
    kSpHead = 2,
    kSpPcHook = 4,
    kSpPaths = 8,
    kSpHookOnly = 16,
    kSpBefore = kSpChecks | kSpHead | kSpPcHook | kSpPaths,
  };
  auto run_special = [&]() -> uint32_t {
    uint32_t w = 0;
    if (hook_only >= 0) w |= kSpHookOnly;
    if (regs_every_step || g_interp_bridge_pc_hook) w |= kSpPcHook;
    if (s_pre_opcode_hook_count || flag_run || (plain_like && s_br.lle_sched_depth > 0) || args.resume_task)
      w |= kSpPaths;
    return w;
  };
  uint32_t special = kSpChecks | kSpHead | run_special();
  EdgeCache edges;
  edges.clear();
  CostCache costs;
  GapCache gaps;
  if constexpr (kCapture) {
    costs.start(in);
    gaps.clear();
  }
  // Capture's checkpoint (a flush at most once a second) after every
  // 16,384 steps as the literal form, asked at the steps that meet an event
  // rather than at each step; a run meets one every line at least.
  uint64_t checkpoint_mark = g_interp_bridge_steps >> 14;
  auto capture_checkpoint = [&]() {
    if (__builtin_expect((g_interp_bridge_steps >> 14) == checkpoint_mark, 1)) return;
    checkpoint_mark = g_interp_bridge_steps >> 14;
    tier2_periodic_checkpoint();
  };
  // After a bounce or a hook: everything asked again.
  auto out_call_done = [&]() __attribute__((noinline)) {
    if constexpr (kCapture) {
      costs.clear(in);
      gaps.clear();
    }
    s_br.bus_timing_active = true;
    special = (special & kSpHead) | kSpChecks | run_special();
    s_br.beam_sync_at = 0;
  };
  // A step that reached s_br.beam_sync_at: the literal refresh charge and
  // beam sync (or the beam owed), and the next event.
  auto step_events = [&]() __attribute__((noinline)) {
    snes_refresh_charge_at(cpu->master_cycles);
    const uint64_t now = cpu->master_cycles;
    cpu->block_start_master = now;
    if (snes) {
      if (beam_every_step || s_br.beam_sync_at == 0 || now >= beam_at) {
        snes_sync_master_clock(snes, now);
        s_br.beam_owed = false;
        beam_at = snes_beam_quiet_until(snes);
      } else {
        s_br.beam_owed = true;
        s_br.beam_owed_to = now;
        s_br.beam_skipped++;
      }
      if (coproc) cart_sync_coprocessors(cart, now);
    }
    special &= ~kSpChecks;
    if (reference || (snes && snes->irqCondition) || coproc) special |= kSpChecks;
    const uint64_t deadline = s_br.lle_master_deadline;
    if (quiescent && deadline && now >= deadline) special |= kSpChecks;
    if (beam_every_step || !snes) {
      s_br.beam_sync_at = 0;
      return;
    }
    // Quiet until the refresh charge passes a line, the beam's next event or
    // the deadline; settles from here on are no-ops until a quiet step.
    const uint64_t upto = g_refresh_charged_upto, phase = s_refresh_phase;
    uint64_t until = (upto && now >= upto && phase < 1364) ? upto + (1364 - phase) : 1;
    if (beam_at < until) until = beam_at;
    if (quiescent && deadline && deadline < until) until = deadline;
    if (until == 0) until = 1;
    s_br.beam_sync_at = until;
    s_br.beam_owed_to = now;
    s_br.beam_owed = true;
    owed.refresh_owed = true;
  };
  // The literal form works out the next PC and runs the checks after a
  // step for every op; the fast form only for the ops that need them (the
  // first step runs them all).
  const bool literal_steps = reference || hook_literal;
  // With capture, the ops that set flags come that way as well (their
  // next instruction is the one in line, as the literal form works out).
  const uint8_t flow_after = (literal_steps ? 0 : kOpFlow) | (kCapture ? kOpFlags : 0);
  const uint8_t lean_after = literal_steps ? kOpAny : kOpAfter;
  uint8_t after_mask = kOpAny;
  cpu->block_start_master = cpu->master_cycles;
  // The bus counts the accesses of a run's steps; the counts are cleared
  // right before each step, so reads between steps do not matter, and a
  // nested run (a bounce) turns the counting off on its way out.
  s_br.bus_timing_active = true;
  BridgeRomWindowRun rom_window_run;
  CallTargets calls;
  std::memset(&calls, 0, sizeof calls);

  // A quiescent run's work before a step: the wait-loop shortcuts and the
  // quiescence record. 0 = go on, 1 = the run ends with 1 as it stands, 2 =
  // it ends quiescent (finish1). With `late`, the record itself is left to
  // store_record after the opcode's fetch (nothing moves the registers in
  // between): its words are read a little longer after the last step's
  // narrower stores to them, which the loads then no longer wait on.
  uint64_t rec_write = 0, rec_read = 0;
  bool rec_repeat = false;
  auto store_record = [&]() __attribute__((always_inline)) {
    quiesce_store(q, take_regs(in), rec_write, rec_read, step, rec_repeat);
  };
  auto quiet_step = [&](uint32_t& pc, bool late) __attribute__((always_inline)) -> int {
    // The wait-loop shortcuts all lie in banks $C0 on.
    if ((reference || in.pb >= 0xC0) && !in.flag_i && snes) {
      if (expected_next == kInLine && !first_step) expected_next = pc;
      // Both shortcuts are asked only at their own addresses (their first
      // tests, in line: most steps of the game pass here).
      int r = in.pb == 0xC0 && (in.pc == 0x84B2 || in.pc == 0x84B4) ? d9_wait_skip(cpu, in) : -1;
      if (r == 1) return 1;
      if (r == 0) {
        sync_interp_to_cpu(&in, cpu);
        pc = cur_pc(in);
        step++;
      } else if (!s_br.lle_master_deadline && vblank_wait_pc(pc)) {
        vblank_fast_forward(cpu, pc);
      }
      cpu->block_start_master = cpu->master_cycles;
    }
    // Quiescence: an identical state seen again within the last 64 steps,
    // twice, with no write and no dynamic read in between. Of the records
    // that match, the one in the lowest slot counts, as a plain scan of
    // the ring in slot order finds it. The fast form asks only the current
    // run of equal epochs, and only where its filter of program counters
    // holds this one.
    const uint64_t write_epoch = g_interp_bridge_write_epoch, read_epoch = s_br.continuous_read_epoch;
    const uint64_t hbit = 1ull << (pc & 63);
    int found;
    if (((write_epoch ^ run_write) | (read_epoch ^ run_read)) == 0) {
      found = (run_filter & hbit) ? quiesce_scan(q, take_regs(in), write_epoch, read_epoch, step, scan_mask()) : 0;
      run_filter |= hbit;
    } else if (fast_scan && write_epoch >= run_write && read_epoch >= run_read) {
      // A new run of equal epochs: nothing before it can match.
      run_write = write_epoch;
      run_read = read_epoch;
      run_start = step;
      run_filter = hbit;
      found = 0;
    } else {
      fast_scan = false;
      run_filter = ~0ull;
      found = quiesce_scan(q, take_regs(in), write_epoch, read_epoch, step, ~0ull);
    }
    if (found < 0) {
      resume_set(pc, kSiteQuiescent, in.sp);
      s_br.lle_quiescent_yield = true;
      return 2;
    }
    rec_write = write_epoch;
    rec_read = read_epoch;
    rec_repeat = found > 0;
    if (!late) store_record();
    return 0;
  };
  // A writing or reading step that moved a quiescent run on: the writing
  // step's APU hand-over, and the step count starts again.
  auto progress_after = [&]() __attribute__((always_inline)) {
    if (!quiescent) return;
    if (g_interp_bridge_write_epoch != mark_write || s_br.dynamic_progress_epoch != mark_progress) {
      bridge_apu_write_step_fast(apu_lean);
      step = 0;
      mark_write = g_interp_bridge_write_epoch;
      mark_progress = s_br.dynamic_progress_epoch;
    }
  };

  // The step's notes: the step ring, and an edge where the PC is not where
  // the last step's op went on. The literal form works out where the op
  // goes on in line here, under the M and X it starts with (a general hook
  // may change them before the op); the fast form only after the step, for
  // the ops that may go elsewhere, none of which has an operand whose size
  // M or X sets, so that it need not wait for the op's kind before the step.
  auto notes = [&](uint32_t pc, uint8_t op) __attribute__((always_inline)) {
    interp_note_step(pc, in.sp, op);
    if (__builtin_expect(expected_next != kInLine, 0)) {
      if (pc != expected_next) {
        if constexpr (kLean)
          edges.note(prev_pc, pc, lengths.edge_kind[prev_op], prev_op, in.sp);
        else
          interp_note_edge_fast(prev_pc, pc, lengths.edge_kind[prev_op], prev_op, in.sp);
      }
      expected_next = kInLine;
    }
    if (literal_steps)
      expected_next = (pc & 0xFF0000) | ((pc + lengths.len[in.flag_m << 1 | in.flag_x][op]) & 0xFFFF);
  };

  for (;;) {
    // All rare work on the way into a step is asked in one test.
    uint32_t pc;
    uint8_t op, opf;
    if (__builtin_expect(special & kSpBefore, 0)) {
      // 1. Registers round trip: hooks, bounces and the frame driver work on g_cpu.
      if (special & kSpPcHook) {
        if (expected_next == kInLine && !first_step) expected_next = cur_pc(in);
        sync_interp_to_cpu(&in, cpu);
        if (g_interp_bridge_pc_hook) {
          owed.settle();
          bridge_apu_take_batch();
        }
        debug_on_block_enter(cur_pc(in), in.a, in.x, in.y);
        // Only a PC hook can have changed g_cpu since the last step's copy (the
        // bounce and hook paths reload themselves).
        if (g_interp_bridge_pc_hook) {
          load_interp_from_cpu(in, cpu);
          cpu->block_start_master = cpu->master_cycles;
          out_call_done();
        }
      }
      pc = cur_pc(in);

      // 2. Slice-ending conditions of a quiescent run.
      if (quiescent && (special & kSpChecks)) {
        if (step > 0 && !in.flag_i && ((snes && snes->irqCondition) || (coproc && bridge_irq_pending()))) {
          resume_set(pc, kSiteIrqPending, in.sp);
          return finish1();
        }
        if (s_br.lle_master_deadline && cpu->master_cycles >= s_br.lle_master_deadline) {
          resume_set(pc, kSiteDeadline, in.sp);
          return finish1();
        }
      }
      if (quiescent) {
        const int r = quiet_step(pc, false);
        if (r == 1) return 1;
        if (r == 2) return finish1();
      }

      if (special & kSpPaths) {
        if (expected_next == kInLine && !first_step) expected_next = pc;
        // 3. Pre-opcode hooks.
        if (s_pre_opcode_hook_count) {
          uint32_t key = pc & 0x7FFFFF;
          bool redirected = false, called = false;
          for (int i = 0; i < s_pre_opcode_hook_count; i++) {
            if (s_pre_opcode_hooks[i].addr23 != key) continue;
            sync_interp_to_cpu(&in, cpu);
            owed.settle();
            s_br.beam_sync_at = 0;
            bridge_apu_take_batch();
            s_br.pre_opcode_redirect_valid = false;
            s_pre_opcode_hooks[i].hook(cpu, pc);
            called = true;
            load_interp_from_cpu(in, cpu);
            if (s_br.pre_opcode_redirect_valid) {
              s_br.pre_opcode_redirect_valid = false;
              in.pb = (uint8_t)(s_br.pre_opcode_redirect_pc24 >> 16);
              in.pc = (uint16_t)s_br.pre_opcode_redirect_pc24;
              redirected = true;
              break;
            }
          }
          if (called) {
            cpu->block_start_master = cpu->master_cycles;
            out_call_done();
          }
          if (redirected) {
            if (++step >= cap) {
              step_cap_report(cpu, in, args, 0, head_pc, head_op, head_n);
              break;
            }
            continue;
          }
        }

        // 4. The paths that need a yield address.
        if ((flag_run || (plain_like && s_br.lle_sched_depth > 0)) &&
            yield_paths<!kLean>(cpu, in, args, scheduler, plain_like, gate, pc, prev_pc, first_step, step))
          return finish1();
        if constexpr (kCapture) costs.flags(in);  // a flag wait sets M

        // 5. Resume-task stops.
        if (args.resume_task) {
          for (int i = 0; i < args.nstops; i++) {
            if ((args.stops[i] & 0x7FFFFF) != (pc & 0x7FFFFF)) continue;
            sync_interp_to_cpu(&in, cpu);
            bridge_apu_flush();
            owed.settle();
            if (cpu_dispatch_has_entry(cpu, pc)) cpu_dispatch_pc_paired(cpu, pc, 0);
            return 1;
          }
        }
      }

      // 6-9. Fetch, bookkeeping, fall-through and call detection.
      // Nothing reads the bus between this fetch and the step's own, unless a
      // PC hook or a diagnostic runs in between: those see the real read.
      op = (special & kSpPcHook) ? bridge_bus_read(cpu, pc) : bridge_peek_opcode24(cpu, pc);
      if (special & kSpHead) {
        head_pc[head_n] = pc;
        head_op[head_n] = op;
        if (++head_n == 8) special &= ~kSpHead;
      }
    } else {
      pc = cur_pc(in);
      if (quiescent) {
        const int r = quiet_step(pc, true);
        if (r == 1) return 1;
        if (r == 2) return finish1();
      }
      op = bridge_peek_opcode24(cpu, pc);
      if (quiescent) store_record();
    }
    notes(pc, op);

    uint16_t d_before = in.dp, s_before_step = in.sp;
    uint8_t e_before = in.flag_e, c_before = in.flag_c;
    if (diag_any) diag_before(diag, trace, in, pc, op, step, prev_pc, args.entry, head_pc, head_op, head_n);

    // 10. Execute.
    s_br.bus_master = 0;
    s_br.bus_cycles = 0;
    g_interp_wlog_pc24 = pc;
    if (__builtin_expect(special & (kSpPcHook | kSpHookOnly), 0)) {
      if (special & kSpPcHook) {
        cpu->block_start_master = cpu->master_cycles;
        if (g_interp_bridge_pc_hook) g_interp_bridge_pc_hook(pc, in.flag_m, in.flag_x);
      }
      if (special & kSpHookOnly)
        in.pre_opcode_hook =
            op != hook_only && (pc & 0xFF8000) == s_br.win_fast ? nullptr : s_br.main_hook;
    }
    int32_t cycles = interp816_runOpcode(&in);
    opf = lengths.kind[op];
    // Where the next instruction lies, worked out only after ops that may
    // go elsewhere: every other op leaves the PC right there. Nothing reads
    // it before the next step.
    // (With capture the common path is laid out for the ops that go on in line.)
    if (kCapture ? __builtin_expect((opf & flow_after) != 0, 0) : (opf & flow_after) != 0) {
      expected_next = (pc & 0xFF0000) | ((pc + lengths.len[3][op]) & 0xFFFF);
      if constexpr (kCapture)
        if (opf & kOpFlags) costs.flags(in);
    }

    // 11. Time.
    if (cycles < 1) cycles = 1;
    if constexpr (kCapture) {
      costs.note(pc, in, (uint32_t)cycles);
    } else if (capture) {
      tier2_capture_instruction(pc, in.flag_m * 2u + in.flag_x, in.flag_e, cycles);
      if ((g_interp_bridge_steps & 16383) == 16383) tier2_periodic_checkpoint();
    }
    g_interp_bridge_steps++;
    uint64_t delta = s_br.bus_master;
    if (s_br.bus_cycles < (uint32_t)cycles) delta += (uint64_t)((uint32_t)cycles - s_br.bus_cycles) * 6;
    if (diag_any) diag_after(diag, in, pc, op, step, cycles, delta, d_before, s_before_step, e_before, c_before);
    cpu->cycles += (uint64_t)cycles;
    const uint64_t now = cpu->master_cycles + delta;
    cpu->master_cycles = now;
    // A quiet step owes the refresh charge and the beam sync. 12. APU time
    // (on an SA-1 cart only where its frame timeline does not count it).
    if (__builtin_expect(!coproc, 1)) {
      if (now < s_br.beam_sync_at) {
        cpu->block_start_master = now;
        s_br.beam_owed_to = now;
        owed.beam_skipped++;
      } else {
        step_events();
        if constexpr (kCapture) capture_checkpoint();
      }
      s_br.apu_pending_master += delta;
    } else {
      if (now < s_br.beam_sync_at) {
        cpu->block_start_master = now;
        s_br.beam_owed_to = now;
        owed.beam_skipped++;
        cart_sync_coprocessors(cart, now);
      } else {
        step_events();
        if constexpr (kCapture) capture_checkpoint();
      }
      if (!sa1_cart || rtl_apu_extended_frame_timing() || !rtl_apu_frame_timeline_active())
        s_br.apu_pending_master += delta;
    }
    if ((int64_t)s_br.apu_pending_master >= flush_thresh) bridge_apu_step_flush();

    // The checks after a step, for the ops that need them (every op on the
    // first step).
    if (!(opf & after_mask)) {
      progress_after();
    } else {
      // STP: the CPU stays stopped past this run, whatever kind it is.
      if (in.stopped) {
        cpu->stopped = 1;
        resume_set(cur_pc(in), kSiteStp, in.sp);
        return finish1();
      }

      // 13. WAI and progress.
      progress_after();
      if (scheduler) {
        if (in.waiting) {
          in.waiting = 0;
          cpu->waiting = 1;
          s_br.lle_wai_yield = true;
          resume_set(cur_pc(in), kSiteWai, in.sp);
          return finish1();
        }
      } else {
        in.waiting = 0;
      }

      // 14. RTI ends an interrupt run; the popped address is where the
      // interrupted program resumes (a handler may have rewritten it).
      if ((opf & kOpRti) && args.interrupt) {
        resume_set(cur_pc(in), kSiteRti, in.sp);
        return finish1();
      }

      // 15. First step.
      if (first_step && args.first_step_out) *args.first_step_out = cur_pc(in);

      // 16. Indirect jumps to a target without a translated body (only
      // coverage capture asks; the lean form skips the register copy, which
      // every reader of the CPU record makes itself).
      if ((opf & kOpIndirect) && (!kLean || capture)) {
        sync_interp_to_cpu(&in, cpu);
        uint32_t to = cur_pc(in);
        if constexpr (kCapture) {
          // The call targets' note answers as the dispatch would (a jump
          // table's targets repeat as a loop's calls do).
          if (!calls.find(cpu, to).has_body(cpu, to))
            gaps.observe(pc, to, in, kTier2SiteGotoGap);
        } else if (capture && !cpu_dispatch_has_entry(cpu, to)) {
          tier2_record(pc, to, bridge_entry_flag_code(cpu), 4, 2);
        }
      }

      // 17. Calls: bounce into translated code or interpret the target.
      if (opf & kOpCall) {
        const uint32_t call_len = op == 0x22 ? 4 : 3;
        sync_interp_to_cpu(&in, cpu);
        uint32_t target = cur_pc(in);
        bool bounce = true;
        if (scheduler && !bridge_scheduler_bounces_enabled()) bounce = false;
        CallTarget& known = calls.find(cpu, target);
        if (bounce && known.is_excluded(target)) bounce = false;
        bool has_body = known.has_body(cpu, target);
        if (!has_body && capture) {
          if constexpr (kCapture)
            gaps.observe(pc, target, in, kTier2SiteCallGap);
          else
            tier2_record(pc, target, bridge_entry_flag_code(cpu), 3, 2);
        }
        if (ibr && !(bounce && has_body))
          std::fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X (interp into target) sp=$%04X\n", op,
                       pc, target, cpu->S);
        if (bounce && has_body) {
          uint16_t s_before = cpu->S;
          if ((int64_t)s_br.apu_pending_master >= flush_thresh) bridge_apu_flush();
          bridge_apu_take_batch();
          owed.settle();
          g_interp_bridge_bounces++;
          uint32_t result;
          {
            BounceScope scope;
            if (g_interp_bridge_bounce_hook) g_interp_bridge_bounce_hook(target, cpu->flag_m, cpu->flag_x);
            s_br.next_unwind_is_deadline = false;
            interp_note_edge(pc, target, kEdgeAotCall, op, cpu->S);
            g_interp_wlog_pc24 = 0;
            result = cpu_dispatch_pc_paired(cpu, target, op == 0x22 ? 3 : 2);
          }
          load_interp_from_cpu(in, cpu);
          regs_every_step = reference || diag_any || cpu_write_observers_read_registers();
          beam_every_step = regs_every_step || (capture && !kLean) || hook_literal;
          cpu->block_start_master = cpu->master_cycles;
          out_call_done();
          if (ibr)
            std::fprintf(stderr,
                         "[ibr] call op=$%02X pc=$%06X -> $%06X sp_pre=$%04X aot_ret=%d sp_post=$%04X\n", op,
                         pc, target, s_before, (int)result, cpu->S);
          uint32_t inl = cpu_dispatch_inline_arg_bytes(target);
          auto continue_after = [&]() {
            uint32_t next = (pc + call_len + inl) & 0xFFFFFF;
            in.pb = (uint8_t)(next >> 16);
            in.pc = (uint16_t)next;
            if (args.resume_task) step = 0;
          };
          if (result == 0) {
            continue_after();
          } else if (s_br.unwind_active && s_br.unwind_is_deadline) {
            if (scheduler) {
              uint32_t to = s_br.unwind_pc24;
              s_br.unwind_active = false;
              s_br.unwind_owner_depth = 0;
              s_br.unwind_is_deadline = false;
              interp_note_resume(s_br.lle_resume_pc24, to, kSiteDeadlineUnwind, kResumeSet, cpu->S);
              s_br.lle_resume_pc24 = to;
              bridge_apu_flush();
              return 1;
            }
            return finish1();
          } else if (s_br.unwind_active && s_br.interp_bridge_depth != s_br.unwind_owner_depth) {
            return 1;
          } else if (s_br.unwind_active) {
            uint32_t to = s_br.unwind_pc24;
            if (snes_frame_counter > 5389 && std::getenv("RERIRERIRU_YIELD_STACK_DIAG"))
              std::fprintf(stderr,
                           "[yield_stack] frame=%d bounce=$%06X sp_pre=$%04X sp_unwind=$%04X resume=$%06X\n",
                           snes_frame_counter, target, s_before, cpu->S, to);
            interp_note_resume(pc, to, kSiteYieldUnwind, kResumeUnwindConsume, cpu->S);
            if (ibr)
              std::fprintf(stderr, "[ibr] yield-unwind -> $%06X sp=$%04X yield_pc=$%06X sched=%d depth=%d\n",
                           to, cpu->S, to, s_br.lle_sched_depth, s_br.interp_bridge_depth);
            s_br.unwind_active = false;
            s_br.unwind_owner_depth = 0;
            s_br.unwind_is_deadline = false;
            load_interp_from_cpu(in, cpu);
            if constexpr (kCapture) costs.flags(in);
            in.pb = (uint8_t)(to >> 16);
            in.pc = (uint16_t)to;
            interp_note_edge(pc, to, kEdgeExternal, op, cpu->S);
          } else {
            bool beyond = !scheduler && (int16_t)(uint16_t)(cpu->S - args.exit_s) > 0;
            if (result == 1 && !beyond) {
              continue_after();
            } else if (scheduler) {
              static int nlr_lines = 0;
              if (nlr_lines < 8) {
                nlr_lines++;
                std::fprintf(stderr,
                             "[interp_bridge] yield-mode NLR exit (non-unwind) _air=%u target=$%06X frame=%d "
                             "site=$%06X sp_pre=$%04X sp=$%04X s_enter=$%04X - contained bail\n",
                             result, target, snes_frame_counter, pc, s_before, cpu->S, args.exit_s);
              }
              bridge_apu_flush();
              return 0;
            } else {
              return s_br.interp_bridge_depth > 1 ? result + 2 : 1;
            }
          }
        }
      }

      // 18. A return that leaves the entry frame ends a plain run.
      if (ibr && (opf & kOpReturn) && plain_like)
        std::fprintf(stderr, "[ibr] ret  op=$%02X pc=$%06X sp=$%04X (s_enter=$%04X exit=%d)\n", op,
                     cur_pc(in), in.sp, args.exit_s, args.exit_s < in.sp ? 1 : 0);
      if ((opf & kOpReturn) && plain_like && args.exit_s < in.sp) {
        if (args.return_out) *args.return_out = cur_pc(in);
        return finish1();
      }
      // The first step always comes this way.
      first_step = false;
      after_mask = lean_after;
    }

    // 19. Next step.
    prev_pc = pc;
    prev_op = op;
    if (++step >= cap) {
      step_cap_report(cpu, in, args, op, head_pc, head_op, head_n);
      if (!kLean && diag.trace) {
        itrace_dump(args.entry, trace, head_pc, head_op, head_n);
        interp_bridge_dump_recent_edges(64, stderr);
        interp_bridge_dump_resume_ring(32, stderr);
      }
      break;
    }
  }

  // Step cap: bail; a scheduler slice resumes here next time.
  if (!args.interrupt) resume_set(cur_pc(in), kSiteStepCap, in.sp);
  sync_interp_to_cpu(&in, cpu);
  bridge_apu_flush();
  return 0;
}

uint32_t interp_run_loop(CpuState* cpu, const InterpRunArgs& args) {
  const bool quiet = args.mode == -2;
  if (!interp_bridge_reference_mode() && !loop_diag().any && !ibr_watched(args.entry)) {
    if (tier2_capture_enabled()) {
      // A general pre-opcode hook may set any flag before any op, which
      // the lean form's cost note does not ask at every step.
      const bool general_hook = s_br.main_hook && !s_br.main_hook_registers_only;
      if (cpu == &g_cpu && s_lean_capture && !general_hook)
        return quiet ? run_loop<true, true, true, true>(cpu, args) : run_loop<true, false, true, true>(cpu, args);
      return quiet ? run_loop<false, true, false>(cpu, args) : run_loop<false, false, false>(cpu, args);
    }
    if (cpu == &g_cpu)
      return quiet ? run_loop<true, true, true>(cpu, args) : run_loop<true, false, true>(cpu, args);
    return quiet ? run_loop<true, true, false>(cpu, args) : run_loop<true, false, false>(cpu, args);
  }
  return quiet ? run_loop<false, true, false>(cpu, args) : run_loop<false, false, false>(cpu, args);
}
