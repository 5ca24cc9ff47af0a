// The run loop's notes of what it met, kept per run so that a loop's
// repeats skip the look-ups of the tables they stand for: its call
// targets, its recent edges and, under coverage capture, the cost entries
// of its instructions and its call gaps. Internal to the run loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/program_module.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "interp/interp816.h"

// What the run knows of its call targets: whether the bounce list excludes
// one and whether it has a translated body for the current E, M and X (none
// in emulation mode, so a note taken in native mode does not answer there).
// Both only change with the program selection, the exclusion list or the
// cart, none of which moves while a run is on; targets in work RAM are
// asked every time (their guard hashes live bytes).
struct BridgeCallTarget {
  uint32_t key;      // target | (e << 2 | variant) << 24 | kValid; 0 = empty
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

struct BridgeCallTargets {
  BridgeCallTarget slot[16];
  BridgeCallTarget scratch;  // work-RAM targets: never kept
  BridgeCallTarget& find(const CpuState* cpu, uint32_t target) {
    uint32_t bank = (target >> 16) & 0xFF;
    if (bank == 0x7E || bank == 0x7F) {
      scratch = BridgeCallTarget{0, -1, -1};
      return scratch;
    }
    uint32_t key = (target & 0xFFFFFF) | (uint32_t)(cpu->flag_e ? 4 : 0) << 24 | (uint32_t)(cpu->flag_m ? 2 : 0) << 24 |
                   (uint32_t)(cpu->flag_x ? 1 : 0) << 24 | BridgeCallTarget::kValid;
    BridgeCallTarget& c = slot[(target ^ (target >> 5) ^ (target >> 16)) & 15];
    if (c.key != key) c = BridgeCallTarget{key, -1, -1};
    return c;
  }
};

// The run's own note of the edges it took last: an entry stands for the
// ring entry of its key while that still lies among the last 8, where the
// ring's lookup would find it too (no two of one key lie that close), so
// that a loop's edges skip the hash and its index. Other notes only add
// entries or counts, which leaves every entry standing for its own.
struct BridgeEdgeCache {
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
struct BridgeCostCache {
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
struct BridgeGapCache {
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
  static uint32_t flags_of(const Interp816& in, uint8_t kind) {
    uint32_t f;
    std::memcpy(&f, &in.flag_x, 4);
    return (f & 0xFFFFFF) | (uint32_t)kind << 24;
  }
  // (The mask keeps the compiler from sharing the step's widened PC, which
  // it would then keep on the stack at every step.)
  static uint64_t key_of(uint32_t site, uint32_t target) { return (site & 0xFFFFFF) | (uint64_t)target << 32; }
  __attribute__((always_inline)) void observe(uint32_t site, uint32_t target, const Interp816& in, uint8_t kind) {
    const uint32_t f = flags_of(in, kind);
    const uint64_t k = key_of(site, target);
    const uint32_t i = site & 15;
    if (__builtin_expect(key[i] == k && flags[i] == f && kept[i].record, 1) &&
        tier2_observer_hit(kept[i], sequence, (uint32_t)snes_frame_counter))
      return;
    miss(site, target, in, kind);
  }
  // The slot, key and flags worked out again from the arguments, so that
  // every argument goes in a register: one passed on the stack makes the
  // run loop keep a frame pointer, a register fewer for its step.
  __attribute__((noinline)) void miss(uint32_t site, uint32_t target, const Interp816& in, uint8_t kind) {
    const uint32_t f = flags_of(in, kind);
    const uint64_t k = key_of(site, target);
    const uint32_t i = site & 15;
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
