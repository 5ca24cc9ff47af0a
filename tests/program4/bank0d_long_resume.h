// Resume consistency for a routine whose run to an inner entry is longer
// than the fixture's sweep (a DMA transfer lies before it): the deadline
// stop at the inner entry, then the inner entry called on the state it
// leaves, ends as the uninterrupted run (registers, work RAM, VRAM, cycles).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "generated/routine_kit.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/video/ppu.h"

// A JSR (kind 2) or JSL (kind 3) frame returning to $9003.
inline void push_call_frame(uint8_t kind) {
  if (kind == 3) kit_push8(&g_cpu, 0x00);
  kit_push8(&g_cpu, 0x90);
  kit_push8(&g_cpu, 0x02);
  g_cpu.host_return_valid = kind;
}

inline void long_run_resumes_as_whole(TrovikEntryFn outer, uint32_t inner24, TrovikEntryFn inner, uint8_t kind,
                                      const std::string& what) {
  if (g_cpu.master_cycles < 16) g_cpu.master_cycles = 16;
  const CpuState cpu0 = g_cpu;
  const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
  const std::vector<uint16_t> vram0(g_ppu->vram, g_ppu->vram + 0x8000);
  auto restore = [&] {
    std::memcpy(g_ram, ram0.data(), ram0.size());
    std::copy(vram0.begin(), vram0.end(), g_ppu->vram);
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
  };
  push_call_frame(kind);
  EXPECT_EQ(outer(&g_cpu), 0u) << what << ", whole";
  const CpuState want = g_cpu;
  const std::vector<uint8_t> want_ram(g_ram, g_ram + sizeof g_ram);
  const std::vector<uint16_t> want_vram(g_ppu->vram, g_ppu->vram + 0x8000);
  bool stopped = false;
  for (uint64_t d = 8; d < 60000 && !stopped; d += 2) {
    restore();
    push_call_frame(kind);
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(cpu0.master_cycles + d);
    const uint32_t r = outer(&g_cpu);
    const uint32_t pc = g_br.unwind_pc24;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    if (r < 0x3FFFFF00u) break;
    stopped = pc == inner24;
  }
  ASSERT_TRUE(stopped) << what << ": no stop at $" << std::hex << inner24;
  g_trovik_stack_top = 0;
  cpu_tailcall_inherit_return_context((uint16_t)(cpu0.S - kind), kind);
  EXPECT_EQ(inner(&g_cpu), 0u) << what << ", resumed";
  EXPECT_EQ(g_cpu.S, cpu0.S) << what;
  EXPECT_EQ(g_trovik_stack_top, 0) << what;
  EXPECT_TRUE(std::equal(want_ram.begin(), want_ram.end(), g_ram)) << what;
  EXPECT_TRUE(std::equal(want_vram.begin(), want_vram.end(), g_ppu->vram)) << what;
  EXPECT_EQ(g_cpu.A, want.A) << what;
  EXPECT_EQ(g_cpu.X, want.X) << what;
  EXPECT_EQ(g_cpu.Y, want.Y) << what;
  EXPECT_EQ(g_cpu.D, want.D) << what;
  EXPECT_EQ(g_cpu.DB, want.DB) << what;
  EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), cpu_mirrors_to_p(const_cast<CpuState*>(&want))) << what;
  EXPECT_EQ(g_cpu.cycles, want.cycles) << what;
  restore();
}
