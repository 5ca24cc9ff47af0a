#include "runtime/core/trovik_hw.h"

#include "snes/machine/snes.h"

void trovik_write_internal_reg(uint16_t addr, uint8_t value) {
  if (g_snes) snes_writeReg(g_snes, addr, value);
}

uint8_t trovik_read_internal_reg(uint16_t addr) { return g_snes ? snes_readReg(g_snes, addr) : 0; }
