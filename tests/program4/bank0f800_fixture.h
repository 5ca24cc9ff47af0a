// The machine for the tests of program 4's routines of $0D:F800-$0D:FFFF
// and bank $0E that hold them to their descriptions: both windows' own
// bytes in the image (no stand-in over any of their routines), work RAM
// compared whole against a model of the description, and call frames with
// the bytes a caller pushed above the return address.
#pragma once

#include <string>
#include <vector>

#include "bank0e_fixture.h"

class Window0f800 : public Bank0e {
 protected:
  void SetUp() override { boot_own(); }
  // Both windows' bytes, then the test's own patch.
  void boot_own(const std::function<void(Bank0dImage&)>& patch = {}) {
    boot_with([&](Bank0dImage& img) {
      img.keep_window("bank0d_part0f");
      if (patch) patch(img);
    });
  }
  // A JSR (kind 2) or JSL (kind 3) frame, then the bytes the caller pushed
  // above it, with the frame armed as the entry's own.
  static uint32_t call_pushed(TrovikEntryFn fn, uint8_t kind, std::vector<uint8_t> pushed) {
    const uint8_t kind0 = frame_kind;
    frame_kind = kind;
    frame_pushed = std::move(pushed);
    const uint32_t r = call(fn);
    frame_pushed.clear();
    frame_kind = kind0;
    return r;
  }
  // Past the deadline inside a scheduler slice: the next deadline test
  // yields.
  static void deadline_passed() {
    g_cpu.master_cycles = 1000;
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(500);
  }
  static void no_deadline() {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  static uint8_t p_now() { return cpu_mirrors_to_p(&g_cpu); }
};
