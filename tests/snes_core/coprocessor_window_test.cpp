// Coprocessor boards: register windows, board SRAM and lazy synchronisation.
#include "machine_fixture.h"
#include "snes/coproc/cx4.h"
#include "snes/coproc/dsp1.h"
#include "snes/coproc/sa1.h"

namespace {

class CoprocessorWindows : public MachineTest {};

TEST_F(CoprocessorWindows, Dsp1LoromBoard) {
  load(kCartDsp1, 0x100000, 0x2000);
  Cart* c = snes_->cart;
  ASSERT_NE(c->dsp1, nullptr);
  // The ports at $00-$1F/$80-$9F: DR at $6000-$6FFF, SR (status) at
  // $7000-$7FFF; the upper halves of $30-$3F/$B0-$BF are ROM.
  EXPECT_EQ(rd(0x007000), dsp1_read(c->dsp1, 1));
  EXPECT_EQ(rd(0x9F7FFF), dsp1_read(c->dsp1, 1));
  EXPECT_EQ(cart_getRomPtr(c, 0x80, 0x7000), nullptr);
  EXPECT_EQ(rd(0x30C000), rom_[0x30 * 0x8000 + 0x4000 - 0x100000]);
  EXPECT_EQ(cart_getRomPtr(c, 0x30, 0x8000), c->rom + (0x30 * 0x8000 - 0x100000));
  EXPECT_EQ(rd(0x1F8000), rom_[0x1F * 0x8000]);
  // $20:6000 is the 8 KiB board window, $70:0000 the LoROM window, one SRAM.
  wr(0x206001, 0x11);
  EXPECT_EQ(c->ram[1], 0x11);
  wr(0xA07FFF, 0x22);
  EXPECT_EQ(c->ram[0x1FFF], 0x22);
  EXPECT_EQ(rd(0x700001), 0x11);
  EXPECT_EQ(cart_getRomPtr(c, 0x00, 0x6000), nullptr);
  EXPECT_EQ(cart_getRomPtr(c, 0x20, 0x6000), nullptr);
  EXPECT_EQ(cart_getRomPtr(c, 0x00, 0x8000), c->rom);
  EXPECT_EQ(rd(0x008000), rom_[0]);
}

TEST_F(CoprocessorWindows, Dsp1BoardWithoutSramReadsZeroThere) {
  load(kCartDsp1, 0x100000, 0);
  EXPECT_EQ(rd(0x206000), 0);
  load(kCartDsp1Hirom, 0x100000, 0);
  EXPECT_EQ(rd(0x206000), 0);
  EXPECT_EQ(rd(0xC00005), rom_[5]);
  EXPECT_EQ(cart_getRomPtr(snes_->cart, 0x40, 0x6000), snes_->cart->rom + 0x6000);
}

TEST_F(CoprocessorWindows, Cx4DataRamWindow) {
  load(kCartCx4, 0x100000, 0);
  ASSERT_NE(snes_->cart->cx4, nullptr);
  wr(0x006010, 0x5A);
  EXPECT_EQ(rd(0x806010), 0x5A);
  EXPECT_EQ(rd(0x00FFFC), rom_[0x7FFC]);  // the bus is not owned: the ROM vector
  EXPECT_EQ(cart_getRomPtr(snes_->cart, 0x70, 0x0000), snes_->cart->rom + ((0x70u << 15) & 0xFFFFF));
}

TEST_F(CoprocessorWindows, AccessesCatchTheChipUpToTheClockSource) {
  load(kCartSa1, 0x100000, 0x2000);
  Sa1* sa1 = snes_->cart->sa1;
  ASSERT_NE(sa1, nullptr);
  static uint64_t clock = 0;
  clock = 0;
  cart_set_master_clock_source(snes_->cart, &clock);
  uint64_t before = sa1_master_clock(sa1);
  clock = before + 50000;
  rd(0x008000);
  EXPECT_GE(sa1_master_clock(sa1), before + 50000 - 64);
  clock += 50000;
  wr(0x002200, 0x00);
  EXPECT_GE(sa1_master_clock(sa1), before + 100000 - 64);
  cart_set_master_clock_source(snes_->cart, &snes_->masterClock);
}

}  // namespace
