// Guest memory accessors on a LoROM cartridge: address classes, words at a bank's end,
// open bus, battery RAM offsets, I/O counting and region speeds.
#include <cstring>

#include "runtime_fixture.h"
#include "snes/machine/cart.h"

namespace {

class Accessors : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    saved_sram_ = g_sram;
    saved_size_ = g_sram_size;
  }
  void TearDown() override {
    g_sram = saved_sram_;
    g_sram_size = saved_size_;
    GuestFrames::TearDown();
  }
  uint8_t* saved_sram_ = nullptr;
  uint32_t saved_size_ = 0;
};

}  // namespace

// A word at a bank's last byte runs into the next bank's first byte, as
// the processor forms the address: from each bank of work RAM, from the low
// mirror's $1FFF into the I/O range, from ROM into the next bank's low
// work RAM, and at $FF:FFFF round to $00:0000.
TEST_F(Accessors, WordsAtABanksLastByteRunIntoTheNextBank) {
  g_ram[0x0FFFF] = 0x34;
  g_ram[0x10000] = 0x12;
  g_ram[0x00000] = 0x9A;
  g_ram[0x1FFFF] = 0x56;
  EXPECT_EQ(cpu_read16(&g_cpu, 0x7E, 0xFFFF), 0x1234) << "$7E:FFFF into $7F:0000";
  EXPECT_EQ(g_cpu.open_bus, 0x12);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x7F, 0xFFFF), 0x9A56) << "$7F:FFFF into $80:0000, low work RAM";

  g_ram[0x1FFF] = 0x5A;
  // $2000 answers nothing, so the high byte is the open bus left by the low byte.
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0x1FFF), 0x5A5A);

  const uint8_t* rom_last = RomPtr(0x00FFFF);
  ASSERT_NE(rom_last, nullptr);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0xFFFF), *rom_last | 0x9A00) << "ROM into $01:0000";
  EXPECT_EQ(cpu_read16(&g_cpu, 0xFF, 0xFFFF), *RomPtr(0xFFFFFF) | 0x9A00) << "round to $00:0000";

  cpu_write16(&g_cpu, 0x7F, 0xFFFF, 0xBEEF);
  EXPECT_EQ(g_ram[0x1FFFF], 0xEF);
  EXPECT_EQ(g_ram[0x00000], 0xBE) << "the high byte in $80:0000";
  EXPECT_EQ(g_ram[0x10000], 0x12) << "bank $7F's start untouched";
  EXPECT_EQ(g_cpu.open_bus, 0xBE);
  cpu_write16(&g_cpu, 0x7E, 0xFFFF, 0xCAFE);
  EXPECT_EQ(g_ram[0x0FFFF], 0xFE);
  EXPECT_EQ(g_ram[0x10000], 0xCA) << "the high byte in $7F:0000";
  const uint8_t rom_was = *rom_last;
  cpu_write16(&g_cpu, 0x80, 0xFFFF, 0x77AA);
  EXPECT_EQ(*rom_last, rom_was) << "ROM keeps its byte";
  EXPECT_EQ(g_ram[0x00000], 0x77) << "the high byte in $81:0000";
}

TEST_F(Accessors, LoromSramWindowWithoutBatteryRamIsOpenBus) {
  g_cpu.open_bus = 0xA7;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x30, 0x6000), 0xA7);
  EXPECT_EQ(g_cpu.open_bus, 0xA7);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x30, 0x7000), 0xA7A7);
}

TEST_F(Accessors, BatteryRamOffsetsByKind) {
  static uint8_t sram[2048];
  g_sram = sram;
  g_sram_size = sizeof sram;
  ASSERT_EQ(g_snes->cart->type, kCartLorom);
  EXPECT_EQ(cpu_sram_offset(0x70, 0x0000), 0u);
  EXPECT_EQ(cpu_sram_offset(0x70, 0x0800), 0u) << "2 KiB mirrors";
  EXPECT_EQ(cpu_sram_offset(0xF0, 0x0123), 0x123u);
  EXPECT_EQ(cpu_sram_offset(0x70, 0x8000), 0xFFFFFFFFu);
  EXPECT_EQ(cpu_sram_offset(0x6F, 0x0000), 0xFFFFFFFFu);
  cpu_write16(&g_cpu, 0x70, 0x0010, 0x4321);
  EXPECT_EQ(sram[0x10], 0x21);
  EXPECT_EQ(sram[0x11], 0x43);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x70, 0x0810), 0x4321);
  g_sram_size = 0;
  EXPECT_EQ(cpu_sram_offset(0x70, 0x0000), 0xFFFFFFFFu);
}

TEST_F(Accessors, IoAccessCountsOncePerCallAndApuPortsTwice) {
  struct Case {
    uint16_t addr;
    bool word;
    uint64_t main, apu;
  } cases[] = {
      {0x2140, false, 256, 256},
      {0x2140, true, 256, 256},
      {0x2100, false, 256, 0},
      {0x4212, true, 256, 0},
  };
  for (const Case& c : cases) {
    uint64_t m0 = g_main_cpu_cycles_estimate, a0 = g_apu_pace_cycles_estimate;
    if (c.word)
      cpu_read16(&g_cpu, 0x00, c.addr);
    else
      cpu_read8(&g_cpu, 0x00, c.addr);
    EXPECT_EQ(g_main_cpu_cycles_estimate - m0, c.main) << std::hex << c.addr;
    EXPECT_EQ(g_apu_pace_cycles_estimate - a0, c.apu) << std::hex << c.addr;
  }
  uint64_t m0 = g_main_cpu_cycles_estimate;
  cpu_read8(&g_cpu, 0x40, 0x2140);  // bank with bit 6 set: cartridge, not I/O
  EXPECT_EQ(g_main_cpu_cycles_estimate, m0);
}

// A ROM word is the next image byte inside a 32 KiB half; at a half's end
// the high byte is the mapping's ($40:7FFF goes on at $40:8000, which
// LoROM maps elsewhere in the image), and at the image's last byte, which
// ends a bank, it is the next bank's.
TEST_F(Accessors, RomWordsTakeTheirHighByteThroughTheMapAtAHalfsEnd) {
  Cart* cart = g_snes->cart;
  ASSERT_NE(cart->rom, nullptr);
  ASSERT_EQ(cart->romSize, 0x20000u);
  EXPECT_EQ(cpu_read16(&g_cpu, 0x00, 0xFFFC), cart->rom[0x7FFC] | (cart->rom[0x7FFD] << 8));
  cart->rom[0x0000] = 0x11;  // $40:8000
  cart->rom[0x8000] = 0x22;  // the image byte after $40:7FFF's
  EXPECT_EQ(cpu_read16(&g_cpu, 0x40, 0x7FFF) >> 8, 0x11);
  // The image's last byte is $03:FFFF in a 128 KiB LoROM image.
  g_ram[0] = 0x33;
  const uint16_t w = cpu_read16(&g_cpu, 0x03, 0xFFFF);
  EXPECT_EQ(w & 0xFF, cart->rom[cart->romSize - 1]);
  EXPECT_EQ(w >> 8, 0x33) << "high byte from $04:0000, low work RAM";
}

TEST_F(Accessors, RegionSpeedTable) {
  struct Case {
    uint32_t addr;
    uint8_t memsel;
    uint32_t speed;
  } cases[] = {
      {0x7E0000, 0, 8}, {0x400000, 1, 8}, {0xC00000, 0, 8}, {0xC00000, 1, 6}, {0x808000, 1, 6},
      {0x808000, 0, 8}, {0x008000, 1, 8}, {0x001FFF, 0, 8}, {0x002100, 0, 6}, {0x004016, 0, 12},
      {0x004200, 0, 6}, {0x806000, 0, 8},
  };
  for (const Case& c : cases) {
    g_memsel = c.memsel;
    EXPECT_EQ(cpu_region_speed(c.addr), c.speed) << std::hex << c.addr;
  }
  g_memsel = 0;
}

TEST_F(Accessors, MemselWriteReachesTheMachineAndSetsFastRom) {
  cpu_write8(&g_cpu, 0x00, 0x420D, 3);
  EXPECT_EQ(g_memsel, 1);
  cpu_write8(&g_cpu, 0x00, 0x420D, 0);
  EXPECT_EQ(g_memsel, 0);
}

TEST_F(Accessors, FlagPackingRoundTrip) {
  g_cpu.P = 0xA5;
  g_cpu.flag_e = 1;
  cpu_p_to_mirrors(&g_cpu);
  EXPECT_EQ(g_cpu.flag_n, 1);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_i, 1);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_v, 0);
  EXPECT_EQ(g_cpu.flag_e, 1) << "e has no bit in P";
  EXPECT_EQ(g_cpu.flag_x, 1) << "emulation mode keeps 8-bit index registers";
  g_cpu.flag_z = 7;  // any non-zero byte counts as set
  EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), 0xB7);
}

TEST_F(Accessors, UnpackingXClearsIndexHighBytes) {
  g_cpu.flag_e = 0;
  g_cpu.X = 0x1234;
  g_cpu.Y = 0xABCD;
  g_cpu.P = 0x00;
  cpu_p_to_mirrors(&g_cpu);
  EXPECT_EQ(g_cpu.X, 0x1234);
  g_cpu.P = 0x10;
  cpu_p_to_mirrors(&g_cpu);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0xCD);
}

TEST_F(Accessors, UnmappedHostPointerGivesTheImagesFirstByte) {
  EXPECT_EQ(RomPtr(0x7E1234), g_rom);
  EXPECT_EQ(RomPtr(0x008000), g_rom);
  EXPECT_EQ(RomPtr(0x018000), g_rom + 0x8000);
}
