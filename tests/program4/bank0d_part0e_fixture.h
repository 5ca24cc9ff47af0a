// Program 4's routines of $0D:F000-$0D:F7FF on the bank $0D machine: the
// window's own code in place of the stand-ins the fixture puts there, and a
// run walked block by block (a deadline one master cycle past each stop).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "bank0d_fixture.h"

uint32_t fn_0D_F009_M1X1(CpuState* cpu);
uint32_t fn_0D_F01F_M1X1(CpuState* cpu);
uint32_t fn_0D_F043_M1X1(CpuState* cpu);
uint32_t fn_0D_F057_M1X1(CpuState* cpu);
uint32_t fn_0D_F072_M1X1(CpuState* cpu);
uint32_t fn_0D_F09E_M1X1(CpuState* cpu);
uint32_t fn_0D_F0CD_M1X1(CpuState* cpu);
uint32_t fn_0D_F128_M1X1(CpuState* cpu);
uint32_t fn_0D_F176_M1X1(CpuState* cpu);
uint32_t fn_0D_F1E2_M1X1(CpuState* cpu);
uint32_t fn_0D_F21D_M1X1(CpuState* cpu);
uint32_t fn_0D_F247_M1X1(CpuState* cpu);
uint32_t fn_0D_F26B_M1X1(CpuState* cpu);
uint32_t fn_0D_F29F_M1X1(CpuState* cpu);
uint32_t bank_0D_F2AF_M1X1(CpuState* cpu);
uint32_t fn_0D_F2E6_M1X1(CpuState* cpu);
uint32_t fn_0D_F2E7_M1X1(CpuState* cpu);
uint32_t fn_0D_F2FE_M1X1(CpuState* cpu);
uint32_t bank_0D_F303_M1X1(CpuState* cpu);
uint32_t bank_0D_F348_M1X1(CpuState* cpu);
uint32_t bank_0D_F39C_M1X1(CpuState* cpu);

class SpriteWindow : public Bank0d {
 protected:
  // The image with this window's code (and the further windows named)
  // where the fixture has stand-ins; patch may add stand-ins of its own.
  void SetUp() override { boot_with({}); }
  void boot_with(std::vector<const char*> also, const std::function<void(Bank0dImage&)>& patch = {}) {
    also.push_back("bank0d_part0e_v2");
    boot([&](Bank0dImage& img) {
      for (const char* w : also) img.keep_listing(w);
      if (patch) patch(img);
    });
  }

  // A deadline stop: the block (or entry) address and the state there.
  struct At {
    uint32_t pc24;
    uint64_t cycles;  // from the start of the run
    uint64_t master;  // the master clock there
  };
  // fn run from the current state (with a frame), stopped at each block
  // start in turn: every stop in order with the cycle count there. The
  // state of the first stop at keep24 goes to *kept. The state before is
  // put back; the uninterrupted run's end state is left in *whole.
  std::vector<At> walk(TrovikEntryFn fn, uint32_t keep24 = 0, Stop* kept = nullptr, Stop* whole = nullptr) {
    if (g_cpu.master_cycles < 16) g_cpu.master_cycles = 16;
    const CpuState cpu0 = g_cpu;
    const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
    // The refresh charge's phase too: every run must see the same clock.
    uint64_t phase0, upto0;
    snes_refresh_state_get(&phase0, &upto0);
    std::vector<At> out;
    uint64_t d = cpu0.master_cycles;
    bool have = false;
    for (int n = 0; n < 20000; n++) {
      std::memcpy(g_ram, ram0.data(), ram0.size());
      g_cpu = cpu0;
      snes_refresh_state_set(phase0, upto0);
      g_trovik_stack_top = 0;
      frame();
      interp_bridge_reset_scheduling_state();
      g_br.lle_sched_depth = 1;
      g_br.bounce_owner_depth = 1;
      interp_bridge_set_master_deadline(d);
      const uint32_t r = fn(&g_cpu);
      const uint32_t pc = g_br.unwind_pc24;
      interp_bridge_reset_scheduling_state();
      interp_bridge_set_master_deadline(0);
      if (r < 0x3FFFFF00u) {
        if (whole) *whole = Stop{0, g_cpu, std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram)};
        break;
      }
      out.push_back({pc, g_cpu.cycles - cpu0.cycles, g_cpu.master_cycles});
      if (kept && !have && pc == keep24) {
        *kept = Stop{pc, g_cpu, std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram)};
        have = true;
      }
      d = g_cpu.master_cycles + 1;
    }
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    snes_refresh_state_set(phase0, upto0);
    g_trovik_stack_top = 0;
    return out;
  }
  // The state at the first stop at pc24 (the run must reach it).
  Stop stop_at(TrovikEntryFn fn, uint32_t pc24) {
    Stop s{0, g_cpu, {}};
    walk(fn, pc24, &s);
    EXPECT_EQ(s.pc24, pc24) << "no stop at $" << std::hex << pc24;
    return s;
  }
  // Cycles from the start of the run to the first stop at pc24.
  uint64_t cycles_to(TrovikEntryFn fn, uint32_t pc24) {
    for (const At& a : walk(fn))
      if (a.pc24 == pc24) return a.cycles;
    ADD_FAILURE() << "no stop at $" << std::hex << pc24;
    return 0;
  }

  // Resume consistency: outer stopped at inner24 (an entry its run
  // reaches), then inner called on that state in outer's frame, ends as
  // the uninterrupted run of outer.
  void resumes(TrovikEntryFn outer, uint32_t inner24, TrovikEntryFn inner, const std::string& what) {
    if (g_cpu.master_cycles < 16) g_cpu.master_cycles = 16;
    const CpuState cpu0 = g_cpu;
    const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
    Stop at{0, g_cpu, {}}, want{0, g_cpu, {}};
    walk(outer, inner24, &at, &want);
    ASSERT_EQ(at.pc24, inner24) << what;
    ASSERT_FALSE(want.ram.empty()) << what;
    std::memcpy(g_ram, at.ram.data(), at.ram.size());
    g_cpu = at.cpu;
    g_trovik_stack_top = 0;
    cpu_tailcall_inherit_return_context((uint16_t)(cpu0.S - frame_kind), frame_kind);
    returned(inner(&g_cpu), what + ", resumed");
    ends_as(want.cpu, want.ram, what);
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
  }
};
