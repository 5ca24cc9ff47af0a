// The register dispatch and memory helpers that the guest accessors use for
// $2000-$5FFF and for host pointers, the machine pointers the frame step
// sets, and the frame counter every part of the runtime reads.
#pragma once

#include <cstdint>

struct Cpu;
struct Dma;
struct Ppu;

extern Cpu* g_snes_cpu;
extern Dma* g_dma;
extern Ppu* g_ppu;
extern int32_t snes_frame_counter;

// ---- register dispatch ($2000-$5FFF of banks with bit 6 clear) ----
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus);
uint8_t ReadReg(uint16_t addr);
uint16_t ReadRegWord(uint16_t addr);
void WriteReg(uint16_t addr, uint8_t value);
void WriteRegWord(uint16_t addr, uint16_t value);

// The APU ports ($2140-$217F) belong to the audio pull, which installs its
// side at start. Until then (and for an entry set to null) a write goes
// nowhere and a word read gives the open bus twice, as on a machine without
// an APU.
struct RtlApuPortOps {
  void (*write)(uint16_t addr, uint8_t value);
  // The two ports at addr and addr + 1, low byte first; open_bus where
  // there is no APU.
  uint16_t (*read_word)(uint16_t addr, uint8_t open_bus);
};
void rtl_regs_set_apu_ports(const RtlApuPortOps& ops);
RtlApuPortOps rtl_regs_apu_ports();

// ---- host pointers into guest memory ----
// Never null once an image is loaded: unmapped addresses give the image's
// first byte (and one optional report per run).
const uint8_t* RomPtr(uint32_t addr24);
const uint8_t* SnesRomPtr(uint32_t addr24);
struct LongPtr {
  uint16_t addr;
  uint8_t bank;
};
const uint8_t* IndirPtrDB(uint16_t dp, uint16_t index);
const uint8_t* IndirPtr_Slow(LongPtr far_ptr, uint16_t index);
void MemCpy(void* dst, const void* src, int n);
int Unreachable();

// ---- simple HDMA of the generic frame driver's draw ----
struct SimpleHdma {
  const uint8_t* table;     // null = channel finished
  const uint8_t* indir_ptr;
  uint8_t rep_count;
  uint8_t mode;             // (indirect << 6) | transfer mode
  uint8_t ppu_addr;         // B-bus register
  uint8_t indir_bank;
};
void SimpleHdma_Init(SimpleHdma* c, int dma_channel);
void SimpleHdma_DoLine(SimpleHdma* c);
