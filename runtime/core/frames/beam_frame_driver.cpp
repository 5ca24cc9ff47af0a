// Beam frame driver: run half (CPU against the beam) and draw half (raster
// replay with HDMA, line by line).
#include "runtime/core/frames/beam_frame_driver.h"

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/cart.h"
#include "snes/coproc/cx4.h"
#include "snes/machine/dma.h"
#include "snes/video/ppu.h"
#include "snes/coproc/sa1.h"
#include "snes/machine/snes.h"
#include "snes/coproc/superfx.h"

static uint32_t s_resume_pc;

// The WAI halt lives in the guest CPU record, so that every driver, the
// bridge and saved execution states see the same one.
uint32_t snes_beam_frame_driver_resume_pc() { return s_resume_pc; }
bool snes_beam_frame_driver_wai_halted() { return g_cpu.waiting != 0; }
void snes_beam_frame_driver_set_state(uint32_t resume_pc, bool wai_halted) {
  s_resume_pc = resume_pc & 0xFFFFFF;
  g_cpu.waiting = wai_halted ? 1 : 0;
}

static uint16_t read_vector(uint16_t v) {
  return (uint16_t)(snes_read(g_snes, v) | (snes_read(g_snes, (uint16_t)(v + 1)) << 8));
}

static bool irq_pending() {
  Snes* snes = g_snes;
  if (snes->irqCondition) return true;
  Cart* cart = snes->cart;
  if (!cart) return false;
  if (cart->superfx && superfx_irq_pending(cart->superfx)) return true;
  if (cart->cx4 && cx4_irq_pending(cart->cx4)) return true;
  if (cart->sa1 && sa1_cpu_irq_pending(cart->sa1)) return true;
  return false;
}

void run_interrupt(uint16_t vector, uint64_t deadline) {
  CpuState* cpu = &g_cpu;
  uint8_t p = cpu_mirrors_to_p(cpu);
  // The interpreter's RTI pulls PB in both modes, so PB is pushed in both.
  cpu_write8(cpu, 0, cpu->S, (uint8_t)(s_resume_pc >> 16));
  cpu->S = (uint16_t)(cpu->S - 1);
  cpu_write8(cpu, 0, cpu->S, (uint8_t)(s_resume_pc >> 8));
  cpu->S = (uint16_t)(cpu->S - 1);
  cpu_write8(cpu, 0, cpu->S, (uint8_t)s_resume_pc);
  cpu->S = (uint16_t)(cpu->S - 1);
  cpu_write8(cpu, 0, cpu->S, p);
  cpu->S = (uint16_t)(cpu->S - 1);
  interp_bridge_set_master_deadline(deadline);
  interp_bridge_run_interrupt(cpu, read_vector(vector));
  interp_bridge_set_master_deadline(0);
  if (uint32_t r = interp_bridge_lle_resume_pc()) s_resume_pc = r;
}

void snes_beam_frame_driver_run_frame() {
  Snes* snes = g_snes;
  if (!snes) return;
  CpuState* cpu = &g_cpu;
  uint32_t to225 = snes_master_clocks_until_line(snes, 225);
  uint64_t end = snes->masterClock + (to225 ? to225 : 357368u);

  if (s_resume_pc == 0) {
    s_resume_pc = read_vector(0xFFFC);
    snes_set_hdma_beam_enabled(snes, 0);
    snes_set_raster_irq_beam_enabled(1);
    ppu_rasterBegin(snes->ppu);
  } else {
    ppu_checkOverscan(snes->ppu);
    ppu_handleVblank(snes->ppu);
    snes_set_hdma_beam_enabled(snes, 0);
    snes_set_raster_irq_beam_enabled(1);
    ppu_rasterBegin(snes->ppu);
    // A CPU stopped by STP takes no interrupt; only a reset restarts it.
    if (snes->nmiEnabled && !cpu->stopped) {
      snes->inNmi = 1;
      cpu->waiting = 0;
      run_interrupt(0xFFEA, end);
      snes->inNmi = 0;
    }
  }

  for (int iter = 0; iter < 1024 && cpu->master_cycles < end; iter++) {
    bool run_irq = false;
    bool idle = false;
    if (cpu->waiting && !cpu->stopped && irq_pending()) cpu->waiting = 0;
    if (cpu->waiting || cpu->stopped) {
      idle = true;
    } else if (!cpu->flag_i && irq_pending()) {
      run_irq = true;
    } else {
      uint64_t deadline = end;
      uint32_t to_irq = snes_master_clocks_until_irq(snes);
      if (to_irq && cpu->master_cycles + to_irq + 1 < end) deadline = cpu->master_cycles + to_irq + 1;
      interp_bridge_set_master_deadline(deadline);
      interp_bridge_run_until_quiescent(cpu, s_resume_pc);
      interp_bridge_set_master_deadline(0);
      if (uint32_t r = interp_bridge_lle_resume_pc()) s_resume_pc = r;
      interp_bridge_lle_took_wai();  // the bridge left the halt in cpu->waiting
      if (cpu->master_cycles >= end) break;
      if (!cpu->flag_i && !cpu->stopped && irq_pending())
        run_irq = true;
      else
        idle = true;
    }
    if (run_irq) {
      cpu->waiting = 0;
      run_interrupt(0xFFEE, end);
    } else if (idle && snes->masterClock >= cpu->master_cycles) {
      // The CPU made no progress: sleep to the next IRQ point or one line.
      uint32_t n = snes_master_clocks_until_irq(snes);
      uint64_t step = n ? (uint64_t)(n > 1363 ? 1363 : n) + 1 : 1364;
      uint64_t next = cpu->master_cycles + step;
      cpu->master_cycles = next < end ? next : end;
      snes_refresh_exempt();
      snes_sync_master_clock(snes, cpu->master_cycles);
      if (snes->cart) cart_sync_coprocessors(snes->cart, cpu->master_cycles);
    }
    if (cpu->master_cycles >= end) break;
    if (iter == 1023) {
      cpu->master_cycles = end;
      snes_refresh_exempt();
      snes_sync_master_clock(snes, end);
      if (snes->cart) cart_sync_coprocessors(snes->cart, end);
      break;
    }
  }

  for (int i = 0; i < 1200 && snes->masterClock < end; i++) {
    uint64_t left = end - snes->masterClock;
    if (!snes_advance_master_cycles(snes, left > 0xFFFFFFFFu ? 0xFFFFFFFFu : left)) break;
  }
  if (snes->cart) cart_sync_coprocessors(snes->cart, cpu->master_cycles);
}

static void draw(BeamLineObserver observer, void* user) {
  Snes* snes = g_snes;
  if (!snes) return;
  Ppu* ppu = snes->ppu;
  snes_set_hdma_beam_enabled(snes, 0);
  ppu_rasterRenderBegin(ppu);
  ppu_rasterApplyLine(ppu, 261);
  dma_initHdma(snes->dma);
  dma_primeHdmaFirstLine(snes->dma);
  for (int line = 1; line <= 224; line++) {
    dma_doHdma(snes->dma);
    ppu_rasterApplyLine(ppu, line - 1);
    uint8_t value;
    if (ppu_rasterTakeHdmaen(&value)) dma_startDma(snes->dma, value, 1);
    ppu_runLine(ppu, line);
    if (observer) observer(ppu, line, user);
  }
  dma_doHdma(snes->dma);
  ppu_rasterRenderEnd(ppu);
}

void snes_beam_frame_driver_draw_ppu_frame() { draw(nullptr, nullptr); }
void snes_beam_frame_driver_draw_ppu_frame_observed(BeamLineObserver observer, void* user) { draw(observer, user); }

void snes_beam_frame_driver_reset() {
  g_cpu.waiting = 0;
  s_resume_pc = 0;
}
