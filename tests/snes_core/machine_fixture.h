// A machine over its own work RAM, with a cartridge built in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes.h"

// ROM bytes that name their own offset closely enough to tell mirrors apart.
inline std::vector<uint8_t> patterned_rom(uint32_t size) {
  std::vector<uint8_t> rom(size);
  for (uint32_t i = 0; i < size; i++) rom[i] = (uint8_t)(i ^ (i >> 8) ^ (i >> 15) * 37);
  return rom;
}

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram_.assign(0x20000, 0);
    snes_ = snes_init(ram_.data());
    ASSERT_NE(snes_, nullptr);
    g_snes = snes_;
    snes_set_master_clock_charge_hook(nullptr);
    snes_set_wram_write_log_hook(nullptr);
    snes_set_raster_irq_beam_enabled(1);
    snes_saveload_set_version(kSnesStateVersion);
    g_dma_hdma_midframe_inert = 0;
    joypad_set_multitap(0, 0);
    joypad_set_multitap(1, 0);
    snes_reset(snes_, 1);
    snes_set_hdma_beam_enabled(snes_, 0);
  }
  void TearDown() override {
    snes_free(snes_);
    g_snes = nullptr;
  }
  void load(uint8_t kind, uint32_t rom_size, uint32_t sram) {
    rom_ = patterned_rom(rom_size);
    ASSERT_TRUE(cart_load(snes_->cart, kind, rom_.data(), rom_size, sram));
    cart_reset(snes_->cart);
  }
  uint8_t rd(uint32_t a) { return snes_read(snes_, a); }
  void wr(uint32_t a, uint8_t v) { snes_write(snes_, a, v); }

  std::vector<uint8_t> ram_;
  std::vector<uint8_t> rom_;
  Snes* snes_ = nullptr;
};
