// The wait-loop shortcuts of quiescent runs: the $C0:84B2 wait on
// direct-page byte $D9, simulated instead of interpreted, and the VBlank
// wait fast-forward over the known waits on HVBJOY.
#include <cstdint>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_loop_diag.h"
#include "runtime/core/bridge/interp_bridge_run.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

enum : int { kD9Off = 0, kD9On = 1, kD9Unknown = -1 };
static int s_d9_bytes = kD9Unknown;

static bool d9_gate_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_D9FF");
}

static void charge_simulated(CpuState* cpu, uint32_t cpu_cycles, uint32_t master) {
  cpu->cycles += cpu_cycles;
  cpu->master_cycles += master;
  if (g_snes) snes_sync_master_clock(g_snes, cpu->master_cycles);
  if (g_snes && g_snes->cart) cart_sync_coprocessors(g_snes->cart, cpu->master_cycles);
  cpu->block_start_master = cpu->master_cycles;
  g_br.apu_pending_master += master;
}

int bridge_d9_wait_skip(CpuState* cpu, Interp816& in) {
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
  uint64_t deadline = g_br.lle_master_deadline;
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

static bool vff_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_VBLANK_FF");
}

void bridge_vblank_fast_forward(CpuState* cpu, uint32_t pc) {
  if (!vff_enabled()) return;
  bridge_beam_settle();
  Snes* snes = g_snes;
  uint64_t intra = cpu->master_cycles % 357368u;
  if (bridge_vff_log()) bridge_vff_log_entry(cpu, pc, intra);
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
  if (bridge_vff_log()) bridge_vff_log_fire(cpu, pc, v, period, skip);
  uint64_t rest = g_br.apu_pending_master + skip;
  for (int i = 0; i < 64 && rest; i++) {
    uint64_t piece = rest < 188220u ? rest : 188220u;
    g_br.apu_pending_master = piece;
    bridge_apu_flush();
    rest -= piece;
  }
  g_br.apu_pending_master = rest;
  cpu->master_cycles += skip;
  snes_sync_master_clock(snes, cpu->master_cycles);
}
