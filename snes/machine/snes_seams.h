// The other modules' entry points the machine calls, gathered in one place,
// plus two small accessors into records the machine only holds pointers to.
// What it asks of the layers above comes through hooks they install (snes.h).
#pragma once

#include <cstdint>

#include "base/audio_lock.h"           // RtlApuLock / RtlApuUnlock
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/coproc/cx4.h"
#include "snes/coproc/dsp1.h"
#include "snes/audio/msu1.h"
#include "snes/video/ppu.h"
#include "snes/coproc/sa1.h"
#include "snes/coproc/sdd1.h"
#include "snes/coproc/superfx.h"

// The APU's output port byte (APU to CPU), port 0-3; 0 without an APU.
uint8_t snes_apu_port_out(Apu* apu, int port);
// The PPU's current VRAM word address (for the VRAM notify hook and traces).
uint16_t snes_ppu_vram_address(Ppu* ppu);
