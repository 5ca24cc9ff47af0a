#include "snes/coproc/superfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/state_stream.h"

namespace {

// A GSU over a 64 KiB ROM and 64 KiB RAM, driven by a fake master clock.
struct Gsu {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  SuperFx* s = nullptr;
  uint64_t clock = 0;
  Gsu() { s = superfx_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size()); }
  ~Gsu() { superfx_destroy(s); }
  // Code in bank 0 at $8000 + offset (ROM offset `offset`).
  void code(uint32_t offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) rom[offset++] = b;
  }
  void start(uint16_t pc) {
    superfx_cpu_write_io(s, 0x301E, (uint8_t)pc);
    superfx_cpu_write_io(s, 0x301F, (uint8_t)(pc >> 8));
  }
  void run() {
    for (int i = 0; i < 1000 && superfx_is_running(s); i++) {
      clock += 2000;
      superfx_sync(s, clock);
    }
    clock += 2000;  // idle steps drain the RAM buffer
    superfx_sync(s, clock);
  }
  bool flag(uint16_t bit) const { return s->sfr & bit; }
};

struct OpCase {
  const char* name;
  std::vector<std::pair<int, uint16_t>> regs_in;
  std::vector<uint8_t> code;  // STOP appended
  std::vector<std::pair<int, uint16_t>> regs_out;
  uint16_t flags_mask;
  uint16_t flags_want;
};

TEST(SuperFxOps, InstructionTable) {
  const std::vector<OpCase> cases = {
      // ALT1 then ALT2 select the ALT3 variant: CMP R2 leaves R0 unchanged.
      {"alt1_alt2_is_alt3", {{0, 10}, {2, 3}}, {0x3D, 0x3E, 0x62}, {{0, 10}}, kSfrCy | kSfrZ, kSfrCy},
      {"alt2_sub_imm", {{0, 10}}, {0x3E, 0x62}, {{0, 8}}, kSfrCy, kSfrCy},
      {"sub_imm0_flags", {{0, 5}}, {0x3E, 0x60}, {{0, 5}}, kSfrCy | kSfrOv, kSfrCy},
      {"cmp_r0_keeps_d", {{0, 7}}, {0x3F, 0x60}, {{0, 7}}, kSfrZ | kSfrCy, kSfrZ | kSfrCy},
      {"from_to_add_overflow",
       {{1, 0x7FFF}, {2, 1}},
       {0xB1, 0x13, 0x52},
       {{3, 0x8000}, {0, 0}},
       kSfrOv | kSfrS | kSfrCy | kSfrZ,
       kSfrOv | kSfrS},
      {"adc_uses_carry", {{0, 0xFFFF}, {1, 1}}, {0x51, 0x3D, 0x51}, {{0, 2}}, kSfrCy, 0},
      {"sbc_borrow", {{0, 0}, {1, 1}}, {0x61, 0x3D, 0x61}, {{0, 0xFFFD}}, kSfrCy, kSfrCy},
      {"merge_low_nibble",
       {{7, 0x0000}, {8, 0x0F00}},
       {0x70},
       {{0, 0x000F}},
       kSfrZ | kSfrS | kSfrOv | kSfrCy,
       0},
      {"merge_high_bits",
       {{7, 0x8000}, {8, 0x8000}},
       {0x70},
       {{0, 0x8080}},
       kSfrZ | kSfrS | kSfrOv | kSfrCy,
       kSfrZ | kSfrS | kSfrOv | kSfrCy},
      {"div2_minus_one", {{0, 0xFFFF}}, {0x3D, 0x96}, {{0, 0}}, kSfrCy | kSfrZ, kSfrCy | kSfrZ},
      {"asr_minus_one", {{0, 0xFFFF}}, {0x96}, {{0, 0xFFFF}}, kSfrS, kSfrS},
      {"fmult", {{0, 0x4000}, {6, 0x4000}}, {0x9F}, {{0, 0x1000}}, kSfrCy | kSfrZ | kSfrS, 0},
      {"lmult", {{0, 0x4000}, {6, 0x4000}, {4, 0x1234}}, {0x3D, 0x9F}, {{0, 0x1000}, {4, 0}}, kSfrCy, 0},
      {"lmult_negative",
       {{0, 0xFFFF}, {6, 0x0003}},
       {0x3D, 0x9F},
       {{0, 0xFFFF}, {4, 0xFFFD}},
       kSfrS | kSfrCy | kSfrZ,
       kSfrS | kSfrCy},
      {"mult_signed", {{0, 0x00FF}, {1, 2}}, {0x81}, {{0, 0xFFFE}}, kSfrS, kSfrS},
      {"umult", {{0, 0x00FF}, {1, 2}}, {0x3D, 0x81}, {{0, 0x01FE}}, kSfrS, 0},
      {"with_to_is_move", {{1, 0x1234}}, {0x21, 0x12}, {{2, 0x1234}, {0, 0}}, 0, 0},
      {"with_from_is_moves", {{1, 0x0080}}, {0x22, 0xB1}, {{2, 0x0080}}, kSfrOv | kSfrS | kSfrZ, kSfrOv},
      {"to_without_b", {{0, 5}, {1, 9}}, {0x13, 0x51}, {{3, 14}, {0, 5}}, 0, 0},
      // BRA +2: the byte after the displacement runs (INC R1), INC R2 is skipped.
      {"bra_delay_slot", {}, {0x05, 0x02, 0xD1, 0xD2, 0xD3}, {{1, 1}, {2, 0}, {3, 1}}, 0, 0},
      // After INC R1 (Z clear): BNE +2 skips INC R4, BEQ falls through.
      {"bne_taken", {}, {0xD1, 0x08, 0x02, 0xD2, 0xD4, 0xD3}, {{2, 1}, {4, 0}, {3, 1}}, 0, 0},
      {"beq_not_taken", {}, {0xD1, 0x09, 0x02, 0xD2, 0xD4, 0xD3}, {{2, 1}, {4, 1}, {3, 1}}, 0, 0},
      // A branch between WITH and TO leaves B set: the TO in the delay slot is a MOVE.
      {"branch_keeps_b", {{1, 0x55AA}}, {0x21, 0x05, 0x01, 0x12}, {{2, 0x55AA}}, 0, 0},
      {"loop_three_times", {{12, 3}, {13, 0x8000}}, {0xD1, 0x3C, 0x01}, {{1, 3}, {12, 0}}, kSfrZ, kSfrZ},
      {"ibt_sign_extends", {}, {0xA1, 0x80}, {{1, 0xFF80}}, 0, 0},
      {"iwt", {}, {0xF2, 0x34, 0x12}, {{2, 0x1234}}, 0, 0},
      {"link", {}, {0x93}, {{11, 0x8004}}, 0, 0},
      {"swap", {{0, 0x1280}}, {0x4D}, {{0, 0x8012}}, kSfrS, kSfrS},
      {"hib_lob", {{1, 0xAB80}}, {0xB1, 0x13, 0xC0, 0x21, 0x9E}, {{1, 0x0080}, {3, 0x00AB}}, kSfrS, kSfrS},
      {"sex", {{0, 0x0080}}, {0x95}, {{0, 0xFF80}}, kSfrS, kSfrS},
      {"not", {{0, 0x00FF}}, {0x4F}, {{0, 0xFF00}}, kSfrS, kSfrS},
      {"rol_ror_carry", {{0, 0x8001}}, {0x04, 0x97}, {{0, 0x8001}}, kSfrCy, 0},
      {"lsr", {{0, 0x8001}}, {0x03}, {{0, 0x4000}}, kSfrCy | kSfrS, kSfrCy},
      {"and_bic_or_xor",
       {{0, 0x0F0F}, {1, 0x00FF}},
       {0x71, 0x3D, 0xC1, 0x3E, 0xC3, 0x3F, 0x72},
       {{0, 0x00F1}},
       0,
       0},
      {"inc_dec", {{5, 0}}, {0xE5, 0xE5, 0xD5}, {{5, 0xFFFF}}, kSfrS | kSfrZ, kSfrS},
  };
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Gsu g;
    std::vector<uint8_t> code = c.code;
    code.push_back(0x00);
    code.push_back(0x01);
    for (size_t i = 0; i < code.size(); i++) g.rom[i] = code[i];
    for (auto [r, v] : c.regs_in) superfx_set_reg(g.s, r, v);
    g.start(0x8000);
    g.run();
    ASSERT_FALSE(superfx_is_running(g.s));
    for (auto [r, v] : c.regs_out) EXPECT_EQ(superfx_reg(g.s, r), v) << "R" << r;
    EXPECT_EQ(g.s->sfr & c.flags_mask, c.flags_want);
  }
}

TEST(SuperFxOps, RamLoadsAndStores) {
  Gsu g;
  // STW (R1); TO R3 LDW (R1); SM ($0020),R0; LM R4,($0020); SMS ($20),R0; LMS R5,($20);
  // ALT1 STB (R2); LDB (R2) into R6; SBK to the last latch.
  g.code(0, {0x31, 0x13, 0x41, 0x3E, 0xF0, 0x20, 0x00, 0x3D, 0xF4, 0x20, 0x00, 0x3E, 0xA0,
             0x20, 0x3D, 0xA5, 0x20, 0x3D, 0x32, 0x16, 0x3D, 0x42, 0x90, 0x00, 0x01});
  superfx_set_reg(g.s, 0, 0xBEEF);
  superfx_set_reg(g.s, 1, 0x0010);
  superfx_set_reg(g.s, 2, 0x0031);
  g.start(0x8000);
  g.run();
  EXPECT_EQ(g.ram[0x10], 0xEF);
  EXPECT_EQ(g.ram[0x11], 0xBE);
  EXPECT_EQ(superfx_reg(g.s, 3), 0xBEEF);
  EXPECT_EQ(superfx_reg(g.s, 4), 0xBEEF);
  EXPECT_EQ(superfx_reg(g.s, 5), 0xBEEF);
  EXPECT_EQ(g.ram[0x20], 0xEF);
  EXPECT_EQ(g.ram[0x21], 0xBE);
  EXPECT_EQ(g.ram[0x40], 0xEF);
  EXPECT_EQ(g.ram[0x41], 0xBE);
  EXPECT_EQ(superfx_reg(g.s, 6), 0x00EF);
  // SBK writes R0 at the latch of the last load ($0031): low at $31, high at $30.
  EXPECT_EQ(g.ram[0x31], 0xEF);
  EXPECT_EQ(g.ram[0x30], 0xBE);
}

TEST(SuperFxOps, RomBufferGetb) {
  Gsu g;
  g.rom[0x0100] = 0x9A;
  g.rom[0x0101] = 0x81;
  // IWT R14,#$8100; GETB; TO R1 ALT3 GETBS on the next byte via INC R14.
  g.code(0, {0xFE, 0x00, 0x81, 0xEF, 0xDE, 0x11, 0x3F, 0xEF, 0x00, 0x01});
  g.start(0x8000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 0), 0x009A);
  EXPECT_EQ(superfx_reg(g.s, 1), 0xFF81);
}

TEST(SuperFxPlot, PixelAddressForEachHeightAndObjMode) {
  struct Case {
    uint8_t scbr, scmr, por;
    uint32_t x, y, want;
  } cases[] = {
      {0, 0x01, 0x00, 10, 20, 0x700248},    // 4 bpp, 128 lines
      {0, 0x05, 0x00, 10, 20, 0x7002C8},    // 4 bpp, 160 lines
      {0, 0x21, 0x00, 10, 20, 0x700348},    // 4 bpp, 192 lines
      {0, 0x25, 0x00, 10, 20, 0x700428},    // height code 3 is the OBJ layout
      {0, 0x01, 0x10, 10, 20, 0x700428},    // POR bit 4 selects the OBJ layout
      {2, 0x01, 0x10, 200, 150, 0x706D2C},  // OBJ quadrants and screen base
      {0, 0x00, 0x00, 10, 20, 0x700128},    // 2 bpp
      {0, 0x03, 0x00, 10, 20, 0x700488},    // 8 bpp
  };
  for (const Case& c : cases)
    EXPECT_EQ(superfx_pixel_address(c.scbr, c.scmr, c.por, c.x, c.y), c.want)
        << std::hex << (int)c.scmr << " " << (int)c.por << " " << std::dec << c.x << "," << c.y;
}

// Sets SCMR 4 bpp/128 lines, COLR, and plots `n` pixels from (x, y).
static void plot_run(Gsu& g, uint8_t colour, uint16_t x, uint16_t y, int n, uint8_t scmr = 0x01) {
  superfx_cpu_write_io(g.s, 0x303A, scmr);
  std::vector<uint8_t> code = {0xA0, colour, 0x4E};  // IBT R0,#colour; COLOR
  for (int i = 0; i < n; i++) code.push_back(0x4C);
  code.push_back(0x00);
  code.push_back(0x01);
  for (size_t i = 0; i < code.size(); i++) g.rom[i] = code[i];
  superfx_set_reg(g.s, 1, x);
  superfx_set_reg(g.s, 2, y);
  g.start(0x8000);
  g.run();
}

TEST(SuperFxPlot, EightPixelsMoveToSecondaryThenFlushWithoutReads) {
  Gsu g;
  std::memset(g.ram.data(), 0xAA, 64);
  plot_run(g, 0x05, 0, 0, 8);
  EXPECT_EQ(g.s->pixel_cache[1].mask, 0xFF);
  EXPECT_EQ(g.s->pixel_cache[0].mask, 0);
  for (int i = 0; i < 64; i++) ASSERT_EQ(g.ram[i], 0xAA) << i;  // nothing written yet
  EXPECT_EQ(superfx_reg(g.s, 1), 8);
  plot_run(g, 0x05, 16, 0, 1);  // another group: the full secondary is written
  // Colour 5 = planes 0 and 2; a full group replaces the bytes without merging.
  EXPECT_EQ(g.ram[0], 0xFF);
  EXPECT_EQ(g.ram[1], 0x00);
  EXPECT_EQ(g.ram[16], 0xFF);
  EXPECT_EQ(g.ram[17], 0x00);
}

TEST(SuperFxPlot, FlushWritesEveryBitPlaneOfTheMode) {
  struct Case {
    uint8_t scmr, colour;
    std::vector<std::pair<int, uint8_t>> bytes;  // RAM offset, value
  } cases[] = {
      {0x00, 0x02, {{0, 0x00}, {1, 0xFF}, {16, 0xAA}}},  // 2 bpp: two planes only
      {0x03,
       0xA5,
       {{0, 0xFF}, {1, 0x00}, {16, 0xFF}, {17, 0x00}, {32, 0x00}, {33, 0xFF}, {48, 0x00}, {49, 0xFF}}},
  };
  for (const Case& c : cases) {
    Gsu g;
    std::memset(g.ram.data(), 0xAA, 64);
    plot_run(g, c.colour, 0, 0, 8, c.scmr);
    plot_run(g, c.colour, 16, 0, 1, c.scmr);
    for (auto [off, v] : c.bytes) EXPECT_EQ(g.ram[off], v) << (int)c.scmr << " @" << off;
  }
}

TEST(SuperFxPlot, PartialGroupMergesAndTransparentColourPlotsNothing) {
  Gsu g;
  std::memset(g.ram.data(), 0x0F, 64);
  plot_run(g, 0x30, 0, 0, 4);  // low nibble 0: transparent at 4 bpp
  EXPECT_EQ(superfx_reg(g.s, 1), 4);
  EXPECT_EQ(g.s->pixel_cache[0].mask, 0);
  plot_run(g, 0x01, 0, 0, 1);    // one pixel at column 0
  plot_run(g, 0x01, 64, 0, 1);   // pushes it to the secondary
  plot_run(g, 0x01, 128, 0, 1);  // flushes it: read-merge-write
  EXPECT_EQ(g.ram[0], 0x8F);     // plane 0: pixel 0 set, others kept
  EXPECT_EQ(g.ram[1], 0x0F);     // plane 1: pixel 0 cleared
}

TEST(SuperFxPlot, RpixAfterPlotSeesTheColour) {
  Gsu g;
  superfx_cpu_write_io(g.s, 0x303A, 0x01);
  // IBT R0,#$0B; COLOR; PLOT; DEC R1; TO R3 ALT1 RPIX; STOP
  g.code(0, {0xA0, 0x0B, 0x4E, 0x4C, 0xE1, 0x13, 0x3D, 0x4C, 0x00, 0x01});
  superfx_set_reg(g.s, 1, 3);
  superfx_set_reg(g.s, 2, 5);
  g.start(0x8000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 3), 0x0B);
  EXPECT_EQ(superfx_reg(g.s, 1), 3);  // RPIX does not advance R1
}

TEST(SuperFxPlot, DitherPicksNibbleByParity) {
  Gsu g;
  superfx_cpu_write_io(g.s, 0x303A, 0x01);
  // CMODE 2 (dither), colour $A5: even parity plots 5, odd plots A.
  g.code(0, {0xA0, 0x02, 0x3D, 0x4E, 0xA0, 0xA5, 0x4E, 0x4C, 0x4C, 0xE1,
             0xE1, 0x13, 0x3D, 0x4C, 0xD1, 0x14, 0x3D, 0x4C, 0x00, 0x01});
  g.start(0x8000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 3), 0x05);
  EXPECT_EQ(superfx_reg(g.s, 4), 0x0A);
}

TEST(SuperFxCache, InstructionCacheFillAndHostWindow) {
  Gsu g;
  // CACHE at $8000 sets CBR = $8000; the rest runs from filled lines.
  g.code(0, {0x02, 0xD1, 0xD1, 0x00, 0x01});
  g.start(0x8000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 1), 2);
  EXPECT_EQ(superfx_cpu_read_io(g.s, 0x303E), 0x00);
  EXPECT_EQ(superfx_cpu_read_io(g.s, 0x303F), 0x80);
  EXPECT_EQ(g.s->cache_valid[0], 1);
  for (int i = 0; i < 16; i++) EXPECT_EQ(superfx_cpu_read_io(g.s, (uint16_t)(0x3100 + i)), g.rom[i]);

  // Clearing GO through $3030 resets CBR and invalidates the cache.
  superfx_cpu_write_io(g.s, 0x3030, kSfrGo);
  superfx_cpu_write_io(g.s, 0x3030, 0);
  EXPECT_EQ(g.s->cbr, 0);
  EXPECT_EQ(g.s->cache_valid[0], 0);

  // With CBR = $0200, $3100 is cache byte 0 and $310F validates line 0.
  g.s->cbr = 0x0200;
  superfx_cpu_write_io(g.s, 0x3100, 0x5A);
  EXPECT_EQ(g.s->cache[0], 0x5A);
  EXPECT_EQ(g.s->cache_valid[0], 0);
  superfx_cpu_write_io(g.s, 0x310F, 0x00);
  EXPECT_EQ(g.s->cache_valid[0], 1);
}

TEST(SuperFxCache, RunsCodeUploadedIntoTheCache) {
  Gsu g;  // ROM is all STOP; the code exists only in the cache
  const uint8_t prog[16] = {0xD1, 0xD1, 0xD1, 0x00, 0x01};
  for (int i = 0; i < 16; i++) superfx_cpu_write_io(g.s, (uint16_t)(0x3100 + i), prog[i]);
  g.start(0x0000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 1), 3);
}

TEST(SuperFxHost, StartIrqAndBusOwnership) {
  Gsu g;
  g.code(0x100, {0xD1, 0x00, 0x01});
  superfx_cpu_write_io(g.s, 0x301E, 0x00);
  EXPECT_FALSE(superfx_is_running(g.s));  // low byte alone starts nothing
  superfx_cpu_write_io(g.s, 0x301F, 0x81);
  EXPECT_TRUE(superfx_is_running(g.s));
  EXPECT_EQ(superfx_reg(g.s, 15), 0x8100);

  // While running with RON/RAN the CPU sees the fixed ROM pattern and open bus.
  superfx_cpu_write_io(g.s, 0x303A, 0x18);
  EXPECT_EQ(superfx_cpu_read_rom(g.s, 0x12344), 0x04);
  EXPECT_EQ(superfx_cpu_read_rom(g.s, 0x1234E), 0x0C);
  g.ram[5] = 0x11;
  EXPECT_EQ(superfx_cpu_read_ram(g.s, 5, 0x77), 0x77);
  superfx_cpu_write_ram(g.s, 5, 0x99);  // ignored while the GSU owns the RAM
  EXPECT_EQ(g.ram[5], 0x11);

  g.run();
  EXPECT_EQ(superfx_reg(g.s, 1), 1);
  EXPECT_TRUE(superfx_irq_pending(g.s));
  uint8_t hi = superfx_cpu_read_io(g.s, 0x3031);
  EXPECT_TRUE(hi & 0x80);
  EXPECT_FALSE(superfx_irq_pending(g.s));
  EXPECT_FALSE(superfx_cpu_read_io(g.s, 0x3031) & 0x80);

  superfx_cpu_write_ram(g.s, 5, 0x99);  // stopped: the CPU owns the RAM again
  EXPECT_EQ(g.ram[5], 0x99);
  EXPECT_EQ(superfx_cpu_read_rom(g.s, 0x100), 0xD1);
  EXPECT_EQ(superfx_cpu_read_io(g.s, 0x303B), 4);

  SuperFxJob jobs[2];
  ASSERT_GE(superfx_job_log(jobs, 1), 1);
  EXPECT_EQ(jobs[0].pc24, 0x8100u);
  EXPECT_GT(jobs[0].stop_master, 0u);
  EXPECT_EQ(superfx_job_log(jobs, -3), 0);
}

TEST(SuperFxHost, MaskedIrqAndCatchUpThresholds) {
  Gsu g;
  superfx_cpu_write_io(g.s, 0x3037, 0x80);  // IRQ masked
  g.code(0, {0x00, 0x01});
  g.start(0x8000);
  g.run();
  EXPECT_FALSE(superfx_irq_pending(g.s));

  Gsu h;
  superfx_sync(h.s, 5);
  EXPECT_EQ(h.s->cycle_budget, 5);  // owes 5: nothing runs
  superfx_sync(h.s, 6);
  EXPECT_EQ(h.s->cycle_budget, 0);  // owes 6: one idle step
  superfx_sync(h.s, 1000006);
  EXPECT_LE(h.s->cycle_budget, 5);
  EXPECT_GE(h.s->cycle_budget, 0);
  superfx_sync(h.s, 100);  // earlier: re-anchor without running
  EXPECT_EQ(h.s->last_sync, 100u);
  EXPECT_EQ(h.s->cycle_budget, 0);
  superfx_sync(nullptr, 10);  // null accepted
}

TEST(SuperFxHost, FetchCostsFromRomAndCache) {
  // NOPs only. From ROM every fetch is one access (6 or 5 cycles); inside
  // the cache window a line fill costs 16 accesses and a hit 2 or 1.
  struct Case {
    uint8_t clsr;
    uint16_t pc;
    uint64_t owed;
    uint64_t steps;
    int64_t budget;
  } cases[] = {
      {0, 0x8000, 60, 10, 0},
      {1, 0x8000, 60, 11, 5},
      {0, 0x0000, 126, 14, 4},
      {1, 0x0000, 126, 17, -49},  // the 17th fetch fills line 1 and overshoots
  };
  for (const Case& c : cases) {
    Gsu g;
    std::fill(g.rom.begin(), g.rom.end(), 0x01);
    superfx_cpu_write_io(g.s, 0x3039, c.clsr);
    g.start(c.pc);
    superfx_sync(g.s, c.owed);
    EXPECT_EQ(g.s->instructions, c.steps) << (int)c.clsr << " " << std::hex << c.pc;
    EXPECT_EQ(g.s->cycle_budget, c.budget);
  }
}

TEST(SuperFxHost, NoRamAndOddSizesAreSafe) {
  std::vector<uint8_t> rom(0x6000, 0);  // not a power of two
  rom[0] = 0xD1;
  rom[1] = 0x3D;
  rom[2] = 0xF1;  // ALT1 IWT = LM R1,($0000) with no RAM
  rom[3] = 0x00;
  rom[4] = 0x00;
  SuperFx* s = superfx_create(rom.data(), (uint32_t)rom.size(), nullptr, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(superfx_cpu_read_ram(s, 0x1234, 0x5A), 0x5A);
  superfx_cpu_write_ram(s, 0x1234, 1);
  EXPECT_EQ(superfx_cpu_read_rom(s, 0x7000), 0);  // past the end of a short ROM
  superfx_cpu_write_io(s, 0x301E, 0x00);
  superfx_cpu_write_io(s, 0x301F, 0x80);
  superfx_sync(s, 100000);
  EXPECT_FALSE(superfx_is_running(s));
  EXPECT_EQ(superfx_reg(s, 1), 0);
  superfx_destroy(s);
}

TEST(SuperFxState, SaveLoadMidJobContinuesIdentically) {
  Gsu a;
  // A loop that plots and stores: R12 iterations of PLOT + STW.
  a.code(0, {0xA0, 0x07, 0x4E, 0xAC, 0x40, 0xFD, 0x09, 0x80, 0x01, 0x4C, 0x33, 0xD3, 0xD3, 0x3C, 0x01, 0x00,
             0x01});
  superfx_cpu_write_io(a.s, 0x303A, 0x01);
  superfx_set_reg(a.s, 3, 0x100);
  a.start(0x8000);
  a.clock += 300;
  superfx_sync(a.s, a.clock);
  ASSERT_TRUE(superfx_is_running(a.s));

  std::vector<uint8_t> buf(kSuperFxStateBytes);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  superfx_saveload(a.s, &out);
  ASSERT_FALSE(out.fail);
  EXPECT_EQ(out.cursor, kSuperFxStateBytes);

  Gsu b;
  b.rom = a.rom;
  b.ram = a.ram;
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  superfx_saveload(b.s, &in);
  ASSERT_FALSE(in.fail);
  EXPECT_EQ(b.s->fetch_address, ((uint32_t)b.s->pbr << 16) | (uint16_t)(b.s->r[15].value - 1));

  b.clock = a.clock;
  a.run();
  b.run();
  for (int r = 0; r < 16; r++) EXPECT_EQ(superfx_reg(a.s, r), superfx_reg(b.s, r)) << r;
  EXPECT_EQ(a.ram, b.ram);

  // A short stream fails and leaves the record untouched.
  Gsu c;
  superfx_set_reg(c.s, 5, 0x4242);
  StateStream shortin = state_stream_memory_load(buf.data(), 100);
  superfx_saveload(c.s, &shortin);
  EXPECT_TRUE(shortin.fail);
  EXPECT_EQ(superfx_reg(c.s, 5), 0x4242);
}

TEST(SuperFxState, ResetKeepsBindingsAndHooks) {
  Gsu g;
  int calls = 0;
  ASSERT_EQ(superfx_set_pc_hook(
                g.s, 0x8001, [](SuperFx*, uint32_t, void* u) { ++*static_cast<int*>(u); }, &calls),
            1);
  superfx_set_reg(g.s, 3, 77);
  superfx_reset(g.s);
  EXPECT_EQ(superfx_reg(g.s, 3), 0);
  EXPECT_EQ(g.s->vcr, 4);
  EXPECT_EQ(g.s->pipeline, 0x01);
  EXPECT_EQ(g.s->rom, g.rom.data());
  EXPECT_EQ(g.s->hook_count, 1);
}

TEST(SuperFxEnhance, SettersValidateAndHooksRedirect) {
  Gsu g;
  superfx_set_enhancement_mode(g.s, 7);
  EXPECT_EQ(superfx_get_enhancement_mode(g.s), 0u);
  superfx_set_widescreen(g.s, 64, 0, 0x8000, 0, 2, 160);  // mode 0: stays off
  EXPECT_EQ(g.s->wide_extra, 0);
  EXPECT_EQ(g.s->wide_colour_front, nullptr);
  superfx_set_enhancement_mode(g.s, 1);
  superfx_set_widescreen(g.s, 999, 0, 0x8000, 0, 2, 999);
  EXPECT_EQ(g.s->wide_extra, kSuperFxWideMaxExtra);
  EXPECT_EQ(g.s->wide_height, kSuperFxWideMaxHeight);
  EXPECT_NE(g.s->wide_colour_front, nullptr);
  const uint16_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  superfx_set_widescreen_replay_zero_words(g.s, words, 10);
  EXPECT_EQ(g.s->zero_word_count, 8);
  EXPECT_EQ(superfx_set_presentation_replay(g.s, 0, 0, nullptr, nullptr, nullptr), 0);  // mode 1
  superfx_set_enhancement_mode(g.s, 0);

  // A hook at $00:8001 redirects to $8002: INC R2 never runs.
  g.code(0, {0xD1, 0xD2, 0xD3, 0x00, 0x01});
  ASSERT_EQ(
      superfx_set_pc_hook(
          g.s, 0x008001, [](SuperFx* s, uint32_t, void*) { superfx_hook_redirect(s, 0x8002); }, nullptr),
      1);
  g.start(0x8000);
  g.run();
  EXPECT_EQ(superfx_reg(g.s, 1), 1);
  EXPECT_EQ(superfx_reg(g.s, 2), 0);
  EXPECT_EQ(superfx_reg(g.s, 3), 1);
  EXPECT_EQ(superfx_set_pc_hook(g.s, 0x008001, nullptr, nullptr), 1);
  EXPECT_EQ(g.s->hook_count, 0);
}

TEST(SuperFxEnhance, WidescreenReplayRendersTheWidenedJob) {
  Gsu g;
  superfx_cpu_write_io(g.s, 0x303A, 0x01);
  // LM R1,($0100) (the left clip word); LM R2,($0104) (a word the replay
  // clears); colour 3; PLOT; STOP.
  g.code(0, {0x3D, 0xF1, 0x00, 0x01, 0x3D, 0xF2, 0x04, 0x01, 0xA0, 0x03, 0x4E, 0x4C, 0x00, 0x01});
  g.ram[0x100] = 0;   // left
  g.ram[0x102] = 15;  // right
  g.ram[0x104] = 5;   // live job plots on row 5, outside the 1-row frame
  g.ram[0xFFFF] = 0x5A;
  superfx_set_enhancement_mode(g.s, 1);
  superfx_set_widescreen(g.s, 8, 0x00, 0x8000, 0x100, 0x102, 1);
  // The second word would reach past the end of RAM and is skipped.
  const uint16_t zero[2] = {0x0104, 0xFFFF};
  superfx_set_widescreen_replay_zero_words(g.s, zero, 2);
  g.start(0x8000);
  EXPECT_EQ(g.s->snapshot_pending, 1);
  g.run();
  ASSERT_EQ(g.s->frame_rendered, 1);
  superfx_latch_widescreen_frame(g.s);
  const uint8_t* colour = nullptr;
  const uint8_t* coverage = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(superfx_get_widescreen_frame(g.s, &colour, &coverage, &w, &h), 1);
  EXPECT_EQ(w, 2 * 8 + 15 + 1);
  EXPECT_EQ(h, 1);
  // The replay saw left + extra = 8 and row 0 and plotted there.
  EXPECT_EQ(colour[8], 3);
  EXPECT_EQ(coverage[8], 1);
  EXPECT_EQ(colour[0], 0);
  EXPECT_EQ(superfx_reg(g.s, 1), 1);
  EXPECT_EQ(superfx_reg(g.s, 2), 5);
  EXPECT_EQ(g.ram[0x100], 0);  // live RAM keeps its words
  EXPECT_EQ(g.ram[0x104], 5);
  EXPECT_EQ(g.ram[0xFFFF], 0x5A);

  // Right below left: no snapshot.
  g.ram[0x102] = 0;
  g.ram[0x100] = 4;
  g.start(0x8000);
  EXPECT_EQ(g.s->snapshot_pending, 0);
  g.run();
}

TEST(SuperFxEnhance, PresentationReplayHandsOverAFinishedCopy) {
  struct Seen {
    int captures = 0, dones = 0;
    uint16_t copy_r1 = 0;
    uint8_t copy_ram0 = 0;
  } seen;
  Gsu g;
  g.code(0, {0xD1, 0xD1, 0x31, 0x00, 0x01});  // INC R1 twice; STW (R1)
  superfx_set_reg(g.s, 0, 0x4444);
  superfx_set_enhancement_mode(g.s, 2);
  ASSERT_EQ(superfx_set_presentation_replay(
                g.s, 0x00, 0x8000,
                [](void* u, SuperFx*, uint8_t* ram) {
                  static_cast<Seen*>(u)->captures++;
                  ram[2] = 0x99;  // the copy's RAM is private
                  return 1;
                },
                [](void* u, SuperFx* copy) {
                  Seen* k = static_cast<Seen*>(u);
                  k->dones++;
                  if (copy) {
                    k->copy_r1 = superfx_reg(copy, 1);
                    k->copy_ram0 = copy->ram[2];
                  }
                },
                &seen),
            1);
  g.start(0x8000);
  EXPECT_EQ(seen.captures, 1);
  g.run();
  EXPECT_EQ(seen.dones, 1);
  EXPECT_EQ(seen.copy_r1, 2);
  EXPECT_EQ(seen.copy_ram0, 0x44);  // the copy's own store landed in its RAM
  EXPECT_EQ(g.ram[2], 0x44);
  g.start(0x8100);  // another start address: no capture
  g.run();
  EXPECT_EQ(seen.captures, 1);
}

TEST(SuperFxEnhance, ReplaySnapshotRunsAPrivateCopy) {
  Gsu g;
  g.code(0, {0xD1, 0x31, 0x00, 0x01});  // INC R1; STW (R1); STOP
  superfx_set_reg(g.s, 0, 0xCAFE);
  g.start(0x8000);
  std::vector<uint8_t> ram_copy(g.ram.size(), 0);
  SuperFx* out = superfx_create(nullptr, 0, nullptr, 0);
  EXPECT_EQ(superfx_replay_snapshot(g.s, ram_copy.data(), out), 0);  // mode 0
  superfx_set_enhancement_mode(g.s, 2);
  EXPECT_EQ(superfx_replay_snapshot(g.s, g.ram.data(), out), 0);  // live RAM refused
  EXPECT_EQ(superfx_replay_snapshot(g.s, ram_copy.data(), out), 1);
  EXPECT_EQ(superfx_reg(out, 1), 1);
  EXPECT_EQ(ram_copy[1], 0xFE);
  EXPECT_EQ(ram_copy[0], 0xCA);
  EXPECT_EQ(g.ram[1], 0);  // live chip untouched
  EXPECT_TRUE(superfx_is_running(g.s));
  superfx_destroy(out);
}

}  // namespace
