#include "snes/machine/snes_seams.h"

uint8_t snes_apu_port_out(Apu* apu, int port) { return apu ? apu->portOut[port & 3] : 0; }

uint16_t snes_ppu_vram_address(Ppu* ppu) { return ppu ? ppu->vram_pointer : 0; }
