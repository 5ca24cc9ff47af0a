// Address decode of the machine bus and the cartridge windows.
#include "machine_fixture.h"

namespace {

enum Target { kRom, kSram, kZero, kWram };

struct DecodeCase {
  uint8_t kind;
  uint32_t romSize;
  uint32_t sram;
  uint32_t addr;
  Target target;
  uint32_t index;
};

const DecodeCase kCases[] = {
    // LoROM, 2 MiB, 8 KiB SRAM.
    {kCartLorom, 0x200000, 0x2000, 0x008000, kRom, 0x000000},
    {kCartLorom, 0x200000, 0x2000, 0x018000, kRom, 0x008000},
    {kCartLorom, 0x200000, 0x2000, 0x80FFFF, kRom, 0x007FFF},
    {kCartLorom, 0x200000, 0x2000, 0x411234, kRom, 0x009234},
    {kCartLorom, 0x200000, 0x2000, 0x708000, kRom, 0x180000},
    {kCartLorom, 0x200000, 0x2000, 0x700000, kSram, 0x0000},
    {kCartLorom, 0x200000, 0x2000, 0xF00000, kSram, 0x0000},
    {kCartLorom, 0x200000, 0x2000, 0x710005, kSram, 0x0005},
    {kCartLorom, 0x200000, 0x2000, 0x7D7FFF, kSram, 0x1FFF},
    {kCartLorom, 0x200000, 0x2000, 0x006000, kZero, 0},
    {kCartLorom, 0x200000, 0x2000, 0x7E1234, kWram, 0x01234},
    {kCartLorom, 0x200000, 0x2000, 0x7F0001, kWram, 0x10001},
    {kCartLorom, 0x200000, 0x2000, 0x001FFF, kWram, 0x01FFF},
    {kCartLorom, 0x200000, 0x2000, 0xBF0010, kWram, 0x00010},
    // LoROM without SRAM: the SRAM banks read ROM and drop writes.
    {kCartLorom, 0x200000, 0, 0x700000, kRom, 0x180000},
    {kCartLorom, 0x200000, 0, 0xF01234, kRom, 0x181234},
    // HiROM, 4 MiB, 8 KiB SRAM.
    {kCartHirom, 0x400000, 0x2000, 0xC00000, kRom, 0x000000},
    {kCartHirom, 0x400000, 0x2000, 0x406000, kRom, 0x006000},
    {kCartHirom, 0x400000, 0x2000, 0x808000, kRom, 0x008000},
    {kCartHirom, 0x400000, 0x2000, 0x3FFFFF, kRom, 0x3FFFFF},
    {kCartHirom, 0x400000, 0x2000, 0x206000, kSram, 0x0000},
    {kCartHirom, 0x400000, 0x2000, 0x306005, kSram, 0x0005},
    {kCartHirom, 0x400000, 0x2000, 0xA07FFF, kSram, 0x1FFF},
    {kCartHirom, 0x400000, 0x2000, 0x004800, kZero, 0},
    // HiROM without SRAM and a small image mirrored by the offset mask.
    {kCartHirom, 0x400000, 0, 0x206000, kZero, 0},
    {kCartHirom, 0x080000, 0, 0xC90010, kRom, 0x010010},
};

class BusDecode : public MachineTest {};

TEST_F(BusDecode, TableOfTargets) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " sram " << c.sram << " addr $" << std::hex
                                    << c.addr);
    load(c.kind, c.romSize, c.sram);
    uint8_t bank = (uint8_t)(c.addr >> 16);
    uint16_t off = (uint16_t)c.addr;
    switch (c.target) {
      case kRom:
        EXPECT_EQ(rd(c.addr), rom_[c.index]);
        EXPECT_EQ(cart_getRomPtr(snes_->cart, bank, off), snes_->cart->rom + c.index);
        wr(c.addr, (uint8_t)~rom_[c.index]);  // ROM is never written
        EXPECT_EQ(rd(c.addr), rom_[c.index]);
        break;
      case kSram:
        wr(c.addr, 0xA5);
        EXPECT_EQ(snes_->cart->ram[c.index], 0xA5);
        snes_->cart->ram[c.index] = 0x3C;
        EXPECT_EQ(rd(c.addr), 0x3C);
        EXPECT_EQ(cart_getRomPtr(snes_->cart, bank, off), nullptr);
        break;
      case kZero:
        wr(c.addr, 0x77);
        EXPECT_EQ(rd(c.addr), 0);
        break;
      case kWram:
        wr(c.addr, 0x5A);
        EXPECT_EQ(ram_[c.index], 0x5A);
        ram_[c.index] = 0x21;
        EXPECT_EQ(rd(c.addr), 0x21);
        break;
    }
  }
}

TEST_F(BusDecode, KindsWithoutRomPointers) {
  for (uint8_t kind : {uint8_t(kCartUnknown), uint8_t(kCartSuperfx), uint8_t(9), uint8_t(0xFF)}) {
    SCOPED_TRACE(int(kind));
    load(kind, 0x8000, 0);
    EXPECT_EQ(cart_getRomPtr(snes_->cart, 0x00, 0x8000), nullptr);
    if (kind != kCartSuperfx) {
      EXPECT_EQ(rd(0x008000), 0);
    }
  }
  EXPECT_STREQ(cart_type_name(6), "dsp1_hirom");
  EXPECT_STREQ(cart_type_name(9), "unknown");
  load(kCartLorom, 0x8000, 0);
  EXPECT_EQ(cart_getRomPtr(snes_->cart, 0x7E, 0x8000), nullptr);
  EXPECT_EQ(cart_getRomPtr(snes_->cart, 0x00, 0x7FFF), nullptr);
}

TEST_F(BusDecode, WramPortAddressAndWrap) {
  load(kCartLorom, 0x8000, 0);
  wr(0x002181, 0xFF);
  wr(0x002182, 0xFF);
  wr(0x002183, 0x03);  // only bit 0 counts
  EXPECT_EQ(snes_->ramAdr, 0x1FFFFu);
  wr(0x002180, 0x11);
  wr(0x002180, 0x22);
  EXPECT_EQ(ram_[0x1FFFF], 0x11);
  EXPECT_EQ(ram_[0x00000], 0x22);
  EXPECT_EQ(snes_->ramAdr, 1u);
  wr(0x002182, 0x12);  // bits 8-15 alone
  EXPECT_EQ(snes_->ramAdr, 0x1201u);
  ram_[0x1201] = 0x99;
  EXPECT_EQ(rd(0x802180), 0x99);
  EXPECT_EQ(snes_->ramAdr, 0x1202u);
  // The address registers are write-only; $2184-$21FF are open.
  for (uint32_t a : {0x2181u, 0x2182u, 0x2183u, 0x2184u, 0x21FFu}) EXPECT_EQ(rd(a), 0) << std::hex << a;
}

TEST_F(BusDecode, RegistersAndDmaChannelsInBothLowBankHalves) {
  load(kCartLorom, 0x8000, 0);
  wr(0x004302, 0x34);
  wr(0x804303, 0x12);
  EXPECT_EQ(rd(0x004302), 0x34);
  EXPECT_EQ(rd(0x3F4303), 0x12);
  EXPECT_EQ(snes_->dma->channel[0].aAdr, 0x1234);
  wr(0x804202, 12);
  wr(0x004203, 11);
  EXPECT_EQ(rd(0x804216), 132);
  // The cartridge sees every write: a work-RAM mirror write must not reach ROM or SRAM.
  wr(0x000010, 0x44);
  EXPECT_EQ(ram_[0x10], 0x44);
}

TEST_F(BusDecode, WorkRamWritesReportTheirTag) {
  static std::vector<std::string> tags;
  tags.clear();
  snes_set_wram_write_log_hook([](uint32_t, uint8_t, const char* tag) { tags.push_back(tag); });
  load(kCartLorom, 0x8000, 0);
  wr(0x7E0100, 1);
  wr(0x000100, 2);
  wr(0x002180, 3);
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0], "snes_write");
  EXPECT_EQ(tags[1], "snes_write_mirror");
  EXPECT_EQ(tags[2], "wmdata");
  snes_set_wram_write_log_hook(nullptr);
}

// A coprocessor that could not be created leaves a null instance: its
// windows read 0 and drop writes, the rest of the board still works.
TEST_F(BusDecode, MissingCoprocessorServesItsWindowAsUnmapped) {
  struct Probe {
    uint8_t kind;
    uint32_t addr;
  };
  const Probe probes[] = {{kCartSuperfx, 0x003000}, {kCartSuperfx, 0x700000},   {kCartSuperfx, 0x008000},
                          {kCartCx4, 0x007F40},     {kCartCx4, 0x00FFFC},       {kCartDsp1, 0x006000},
                          {kCartDsp1, 0x007000},    {kCartDsp1Hirom, 0x006000}, {kCartSa1, 0x002200},
                          {kCartSa1, 0x00FFFC},     {kCartSdd1, 0x004800},      {kCartSdd1, 0xC00000}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "kind " << int(p.kind) << " addr $" << std::hex << p.addr);
    load(p.kind, 0x100000, 0x2000);
    Cart* c = snes_->cart;
    cart_load(c, p.kind, rom_.data(), 0x100000, 0x2000);
    // Stand in for a failed create: drop whatever instance the load made.
    cart_load(c, kCartUnknown, nullptr, 0, 0);
    c->rom = static_cast<uint8_t*>(std::malloc(0x100000));
    std::memcpy(c->rom, rom_.data(), 0x100000);
    c->romSize = c->romImageSize = 0x100000;
    c->ram = static_cast<uint8_t*>(std::calloc(1, 0x2000));
    c->sramSize = 0x2000;
    c->type = p.kind;
    wr(p.addr, 0x5A);
    uint8_t v = rd(p.addr);
    if (p.kind == kCartSdd1 && p.addr == 0xC00000)
      EXPECT_EQ(v, rom_[0]);  // plain LoROM fallback
    else if (p.kind == kCartCx4 && p.addr == 0x00FFFC)
      EXPECT_EQ(v, rom_[0x7FFC]);
    else
      EXPECT_EQ(v, 0);
    cart_sync_coprocessors(c, 12345);
    cart_reset(c);
  }
}

}  // namespace
