// The coverage gate of the differential harness: what a window's runs
// reached and where its deadline sweeps stopped, held against the blocks
// each variant entry's body holds. Coverage counts per body copy: a block
// that several bodies carry (code run on into, a fragment included in
// several routines) or that one body reaches in two register widths is one
// copy per body and widths, and each copy must run natively and, where it
// tests the deadline, yield there, unless a listed reason says why no guest
// state can.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// One copy of a block in a variant entry's body.
struct GateCopy {
  uint64_t key;        // as the runs record it
  const char* entry;   // the variant entry's name
  uint32_t block24;
  uint8_t state;       // (m << 1) | x of the path at the block
  bool yield_point;    // the block tests the deadline
};

enum GateReasonKind : uint8_t {
  kGateUnreachable,  // no guest state runs the copy: no run may reach it
  kGateNoYield,      // the copy runs, but its deadline test cannot fire: no sweep may stop there
  kGateOpen,         // a gap not closed yet (no run reaches it, or no sweep stops there): the list stays exact
};

// Why copies are not covered. entry null: every body holding the block;
// block24 0: every block of the entry's body; last24 non-zero: the blocks
// block24..last24.
struct GateReason {
  const char* entry;
  uint32_t block24;
  GateReasonKind kind;
  const char* why;
  uint32_t last24 = 0;
};

struct GateRuns {
  std::set<uint64_t> reached;  // copies a listing run reached
  std::set<uint64_t> stopped;  // copies a deadline sweep stopped the native run at
  std::set<uint64_t> in_slice;  // copies a run inside a scheduler slice reached
};

struct GateReport {
  std::vector<std::string> never_run;            // no run reaches the copy, and no reason says why
  std::vector<std::string> never_stopped;        // a yield point reached but never stopped at, no reason given
  std::vector<std::string> reached_unreachable;  // listed as unreachable, yet a run reaches it
  std::vector<std::string> stopped_no_yield;     // listed as unable to yield, yet a sweep stopped there
  std::vector<std::string> stale_reasons;        // a reason that names no copy, or an open gap now covered
  std::string figures;  // per window, per variant entry and per body copy
  bool clean() const {
    return never_run.empty() && never_stopped.empty() && reached_unreachable.empty() && stopped_no_yield.empty() &&
           stale_reasons.empty();
  }
};

GateReport coverage_gate(const char* window, const std::vector<GateCopy>& copies, const GateRuns& runs,
                         const std::vector<GateReason>& reasons);

// "name $BBAAAA" (and "/m0x1" where the widths are not the entry's own).
std::string gate_copy_name(const GateCopy& c);
