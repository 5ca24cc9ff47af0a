// Generic frame driver: fixed-length frames, NMI at frame start, IRQs
// between slices, a simple per-line HDMA and V-IRQ in the draw half.
#include "runtime/core/frames/generic_frame_driver.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/game_info.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/dma.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

static uint32_t s_resume_pc;
static GenericBootPolicy s_boot;
static GameInfo s_game_info;
static char s_title[64] = "variant";

static uint16_t read_vector(uint16_t v) {
  return (uint16_t)(snes_read(g_snes, v) | (snes_read(g_snes, (uint16_t)(v + 1)) << 8));
}

static void push_and_run(uint16_t vector, uint64_t deadline) {
  CpuState* cpu = &g_cpu;
  uint8_t p = cpu_mirrors_to_p(cpu);
  const uint8_t bytes[4] = {(uint8_t)(s_resume_pc >> 16), (uint8_t)(s_resume_pc >> 8), (uint8_t)s_resume_pc, p};
  for (uint8_t b : bytes) {
    cpu_write8(cpu, 0, cpu->S, b);
    cpu->S = (uint16_t)(cpu->S - 1);
  }
  interp_bridge_set_master_deadline(deadline);
  interp_bridge_run_interrupt(cpu, read_vector(vector));
  interp_bridge_set_master_deadline(0);
  if (uint32_t r = interp_bridge_lle_resume_pc()) s_resume_pc = r;
}

void snes_generic_frame_driver_run_frame() {
  Snes* snes = g_snes;
  if (!snes) return;
  CpuState* cpu = &g_cpu;
  uint64_t end = cpu->master_cycles + 357368u;
  if (s_resume_pc == 0) {
    s_resume_pc = read_vector(0xFFFC);
    for (uint32_t i = 0; i < s_boot.poke_count && i < 8; i++) snes_write(snes, s_boot.pokes[i].addr, s_boot.pokes[i].value);
    if (s_boot.entry) s_resume_pc = s_boot.entry & 0xFFFFFF;
    if (s_boot.poke_count || s_boot.entry)
      std::fprintf(stderr, "[frame-driver] boot policy: %u poke(s), entry $%06X\n", s_boot.poke_count, s_resume_pc);
  } else if (snes->nmiEnabled && !cpu->stopped) {
    snes->inNmi = 1;
    push_and_run(0xFFEA, end);
    snes->inNmi = 0;
  }
  for (int i = 0; i < 64 && cpu->master_cycles < end; i++) {
    // STP holds until a reset; WAI until an interrupt request, which with I
    // set resumes after the WAI without a handler.
    if (cpu->stopped) break;
    if (cpu->waiting) {
      if (!snes->irqCondition) break;
      cpu->waiting = 0;
      if (!cpu->flag_i) {
        push_and_run(0xFFEE, end);
        continue;
      }
    }
    interp_bridge_set_master_deadline(end);
    interp_bridge_run_until_quiescent(cpu, s_resume_pc);
    interp_bridge_set_master_deadline(0);
    if (uint32_t r = interp_bridge_lle_resume_pc()) s_resume_pc = r;
    if (snes->irqCondition && !cpu->flag_i)
      push_and_run(0xFFEE, end);
    else if (interp_bridge_lle_took_wai())
      break;
  }
}

void snes_generic_frame_driver_draw_ppu_frame() {
  Snes* snes = g_snes;
  if (!snes) return;
  if (g_rerireriru_last_hdmaen) dma_startDma(snes->dma, g_rerireriru_last_hdmaen, 1);
  SimpleHdma ch[8];
  for (int i = 0; i < 8; i++) SimpleHdma_Init(&ch[i], i);
  uint16_t vline = snes->vTimer;
  for (int line = 0; line <= 224; line++) {
    for (int i = 0; i < 8; i++) SimpleHdma_DoLine(&ch[i]);
    if (snes->vIrqEnabled && line == vline && !g_cpu.stopped) {
      snes->irqCondition = 1;
      push_and_run(0xFFEE, 0);
      snes->irqCondition = 0;
      vline = snes->vTimer;
    }
    ppu_runLine(snes->ppu, line);
  }
}

void snes_generic_frame_driver_reset() { s_resume_pc = 0; }

void snes_generic_frame_driver_set_boot_policy(const GenericBootPolicy* policy) {
  if (!policy) {
    std::memset(&s_boot, 0, sizeof s_boot);
    return;
  }
  s_boot = *policy;
  if (s_boot.poke_count > 8) s_boot.poke_count = 8;
}

const GenericBootPolicy* snes_generic_frame_driver_boot_policy() { return &s_boot; }

const GameInfo* snes_generic_frame_driver_game_info(const char* title) {
  std::memset(&s_game_info, 0, sizeof s_game_info);
  if (title && *title) std::snprintf(s_title, sizeof s_title, "%s", title);
  s_game_info.id = s_title;
  s_game_info.run_frame = snes_generic_frame_driver_run_frame;
  s_game_info.draw_ppu_frame = snes_generic_frame_driver_draw_ppu_frame;
  s_game_info.save_prefix = "save";
  s_game_info.session_reset = snes_generic_frame_driver_reset;
  return &s_game_info;
}
