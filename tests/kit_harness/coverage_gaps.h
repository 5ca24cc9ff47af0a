// The blocks of each listing window that the harness's start states do not
// run yet, and the blocks slice runs reach whose deadline test no sweep
// stops at. The gate test holds the harness to these lists exactly: a new
// gap fails, and so does a listed one that is now covered.
//
// Apart from those gaps: blocks of the guest's own code that no state
// reaches from the window's entries (a branch whose outcome the code before
// it has fixed, a path the window's own callers never take). They stay in
// the listing because the cartridge holds them; the gate fails as soon as
// any run reaches one, so the claim is checked on every run.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct CoverageGaps {
  std::vector<uint32_t> never_run;
  std::vector<uint32_t> never_stopped;
  std::vector<uint32_t> unreachable;
};

inline CoverageGaps coverage_gaps_of(const char* window) {
  struct Row {
    const char* window;
    CoverageGaps gaps;
  };
  static const Row rows[] = {
      // $04:87B2 clamps a left edge of the window shape below 0 or from
      // $200 on; with the centre column $B0 and a half-width of at most
      // $2D (a profile byte times a radius below $30, high byte) no guest
      // state reaches it (see NOTES.md).
      {"bank04", {{}, {}, {0x0487B2}}},
      // $0D:E800 runs the code of $0D:CE10 only for a kind-5 slot whose
      // state has just had bit 0 set: the state is never 2 at $CE34 (the
      // tail jump $CE48) and the kind never 6 at $CE88 (the call $CE8E);
      // the routine at $CE10 itself reaches both (see NOTES.md).
      {"bank0d_part0d", {{}, {}, {0x0DCE48, 0x0DCE8E}}},
      // $05:DC23 stores 3 as the rising form's extra-bits byte when A is
      // $F8 or more, but A holds the 2 just stored there (see NOTES.md).
      {"bank05", {{}, {}, {0x05DC23}}},
      // $0F:EA6F, as $05:DC23 the same shared code, stores 3 as the rising
      // form's extra-bits byte when A is $F8 or more, but A holds the 2
      // just stored there.
      {"bank0f", {{}, {}, {0x0FEA6F}}},
  };
  for (const Row& r : rows)
    if (std::strcmp(r.window, window) == 0) return r.gaps;
  return {};
}
