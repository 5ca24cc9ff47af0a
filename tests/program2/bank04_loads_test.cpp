// Bank $04's VRAM loads and scroll reset on the machine: the pending
// transfer record's two set-ups, the 16 KB DMA into VRAM and the scroll
// reset, with the register writes in the order of their steps.
#include "program2_fixture.h"
#include "tests/common/io_write_lists.h"

uint32_t bank_04_ECCA_M1X1(CpuState* cpu);
uint32_t bank_04_ED07_M1X1(CpuState* cpu);
uint32_t fn_04_ED2E_M1X1(CpuState* cpu);
uint32_t fn_04_FDC4_M1X1(CpuState* cpu);

namespace {

std::vector<std::pair<uint16_t, uint8_t>> s_io;
void log_io(uint8_t, uint16_t addr, uint8_t value) { s_io.emplace_back(addr, value); }

// The source table's word for selection index i (stand-ins).
uint16_t source_of(int i) { return (uint16_t)(0x1000 + 0x0111 * i); }
// The graphics byte at $07:8000 + i.
uint8_t graphic(uint32_t i) { return (uint8_t)(i * 13 + (i >> 8)); }

class Loads : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 128; i++) img.word(0x04ED5A + 2 * i, source_of(i));
      std::vector<uint8_t> g(0x4000);
      for (uint32_t i = 0; i < g.size(); i++) g[i] = graphic(i);
      img.put(0x078000, g);
    });
    s_io.clear();
    cpu_set_io_write_hook(log_io);
  }
  void TearDown() override {
    cpu_set_io_write_hook(nullptr);
    Prog2::TearDown();
  }
  uint32_t run(TrovikEntryFn fn) {
    g_cpu.X = 0x5A;
    g_cpu.PB = 0x04;
    return call(fn, 3);
  }
  // The record on the model: source, bank, chunk length, VRAM word address.
  static void record(Ram& m, uint16_t source, uint16_t vram) {
    put16(m, 0x0285, source);
    m[0x0287] = 0x1E;
    put16(m, 0x0288, 0x0800);
    put16(m, 0x028A, vram);
  }
};

// $075F = 7 selects $D000. Its step 3 masks the word at $075F to its low
// byte before the compare, so 7 with $0760 = 1 ($0107) selects $D000 too;
// the description's edge list has $C000 for it (see the notes: the step is
// followed).
TEST_F(Loads, TwoChunkRecordBySelection) {
  struct Case {
    uint8_t e75f, e760;
    uint16_t source;
  } cases[] = {{7, 0, 0xD000},    {7, 1, 0xD000},    {6, 0, 0xC000}, {0, 7, 0xC000}, {0x87, 0, 0xC000},
               {0x78, 0xF8, 0xC000}, {0x07, 0xF8, 0xD000},
               // 7 with each of bits 3-6: not 7; the byte above 2 or 4: still 7.
               {0x0F, 0, 0xC000}, {0x17, 0, 0xC000}, {0x27, 0, 0xC000}, {0x47, 0, 0xC000},
               {0x07, 0x02, 0xD000}, {0x07, 0x04, 0xD000}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x075F) = c.e75f;
    ram(0x0760) = c.e760;
    for (uint16_t a : {0x0F7D, 0x0F7E, 0x0F7F, 0x0B9C}) ram(a) = 0xEE;
    returned(run(bank_04_ECCA_M1X1));
    Ram want = at_call();
    record(want, c.source, 0x7800);
    for (uint16_t a : {0x0F7D, 0x0F7E, 0x0F7F, 0x0B9C}) want[a] = 0;
    want[0x0B76] = 2;
    ram_is(want, "ECCA " + std::to_string(c.e75f) + " " + std::to_string(c.e760));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_TRUE(s_io.empty()) << "no hardware register";
  }
}

// $ED07: the source from $04:ED5A by twice the selection, wrapped in the
// 8-bit X; the chunk count and X stay.
TEST_F(Loads, RetargetBySelectionWord) {
  struct Case {
    uint8_t e75f, e760;
    int entry;
  } cases[] = {{0, 0, 0}, {5, 3, 5}, {0x80, 0, 0}, {0x85, 0, 5}, {0x7F, 0, 0x7F}, {0x2A, 0xFC, 0x2A}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x075F) = c.e75f;
    ram(0x0760) = c.e760;
    ram(0x0B76) = 0x44;
    returned(run(bank_04_ED07_M1X1));
    Ram want = at_call();
    record(want, source_of(c.entry), 0x7C00);
    ram_is(want, "ED07 " + std::to_string(c.e75f));
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_TRUE(s_io.empty());
  }
}

// $ED2E: VMAIN, VMADD, the channel, its source, DAS0 as one 16-bit store,
// the start; 16 KB land at VRAM words $6000-$7FFF, and the channel's
// registers $4307-$430A keep what they held.
TEST_F(Loads, GraphicsIntoVramThroughChannelZero) {
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  registers_hold_other_values();
  for (uint16_t a = 0x4307; a <= 0x430A; a++) cpu_write8(&g_cpu, 0, a, (uint8_t)(a & 0xFF));
  s_io.clear();
  returned(run(fn_04_ED2E_M1X1));
  ram_is(at_call(), "registers only");
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2115, 0x80}, {0x2116, 0x00}, {0x2117, 0x60}, {0x4300, 0x01}, {0x4301, 0x18}, {0x4302, 0x00},
      {0x4303, 0x80}, {0x4304, 0x07}, {0x4305, 0x00}, {0x4306, 0x40}, {0x420B, 0x01}};
  EXPECT_EQ(s_io, want);
  for (uint32_t w : {0u, 1u, 0x0FFFu, 0x1FFFu})
    EXPECT_EQ(g_ppu->vram[0x6000 + w], graphic(2 * w) | graphic(2 * w + 1) << 8) << std::hex << w;
  EXPECT_EQ(g_ppu->vram[0x5FFF], 0xABCD);
  for (uint16_t a = 0x4307; a <= 0x430A; a++) EXPECT_EQ(cpu_read8(&g_cpu, 0, a), a & 0xFF) << std::hex << a;
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// $FDC4: two zero writes to each of BG1-BG3's scroll registers in order, so
// that both bytes of each latch are zero, and $073F/$0740 cleared.
TEST_F(Loads, ScrollReset) {
  for (uint16_t r = 0x210D; r <= 0x2112; r++) {
    cpu_write8(&g_cpu, 0, r, 0x5A);
    cpu_write8(&g_cpu, 0, r, 0x03);
  }
  ram(0x073F) = ram(0x0740) = 0x77;
  s_io.clear();
  returned(run(fn_04_FDC4_M1X1));
  ram_is({{0x073F, 0}, {0x0740, 0}}, "the two cells");
  EXPECT_EQ(s_io, io_writes_FDC4());
  for (int bg = 0; bg < 3; bg++) {
    EXPECT_EQ(g_ppu->regs.hofs[bg], 0) << bg;
    EXPECT_EQ(g_ppu->regs.vofs[bg], 0) << bg;
  }
  EXPECT_EQ(ram(0x073F), 0);
  EXPECT_EQ(ram(0x0740), 0);
}

}  // namespace
