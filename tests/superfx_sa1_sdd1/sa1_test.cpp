#include "snes/coproc/sa1.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "interp/interp816.h"
#include "base/state_stream.h"

namespace {

struct Board {
  std::vector<uint8_t> rom;
  std::vector<uint8_t> bwram;
  Sa1* s;
  uint64_t clock = 0;
  explicit Board(uint32_t rom_size = 0x100000, uint32_t bw_size = 0x40000)
      : rom(rom_size, 0xEA), bwram(bw_size, 0) {
    s = sa1_create(rom.data(), rom_size, bw_size ? bwram.data() : nullptr, bw_size);
  }
  ~Board() { sa1_destroy(s); }
  // SA-1 code at $00:addr (LoROM, block 0).
  void code(uint16_t addr, std::initializer_list<uint8_t> bytes) {
    uint32_t off = addr & 0x7FFF;
    for (uint8_t b : bytes) rom[off++] = b;
  }
  void w(uint16_t reg, uint8_t v) { sa1_cpu_write(s, 0x00, reg, v); }
  void sa1w(uint16_t reg, uint8_t v) { sa1_bus_write(s, reg, v); }
  uint8_t sa1r(uint16_t reg) { return sa1_bus_read(s, reg); }
  void release(uint16_t crv) {
    w(0x2203, (uint8_t)crv);
    w(0x2204, (uint8_t)(crv >> 8));
    w(0x2200, 0x00);
  }
  void run(uint64_t master) {
    clock += master;
    sa1_sync(s, clock);
  }
};

TEST(Sa1Memory, RomControllerBlocks) {
  Board b(0x800000);
  for (uint32_t blk = 0; blk < 8; blk++) b.rom[blk << 20] = (uint8_t)(0x10 + blk);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x20, 0x8000, 0), 0x11);  // region 1 on block 1
  b.w(0x2221, 0x84);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x20, 0x8000, 0), 0x14);
  EXPECT_EQ(sa1_cpu_read(b.s, 0xD0, 0x0000, 0), 0x14);
  b.w(0x2221, 0x04);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x20, 0x8000, 0), 0x11);  // use bit clear: block 1
  EXPECT_EQ(sa1_cpu_read(b.s, 0xD0, 0x0000, 0), 0x14);  // HiROM area: always the register
  EXPECT_EQ(sa1_bus_read(b.s, 0xD00000), 0x14);
  b.w(0x2223, 0x87);
  EXPECT_EQ(sa1_cpu_read(b.s, 0xA0, 0x8000, 0), 0x17);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x50, 0x0000, 0x5A), 0x5A);  // not ROM: open bus
  EXPECT_EQ(*sa1_cpu_memory_ptr(b.s, 0xF0, 0x0000), 0x17);
}

TEST(Sa1Memory, VectorSubstitution) {
  Board b;
  b.rom[0x7FEA] = 0x11;
  b.rom[0x7FEB] = 0x22;
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0xFFEA, 0), 0x11);
  b.sa1w(0x220C, 0x34);
  b.sa1w(0x220D, 0x12);
  b.sa1w(0x2209, 0x10);  // NMI vector select
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0xFFEA, 0), 0x34);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x80, 0xFFEB, 0), 0x12);
  EXPECT_EQ(sa1_cpu_memory_ptr(b.s, 0x00, 0xFFEA), nullptr);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0xFFEE, 0), 0xEA);  // IRQ vector not selected
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0x2300, 0) & 0x10, 0x10);
}

TEST(Sa1Memory, BwramWriteProtectionAndWindows) {
  Board b;
  b.w(0x2224, 0x02);                       // BMAPS block 2
  sa1_cpu_write(b.s, 0x00, 0x6000, 0x11);  // BWPA 15: protected
  sa1_cpu_write(b.s, 0x40, 0x0010, 0x22);
  EXPECT_EQ(b.bwram[0x4000], 0);
  EXPECT_EQ(b.bwram[0x10], 0);
  b.w(0x2226, 0x80);  // SBWE
  sa1_cpu_write(b.s, 0x00, 0x6000, 0x11);
  sa1_cpu_write(b.s, 0x41, 0x0010, 0x22);
  EXPECT_EQ(b.bwram[0x4000], 0x11);
  EXPECT_EQ(b.bwram[0x10010], 0x22);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x80, 0x6000, 0), 0x11);
  EXPECT_EQ(*sa1_cpu_memory_ptr(b.s, 0x41, 0x0010), 0x22);

  // BWPA = 4 protects the first 4 KiB only.
  b.w(0x2226, 0x00);
  b.w(0x2228, 0x04);
  sa1_cpu_write(b.s, 0x40, 0x0FFF, 0x33);
  sa1_cpu_write(b.s, 0x40, 0x1000, 0x44);
  EXPECT_EQ(b.bwram[0x0FFF], 0);
  EXPECT_EQ(b.bwram[0x1000], 0x44);
  b.sa1w(0x2227, 0x80);  // CBWE from the SA-1 side lifts it too
  sa1_bus_write(b.s, 0x400FFF, 0x33);
  EXPECT_EQ(b.bwram[0x0FFF], 0x33);
  // SA-1 window uses BMAP, linear banks reach $5F (mirrored by the size).
  b.sa1w(0x2225, 0x01);
  sa1_bus_write(b.s, 0x006001, 0x55);
  EXPECT_EQ(b.bwram[0x2001], 0x55);
  EXPECT_EQ(sa1_bus_read(b.s, 0x5C2001), 0x55);
}

TEST(Sa1Memory, BitmapViewTwoAndFourBitsPerPixel) {
  Board b;
  b.sa1w(0x2227, 0x80);
  sa1_bus_write(b.s, 0x600003, 0x0C);  // 4 bpp: pixel 3 = high nibble of byte 1
  sa1_bus_write(b.s, 0x600002, 0x0A);
  EXPECT_EQ(b.bwram[1], 0xCA);
  EXPECT_EQ(sa1_bus_read(b.s, 0x600003), 0x0C);
  b.sa1w(0x223F, 0x80);                // 2 bpp
  sa1_bus_write(b.s, 0x600006, 0x03);  // byte 1, bits 4-5
  EXPECT_EQ(b.bwram[1], 0xFA);
  EXPECT_EQ(sa1_bus_read(b.s, 0x600005), 0x02);
  // The $6000 window shows the bitmap when BMAP bit 7 is set.
  b.sa1w(0x2225, 0x80);
  EXPECT_EQ(sa1_bus_read(b.s, 0x006005), 0x02);
}

TEST(Sa1Memory, NoBwramMeansOpenBusAndDroppedWrites) {
  Board b(0x100000, 0);
  b.w(0x2226, 0x80);
  sa1_cpu_write(b.s, 0x40, 0x1234, 0x99);
  sa1_cpu_write(b.s, 0x00, 0x6000, 0x99);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x40, 0x1234, 0x5A), 0x5A);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0x7000, 0x6B), 0x6B);
  EXPECT_EQ(sa1_cpu_memory_ptr(b.s, 0x40, 0x0000), nullptr);
  sa1_bus_write(b.s, 0x600000, 1);
  sa1_bus_write(b.s, 0x400000, 1);
  EXPECT_EQ(sa1_bus_read(b.s, 0x400000), 1);  // the open-bus byte of the last access
  // DMA from and to the absent BW-RAM neither crashes nor writes.
  b.sa1w(0x2230, 0x81);  // enable, source BW-RAM, destination I-RAM
  b.sa1w(0x2238, 0x10);
  b.sa1w(0x2239, 0x00);
  b.sa1w(0x2235, 0x00);
  b.sa1w(0x2236, 0x00);
  b.sa1w(0x2230, 0x84);  // destination BW-RAM
  b.sa1w(0x2237, 0x00);

  // Null record: windows behave as absent hardware.
  EXPECT_EQ(sa1_cpu_read(nullptr, 0x00, 0x3000, 0x42), 0x42);
  sa1_cpu_write(nullptr, 0x00, 0x3000, 1);
  sa1_sync(nullptr, 100);
  sa1_reset(nullptr);
  EXPECT_FALSE(sa1_cpu_irq_pending(nullptr));
}

TEST(Sa1Memory, IramProtectionFromTheMainCpu) {
  Board b;
  sa1_cpu_write(b.s, 0x00, 0x3105, 0x77);
  EXPECT_EQ(b.s->iram[0x105], 0);
  b.w(0x2229, 0x02);  // page 1 only
  sa1_cpu_write(b.s, 0x00, 0x3105, 0x77);
  sa1_cpu_write(b.s, 0x00, 0x3205, 0x77);
  EXPECT_EQ(b.s->iram[0x105], 0x77);
  EXPECT_EQ(b.s->iram[0x205], 0);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0x3105, 0), 0x77);
}

TEST(Sa1Arithmetic, MultiplyDivideCumulative) {
  struct Case {
    uint8_t mcnt;
    std::vector<std::pair<uint16_t, uint16_t>> ops;  // MA, MB per run
    uint64_t mr;
    uint8_t of;
  } cases[] = {
      {0x00, {{0xFFFE, 0x0003}}, 0xFFFFFFFAull, 0},          // -2 * 3
      {0x01, {{0xFFFF, 0x0002}}, (1ull << 16) | 0xFFFF, 0},  // -1 / 2: r 1, q -1
      {0x01, {{0x0007, 0x0000}}, 0, 0},                      // divide by zero
      {0x01, {{100, 7}}, (2ull << 16) | 14, 0},
      {0x02, {{2, 3}, {2, 3}}, 12, 0},  // cumulative sum
      {0x02, {{0x8000, 0x8000}, {0x8000, 0x8000}}, 0x0080000000ull, 0},
  };
  for (const Case& c : cases) {
    Board b;
    b.sa1w(0x2250, c.mcnt);
    for (auto [ma, mb] : c.ops) {
      b.sa1w(0x2251, (uint8_t)ma);
      b.sa1w(0x2252, (uint8_t)(ma >> 8));
      b.sa1w(0x2253, (uint8_t)mb);
      b.sa1w(0x2254, (uint8_t)(mb >> 8));
      EXPECT_EQ(b.s->reg.mb, 0);
    }
    uint64_t mr = 0;
    for (int i = 0; i < 5; i++) mr |= (uint64_t)b.sa1r((uint16_t)(0x2306 + i)) << (8 * i);
    EXPECT_EQ(mr, c.mr) << (int)c.mcnt;
    EXPECT_EQ(b.sa1r(0x230B) >> 7, c.of);
  }
  // Overflow of the 40-bit sum sets OF.
  Board b;
  b.sa1w(0x2250, 0x02);
  b.s->reg.mr = 0x7FFFFFFFFFull;
  b.sa1w(0x2251, 1);
  b.sa1w(0x2252, 0);
  b.sa1w(0x2253, 1);
  b.sa1w(0x2254, 0);
  EXPECT_EQ(b.sa1r(0x230B), 0x80);
}

TEST(Sa1Registers, VariableLengthReads) {
  Board b;
  b.rom[0x100] = 0x21;
  b.rom[0x101] = 0x43;
  b.rom[0x102] = 0x65;
  b.rom[0x103] = 0x87;
  b.sa1w(0x2259, 0x00);
  b.sa1w(0x225A, 0x81);
  b.sa1w(0x225B, 0x00);  // VDA = $00:8100
  b.sa1w(0x2258, 0x84);  // auto-increment, 4 bits
  EXPECT_EQ(b.sa1r(0x230C), 0x21);
  EXPECT_EQ(b.sa1r(0x230D), 0x43);
  EXPECT_EQ(b.sa1r(0x230D), 0x54);  // four bits on
  EXPECT_EQ(b.sa1r(0x230C), 0x43);  // two advances: one whole byte
  b.sa1w(0x2258, 0x0C);             // manual mode: advances 12 bits at once
  EXPECT_EQ(b.s->reg.vda, 0x8102u);
  EXPECT_EQ(b.s->reg.bit_position, 4);
  EXPECT_EQ(b.sa1r(0x230C), 0x76);
  EXPECT_EQ(b.sa1r(0x230D), 0xA8);  // $EA filler above the data
  EXPECT_EQ(b.sa1r(0x230D), 0xA8);  // no auto-increment
}

TEST(Sa1Dma, NormalDmaRomToIramAndFlags) {
  Board b;
  for (int i = 0; i < 16; i++) b.rom[0x200 + i] = (uint8_t)(0x40 + i);
  b.sa1w(0x2230, 0x80);  // enable, ROM -> I-RAM
  b.sa1w(0x2232, 0x00);
  b.sa1w(0x2233, 0x82);
  b.sa1w(0x2234, 0x00);
  b.sa1w(0x2238, 16);
  b.sa1w(0x2239, 0);
  b.sa1w(0x2235, 0x20);
  b.sa1w(0x2236, 0x00);
  for (int i = 0; i < 16; i++) EXPECT_EQ(b.s->iram[0x20 + i], 0x40 + i);
  EXPECT_EQ(b.sa1r(0x2301) & 0x20, 0x20);  // DMA flag
  EXPECT_EQ(b.s->reg.dtc, 0);
  b.sa1w(0x220B, 0x20);
  EXPECT_EQ(b.sa1r(0x2301) & 0x20, 0);
}

TEST(Sa1Dma, Type2ConversionLayout) {
  Board b;
  b.sa1w(0x2230, 0xA0);  // enable, conversion, type 2
  b.sa1w(0x2231, 0x01);  // 4 bpp
  b.sa1w(0x2235, 0x00);
  b.sa1w(0x2236, 0x01);  // DDA $0100 (no DMA starts: conversion set)
  const uint8_t px[8] = {0x1, 0x2, 0x4, 0x8, 0xF, 0x0, 0x3, 0xC};
  for (int i = 0; i < 8; i++) b.sa1w((uint16_t)(0x2240 + i), px[i]);  // line 0
  EXPECT_EQ(b.s->iram[0x100], 0x8A);                                  // plane 0: pixels 0, 4, 6
  EXPECT_EQ(b.s->iram[0x101], 0x4A);                                  // plane 1: pixels 1, 4, 6
  EXPECT_EQ(b.s->iram[0x110], 0x29);                                  // plane 2: pixels 2, 4, 7
  EXPECT_EQ(b.s->iram[0x111], 0x19);                                  // plane 3: pixels 3, 4, 7
  for (int i = 0; i < 8; i++) b.sa1w((uint16_t)(0x2248 + i), 0x1);    // line 1 from the second half
  EXPECT_EQ(b.s->iram[0x102], 0xFF);
  EXPECT_EQ(b.s->iram[0x103], 0x00);
  b.sa1w(0x2230, 0x00);  // disable resets the line index
  EXPECT_EQ(b.s->type2_line, 0);
}

TEST(Sa1Dma, Type1ConversionReadsTilesFromTheBitmap) {
  Board b;
  b.w(0x2226, 0x80);
  // 4 bpp bitmap, one character per line (width exponent 0): 4 bytes a row.
  for (int y = 0; y < 8; y++) {
    b.bwram[0x1000 + 4 * y + 0] = 0x21;  // pixels 0,1 = 1,2
    b.bwram[0x1000 + 4 * y + 1] = 0x43;  // pixels 2,3 = 3,4
    b.bwram[0x1000 + 4 * y + 2] = 0x00;
    b.bwram[0x1000 + 4 * y + 3] = (uint8_t)(y == 7 ? 0xF0 : 0x00);  // pixel 7 = 15 on row 7
  }
  b.w(0x2201, 0x20);  // character-DMA IRQ enable
  b.w(0x2231, 0x01);  // 4 bpp, width 0
  b.w(0x2232, 0x00);
  b.w(0x2233, 0x10);
  b.w(0x2234, 0x00);     // SDA = $001000
  b.sa1w(0x2230, 0xB0);  // enable, conversion, type 1
  b.w(0x2235, 0x00);
  b.w(0x2236, 0x03);  // DDA = $0300: starts type 1
  EXPECT_TRUE(sa1_cpu_irq_pending(b.s));
  EXPECT_EQ(sa1_cpu_memory_ptr(b.s, 0x40, 0x1000), nullptr);
  uint8_t tile[32];
  for (int i = 0; i < 32; i++) tile[i] = sa1_cpu_read(b.s, 0x40, (uint16_t)(0x1000 + i), 0);
  EXPECT_EQ(tile[0], 0xA0);   // plane 0: pixels 0 (1) and 2 (3)
  EXPECT_EQ(tile[1], 0x60);   // plane 1: pixels 1 (2) and 2 (3)
  EXPECT_EQ(tile[16], 0x10);  // plane 2: pixel 3 (4)
  EXPECT_EQ(tile[17], 0x00);
  EXPECT_EQ(tile[14], 0xA1);  // row 7 plane 0 adds pixel 7
  EXPECT_EQ(tile[31], 0x01);  // row 7 plane 3
  b.w(0x2231, 0x81);          // end of conversion
  EXPECT_EQ(sa1_cpu_read(b.s, 0x40, 0x1000, 0), 0x21);
  b.w(0x2202, 0x20);
  EXPECT_FALSE(sa1_cpu_irq_pending(b.s));
}

TEST(Sa1Dma, Type1ConversionFindsCharactersAcrossABitmapLine) {
  Board b;
  // 2 bpp, two characters per line: a line is 4 bytes, a character row 2.
  for (int y = 0; y < 8; y++) {
    b.bwram[0x1000 + 4 * y + 2] = 0x1B;  // character 1: pixels 3, 2, 1, 0
    b.bwram[0x1000 + 4 * y + 3] = 0x00;
  }
  b.w(0x2231, 0x06);  // 2 bpp (code 2), width exponent 1
  b.w(0x2232, 0x00);
  b.w(0x2233, 0x10);
  b.w(0x2234, 0x00);
  b.sa1w(0x2230, 0xB0);
  b.w(0x2235, 0x00);
  b.w(0x2236, 0x04);
  EXPECT_EQ(sa1_cpu_read(b.s, 0x40, 0x1010, 0), 0xA0);  // plane 0, row 0
  EXPECT_EQ(sa1_cpu_read(b.s, 0x40, 0x1011, 0), 0xC0);  // plane 1, row 0
  EXPECT_EQ(sa1_cpu_read(b.s, 0x40, 0x101E, 0), 0xA0);  // row 7
}

TEST(Sa1Timer, HvTimerFlagPoints) {
  {
    Board b;  // held in reset: ticks of 2
    b.sa1w(0x2212, 10);
    b.sa1w(0x2210, 0x01);  // H enable: fires at H = 40
    b.run(38);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0);
    b.run(2);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0x40);
    b.sa1w(0x220B, 0x40);
    b.run(1364);  // next line, same point
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0x40);
    b.sa1r(0x2302);
    EXPECT_EQ(b.sa1r(0x2304), 1);  // V latched
  }
  {
    Board b;
    b.sa1w(0x2214, 2);
    b.sa1w(0x2210, 0x02);  // V only: fires when a wrap brings V to 2
    b.run(1364 * 2 - 2);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0);
    b.run(2);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0x40);
  }
  {
    Board b;
    b.sa1w(0x2212, 1);
    b.sa1w(0x2214, 1);
    b.sa1w(0x2210, 0x03);  // H and V: only on line 1
    b.run(8);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0);
    b.run(1364);
    EXPECT_EQ(b.sa1r(0x2301) & 0x40, 0x40);
  }
  {
    Board b;  // linear mode: V wraps at 512 lines of 2,048
    b.sa1w(0x2210, 0x80);
    b.run(2048ull * 513);
    b.sa1r(0x2302);
    EXPECT_EQ(b.sa1r(0x2304), 1);
    EXPECT_EQ(b.sa1r(0x2305), 0);
    EXPECT_EQ(b.sa1r(0x2302), 0);
  }
}

TEST(Sa1Cpu, ResetReleaseStartsAtCrvWithIramProtected) {
  Board b;
  b.code(0x8000, {0xA9, 0x42, 0x8D, 0x00, 0x30,  // LDA #$42; STA $3000 (CIWP 0: dropped)
                  0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // CIWP = $FF
                  0xA9, 0x43, 0x8D, 0x01, 0x30,  // STA $3001
                  0xDB});                        // STP
  b.run(1000);
  EXPECT_EQ(sa1_instructions_executed(b.s), 0u);  // held in reset
  b.release(0x8000);
  EXPECT_EQ(b.s->cpu->pc, 0x8000);
  EXPECT_EQ(b.s->cpu->pb, 0);
  b.run(1000);
  EXPECT_EQ(b.s->iram[0], 0x00);
  EXPECT_EQ(b.s->iram[1], 0x43);
  EXPECT_TRUE(b.s->cpu->stopped);
  EXPECT_GE(sa1_master_clock(b.s), b.clock);
}

TEST(Sa1Cpu, WaitCyclesForBwramAndRomConflicts) {
  // One LDA long per run: from I-RAM, from BW-RAM, and from ROM while the
  // main CPU was last on ROM (every ROM byte then waits one cycle).
  struct Case {
    uint8_t bank, hi;
    uint32_t main_bus;
    uint64_t master;
  } cases[] = {
      {0x00, 0x30, 0x000000, 0},
      {0x40, 0x00, 0x000000, 2},
      {0x00, 0x80, 0x008000, 10},
  };
  uint64_t base = 0;
  for (const Case& c : cases) {
    Board b;
    b.code(0x8000, {0xAF, 0x00, c.hi, c.bank, 0xDB});
    b.release(0x8000);
    sa1_set_cpu_bus_address(b.s, c.main_bus);
    sa1_sync(b.s, 1);  // exactly one instruction
    EXPECT_EQ(sa1_instructions_executed(b.s), 1u);
    if (c.master == 0) base = sa1_master_clock(b.s);
    EXPECT_EQ(sa1_master_clock(b.s) - base, c.master) << std::hex << (int)c.bank;
  }
}

TEST(Sa1Cpu, InterruptsBothWays) {
  Board b;
  b.code(0x8000, {0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // CIWP = $FF
                  0xA9, 0x80, 0x8D, 0x0A, 0x22,  // CIE: IRQ enable
                  0x58,                          // CLI
                  0x80, 0xFE});                  // BRA *
  b.code(0x8100, {0xA9, 0x77, 0x8D, 0x10, 0x30,  // STA $3010
                  0xA9, 0x80, 0x8D, 0x0B, 0x22,  // CIC: clear the IRQ flag
                  0xA9, 0x80, 0x8D, 0x09, 0x22,  // SCNT: IRQ to the main CPU
                  0xDB});
  b.w(0x2207, 0x00);
  b.w(0x2208, 0x81);  // CIV = $8100
  b.w(0x2201, 0x80);  // main IRQ enable
  b.release(0x8000);
  b.run(400);
  EXPECT_EQ(b.s->iram[0x10], 0);
  EXPECT_FALSE(sa1_cpu_irq_pending(b.s));
  b.w(0x2200, 0x80);  // IRQ to the SA-1
  b.run(400);
  EXPECT_EQ(b.s->iram[0x10], 0x77);
  EXPECT_TRUE(b.s->cpu->stopped);
  EXPECT_TRUE(sa1_cpu_irq_pending(b.s));
  EXPECT_EQ(sa1_cpu_read(b.s, 0x00, 0x2300, 0) & 0x80, 0x80);
  b.w(0x2202, 0x80);
  EXPECT_FALSE(sa1_cpu_irq_pending(b.s));
}

TEST(Sa1Cpu, NmiIsTakenOnceAndObserverSeesIt) {
  Board b;
  b.code(0x8000, {0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // CIWP
                  0xA9, 0x10, 0x8D, 0x0A, 0x22,  // CIE: NMI enable
                  0x80, 0xFE});
  b.code(0x8200, {0xEE, 0x20, 0x30,              // INC $3020
                  0xA9, 0x10, 0x8D, 0x0B, 0x22,  // CIC: clear NMI flag
                  0x40});                        // RTI
  b.w(0x2205, 0x00);
  b.w(0x2206, 0x82);  // CNV = $8200
  int seen = 0;
  const uint32_t at[1] = {0x008200};
  ASSERT_TRUE(sa1_set_observer(
      b.s, at, 1, [](void* u, const Sa1ObserverInfo*) { ++*static_cast<int*>(u); }, &seen));
  const uint32_t bad[1] = {0x1000000};
  EXPECT_FALSE(sa1_set_observer(
      b.s, bad, 1, [](void*, const Sa1ObserverInfo*) {}, nullptr));
  b.release(0x8000);
  b.run(200);
  b.w(0x2200, 0x10);  // NMI to the SA-1
  b.run(2000);
  EXPECT_EQ(b.s->iram[0x20], 1);
  EXPECT_EQ(seen, 1);
}

TEST(Sa1State, SaveLoadRoundTrip) {
  Board a;
  // Counts in I-RAM forever: CIWP, then INC $3000 in a loop.
  a.code(0x8000, {0xA9, 0xFF, 0x8D, 0x2A, 0x22, 0xEE, 0x00, 0x30, 0x80, 0xFB});
  a.sa1w(0x2210, 0x01);
  a.sa1w(0x2212, 0x20);
  a.release(0x8000);
  a.run(5000);

  StateStream measure = state_stream_memory_save(nullptr, 0);
  sa1_saveload(a.s, &measure);
  EXPECT_EQ(measure.cursor,
            (uint64_t)kInterp816StateBytes + 128 + 2048 + 8 + 8 + 4 + 2 + 1 + 1 + 1 + 1 + 4 + 4);
  std::vector<uint8_t> buf(measure.cursor);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  sa1_saveload(a.s, &out);
  ASSERT_FALSE(out.fail);

  Board b;
  b.rom = a.rom;
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  sa1_saveload(b.s, &in);
  ASSERT_FALSE(in.fail);
  b.clock = a.clock;
  a.run(7000);
  b.run(7000);
  EXPECT_EQ(a.s->iram[0], b.s->iram[0]);
  EXPECT_GT(a.s->iram[0], 0);
  EXPECT_EQ(sa1_master_clock(a.s), sa1_master_clock(b.s));
  EXPECT_EQ(a.s->timer_h, b.s->timer_h);
  EXPECT_EQ(a.s->reg.sa1_timer_flag, b.s->reg.sa1_timer_flag);

  // A truncated block fails without touching the registers it did not reach.
  Board c;
  c.w(0x2224, 0x07);
  StateStream shortin = state_stream_memory_load(buf.data(), 100);
  sa1_saveload(c.s, &shortin);
  EXPECT_TRUE(shortin.fail);
  EXPECT_EQ(c.s->reg.bmaps, 7);
}

}  // namespace
