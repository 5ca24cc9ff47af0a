// Shared between the machine's own source files; not a public surface.
#pragma once

#include <cstdint>

#include "snes/machine/snes.h"

// Steps the beam by up to n master cycles (stops early at an IRQ point);
// returns the cycles moved. n = 0 only refreshes inVblank.
uint64_t snes_beam_step(Snes* snes, uint64_t n);
// The HDMA-free, IRQ-free 64-cycle move of a $4212 read.
void snes_beam_nudge(Snes* snes, uint32_t n);
// Work-RAM store with the write-log hook.
void snes_wram_store(Snes* snes, uint32_t index, uint8_t value, const char* tag);
bool snes_reg_trace_on();
