// The blocks of each listing window that the harness's start states do not
// run yet, and the blocks slice runs reach whose deadline test no sweep
// stops at. The gate test holds the harness to these lists exactly: a new
// gap fails, and so does a listed one that is now covered.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct CoverageGaps {
  std::vector<uint32_t> never_run;
  std::vector<uint32_t> never_stopped;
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
      {"bank04", {{0x0487B2}, {}}},
      // $0D:E800 runs the code of $0D:CE10 only for a kind-5 slot whose
      // state has just had bit 0 set: the state is never 2 at $CE34 (the
      // tail jump $CE48) and the kind never 6 at $CE88 (the call $CE8E);
      // the routine at $CE10 itself reaches both (see NOTES.md).
      {"bank0d_part0d", {{0x0DCE48, 0x0DCE8E}, {}}},
      // $05:DC23 stores 3 as the rising form's extra-bits byte when A is
      // $F8 or more, but A holds the 2 just stored there (see NOTES.md).
      {"bank05", {{0x05DC23}, {}}},
      // $0D:80A4 counts a new L press and $0D:80B1-$8188 is the frozen
      // pass: the main loop reads the pad through the real $0D:96A8, and
      // the harness's pad is idle, so nothing is ever newly pressed (and a
      // frozen pass would end in the wait on $0154, which outside a slice
      // hands over to an interpreter run nothing ends). The machine test
      // of the freeze-and-step control runs all four.
      {"bank0d_part00_v2", {{0x0D80A4, 0x0D80B1, 0x0D817F, 0x0D8183}, {}}},
      // $0F:EA6F, as $05:DC23 the same shared code, stores 3 as the rising
      // form's extra-bits byte when A is $F8 or more, but A holds the 2
      // just stored there.
      {"bank0f", {{0x0FEA6F}, {}}},
  };
  for (const Row& r : rows)
    if (std::strcmp(r.window, window) == 0) return r.gaps;
  return {};
}
