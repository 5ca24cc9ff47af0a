// Quiescence of a scheduler slice: the run loop's records of the last 64
// steps' state, and the test whether the guest has gone idle (an identical
// state seen again within the last 64 steps, twice, with no write and no
// dynamic read in between). Internal to the run loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interp/interp816.h"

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

// The epochs of a step's record, and whether it repeats a record before it.
struct QuiesceNote {
  uint64_t write_epoch, read_epoch;
  bool repeat;
};

// A run's watch for quiescence: the records, and the fast form's view of
// them: the epochs of the current run of equal epochs, the step it started
// at and a bit per program counter (mod 64) it stored. Both epochs only
// grow, so no record of an earlier run can match while they keep growing:
// a scan need only ask the slots of the steps since the run started, whose
// records the epochs then tell apart as in the plain scan. A run that sees
// an epoch go back takes the plain scan from then on (its filter then
// holds every counter).
struct QuiesceWatch {
  QuiesceRing ring;
  uint64_t run_write, run_read;
  uint64_t run_filter;
  uint32_t run_start;
  bool fast_scan;  // off for good once an epoch went back
  // The epochs at the last progress (a quiescent run's WAI and progress).
  uint64_t mark_write, mark_progress;

  // A fresh watch at the run's start (the records only in quiescent runs).
  void start(bool quiescent, bool reference, uint64_t write_epoch, uint64_t progress_epoch, uint64_t read_epoch) {
    if (quiescent)
      for (QuiesceRecord& r : ring.rec) r.tag = 0;
    mark_write = write_epoch;
    mark_progress = progress_epoch;
    run_write = write_epoch;
    run_read = read_epoch;
    run_filter = reference ? ~0ull : 0;
    run_start = 0;
    fast_scan = !reference;
  }

  // The slots a scan asks: those of the run's steps so far, all of them
  // once the run is 64 steps long (or the step count started again under
  // it), and all of them in the plain scan.
  uint64_t scan_mask(uint32_t step) const {
    const uint32_t len = step - run_start;
    if (!fast_scan || len >= 64) return ~0ull;
    return std::rotl(((1ull << len) - 1), (int)(run_start & 63));
  }

  // The state of the step at pc against the records: true when it repeats
  // a repeated one (the guest is quiescent). Of the records that match, the
  // one in the lowest slot counts, as a plain scan of the ring in slot
  // order finds it. The fast form asks only the current run of equal
  // epochs, and only where its filter of program counters holds this one.
  // The step's own record is left to store(), with the note.
  bool quiescent_at(const Interp816& in, uint32_t pc, uint32_t step, uint64_t write_epoch, uint64_t read_epoch,
                    QuiesceNote& note) {
    const uint64_t hbit = 1ull << (pc & 63);
    int found;
    if (((write_epoch ^ run_write) | (read_epoch ^ run_read)) == 0) {
      found = (run_filter & hbit) ? quiesce_scan(ring, take_regs(in), write_epoch, read_epoch, step, scan_mask(step))
                                  : 0;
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
      found = quiesce_scan(ring, take_regs(in), write_epoch, read_epoch, step, ~0ull);
    }
    if (found < 0) return true;
    note = QuiesceNote{write_epoch, read_epoch, found > 0};
    return false;
  }

  // The step's record into its slot.
  void store(const Interp816& in, uint32_t step, const QuiesceNote& note) {
    quiesce_store(ring, take_regs(in), note.write_epoch, note.read_epoch, step, note.repeat);
  }
};
