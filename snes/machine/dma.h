// The eight DMA channels ($4300-$437F): general DMA and HDMA.
#pragma once

#include <cstdint>

struct Snes;
struct StateStream;

struct DmaChannel {
  uint8_t bAdr;
  uint16_t aAdr;
  uint8_t aBank;
  uint16_t size;
  uint8_t indBank;
  uint16_t tableAdr;
  uint8_t repCount;
  uint8_t spareByte;
  uint8_t dmaActive;
  uint8_t hdmaActive;
  uint8_t mode;
  uint8_t fixed;
  uint8_t decrement;
  uint8_t indirect;
  uint8_t fromB;
  uint8_t spareBit;
  uint8_t doTransfer;
  uint8_t terminated;
  uint8_t offIndex;
};

struct Dma {
  Snes* snes;
  uint8_t hdmaPendingInit;
  DmaChannel channel[8];
  uint32_t dmaTimer;
  uint8_t dmaBusy;
};

// What a channel enabled in mid-frame does at the next HDMA line:
// 0 = initialise at once, 1 = stay terminated until the next frame,
// 2 = ignore the pending mark and continue from its current table state.
extern uint8_t g_dma_hdma_midframe_inert;

using DmaVramNotifyHook = void (*)(uint8_t bank, uint16_t addr, uint16_t vram_addr, uint16_t count);

extern const uint8_t kDmaBytesPerUnit[8];
extern const uint8_t kDmaBAdrOffsets[8][4];

Dma* dma_init(Snes* snes);
void dma_free(Dma* dma);
void dma_reset(Dma* dma);
uint8_t dma_read(Dma* dma, uint16_t addr);
void dma_write(Dma* dma, uint16_t addr, uint8_t value);
void dma_startDma(Dma* dma, uint8_t value, int hdma);
uint8_t dma_cycle(Dma* dma);
uint32_t dma_doDma(Dma* dma);
void dma_initHdma(Dma* dma);
void dma_doHdma(Dma* dma);
void dma_primeHdmaFirstLine(Dma* dma);
uint8_t dma_hdma_pending_init_get(const Dma* dma);
void dma_hdma_pending_init_set(Dma* dma, uint8_t mask);
uint64_t dma_hdmaMasterEstimate(const Dma* dma);
bool dma_source_is_offmap(uint8_t cart_type, int from_b, uint8_t bank, uint16_t address);
void dma_set_vram_notify_hook(DmaVramNotifyHook fn);
void dma_saveload(Dma* dma, StateStream* s);
// The 216-byte form of old save states (the machine's old-layout branch).
void dma_saveload_old(Dma* dma, StateStream* s);
// True when a load stream holds the old 216-byte form here (the PPU block's
// header follows 216 bytes ahead).
bool dma_block_is_old_form(StateStream* s);
