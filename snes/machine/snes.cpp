#include "snes/machine/snes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes_internal.h"
#include "snes/machine/snes_seams.h"

Snes* g_snes = nullptr;

// The PPU's beam position, wherever the machine is part of the program.
static int ppu_beam_line() { return g_snes ? g_snes->vPos : 0; }
static int ppu_beam_cycle() { return g_snes ? g_snes->hPos : 0; }
static const PpuMachineLink k_ppu_beam = {ppu_beam_line, ppu_beam_cycle, nullptr, nullptr};
[[maybe_unused]] static const bool s_ppu_beam = (ppu_set_machine_defaults(&k_ppu_beam), true);

Snes* snes_init(uint8_t* wram) {
  Snes* snes = static_cast<Snes*>(std::calloc(1, sizeof(Snes)));
  if (!snes) {
    std::fprintf(stderr, "[snes] out of memory creating the machine\n");
    return nullptr;
  }
  snes->ram = wram;
  snes->cpu = cpu_init();
  snes->apu = apu_init();
  snes->dma = dma_init(snes);
  snes->ppu = ppu_init();
  snes->cart = cart_init(snes);
  if (!snes->cpu || !snes->apu || !snes->dma || !snes->ppu || !snes->cart) {
    std::fprintf(stderr, "[snes] out of memory creating the machine's parts\n");
    snes_free(snes);
    return nullptr;
  }
  g_ppu = snes->ppu;
  snes->padInput1 = snes->padInput2 = 0;
  return snes;
}

void snes_free(Snes* snes) {
  if (!snes) return;
  if (snes->cpu) cpu_free(snes->cpu);
  if (snes->apu) apu_free(snes->apu);
  if (snes->dma) dma_free(snes->dma);
  if (snes->ppu) {
    if (g_ppu == snes->ppu) g_ppu = nullptr;
    ppu_free(snes->ppu);
  }
  if (snes->cart) cart_free(snes->cart);
  if (g_snes == snes) g_snes = nullptr;
  std::free(snes);
}

void snes_reset(Snes* snes, int hard) {
  cart_reset(snes->cart);
  cpu_reset(snes->cpu);
  apu_reset(snes->apu);
  dma_reset(snes->dma);
  ppu_reset(snes->ppu);
  ppu_rasterReset();
  if (hard && snes->ram) std::memset(snes->ram, 0, 0x20000);
  snes->hIrqEnabled = snes->vIrqEnabled = snes->nmiEnabled = 0;
  snes->ramAdr = 0;
  snes->hPos = snes->vPos = 0;
  snes->apuCatchupCycles = 0;
  snes->apuCatchupFraction = 0;
  snes->hTimer = snes->vTimer = 0x1FF;
  snes->nmiFlag = snes->inNmi = snes->irqCondition = 0;
  snes->inVblank = 0;
  snes->autoJoyRead = 0;
  snes->autoJoyTimer = 0;
  snes->joyStrobe = 0;
  snes->joySerialIndex1 = snes->joySerialIndex2 = 0;
  snes->joyLatched1 = snes->joyLatched2 = 0;
  joypad_reset_state();
  snes->ppuLatch = 0;
  snes->multiplyA = 0xFF;
  snes->multiplyResult = 0xFE01;
  snes->divideA = 0xFFFF;
  snes->divideResult = 0x0101;
}

uint16_t SwapInputBits(uint16_t word) { return joypad_auto_read_word(word); }
