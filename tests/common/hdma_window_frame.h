// A frame of HDMA as the machine runs it between the guest's lines, and
// window 1's left and right positions ($2126/$2127) after each line's
// transfers: what a window routine's channel set-up feeds the PPU.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/cpu_state.h"
#include "snes/machine/dma.h"
#include "snes/machine/snes.h"
#include "snes/video/ppu.h"

inline std::vector<std::pair<uint8_t, uint8_t>> hdma_window1_frame(uint8_t channels, int lines = 224) {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  cpu_write8(&g_cpu, 0, 0x420C, channels);
  dma_initHdma(g_snes->dma);
  for (int line = 0; line < lines; line++) {
    dma_doHdma(g_snes->dma);
    out.emplace_back(g_ppu->regs.wh[0], g_ppu->regs.wh[1]);
  }
  cpu_write8(&g_cpu, 0, 0x420C, 0x00);
  return out;
}
