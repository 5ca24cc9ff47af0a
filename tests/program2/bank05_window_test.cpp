// Bank $05's window: the two line buffers in bank $7F, HDMA channel 3's
// registers in their order and the window shadows, on the machine; the two
// set-up sequences with the box's rectangle and the VRAM transfer requests;
// the box's sprites.
#include <cstring>

#include "callee_models.h"
#include "program2_fixture.h"
#include "tests/common/hdma_window_frame.h"

uint32_t bank_05_E1CE_M1X1(CpuState* cpu);
uint32_t bank_05_E231_M1X1(CpuState* cpu);
uint32_t bank_05_DDD4_M1X1(CpuState* cpu);
uint32_t bank_05_DDF3_M1X1(CpuState* cpu);
uint32_t bank_05_DE12_M1X1(CpuState* cpu);
uint32_t bank_05_DE31_M1X1(CpuState* cpu);
uint32_t bank_05_DE65_M1X1(CpuState* cpu);
uint32_t bank_05_DFFD_M1X1(CpuState* cpu);

namespace {

using Ram = std::vector<uint8_t>;

// $05:E231: the first 448 bytes of buffer A and all of buffer B $00FF.
void fill_buffers(Ram& m) {
  for (uint32_t i = 0; i < 0x1C0; i += 2) {
    callee_model::put16(m, 0x1F000 + i, 0x00FF);
    callee_model::put16(m, 0x1F200 + i, 0x00FF);
  }
}
// $05:E1CE: buffer A cleared, the window shadows for sprites through window 1.
void window_one(Ram& m) {
  for (uint32_t a = 0x1F000; a < 0x1F200; a++) m[a] = 0;
  m[0x1204] = m[0x1205] = m[0x1208] = 0;
  m[0x1206] |= 0x03;
  m[0x1207] |= 0x10;
  m[0x1203] |= 0x08;
}

class Window : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x05;
  }
  void TearDown() override {
    IoWriteLog::stop();
    Prog2::TearDown();
  }
  static uint16_t buffer(uint32_t offset) { return ram16(0x1F000 + offset); }
};

// The pair as the callers make it: buffer A zero, buffer B $00FF, the
// channel's six registers in order (the indirect address left alone), the
// shadows for sprites through window 1; a second set-up changes nothing.
TEST_F(Window, BuffersChannelThreeAndShadows) {
  for (uint32_t i = 0; i < 0x400; i += 2) set16(0x1F000 + i, 0x5A5A);
  set16(0x1F3C0, 0x5A5A);
  // The channel's registers hold other values than the set-up writes.
  for (uint16_t r = 0; r < 8; r++) cpu_write8(&g_cpu, 0, (uint16_t)(0x4330 + r), (uint8_t)(0xA0 + r));
  cpu_write8(&g_cpu, 0, 0x4335, 0x12);
  cpu_write8(&g_cpu, 0, 0x4336, 0x34);
  ram(0x1203) = 0x21;
  ram(0x1204) = ram(0x1205) = ram(0x1208) = 0x77;
  ram(0x1206) = 0x40;
  ram(0x1207) = 0x42;  // no bit the set-up ORs in: a stray bit shows
  returned(call(bank_05_E231_M1X1));
  Ram want = at_call();
  fill_buffers(want);
  ram_is(want, "$E231");
  EXPECT_EQ(g_cpu.DB, 0x05);
  EXPECT_EQ(g_cpu.X, 0xE0);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xE0);
  EXPECT_EQ(g_cpu.flag_c, 0);
  for (uint32_t i = 0; i < 0x1C0; i += 2) EXPECT_EQ(buffer(i), 0x00FF) << std::hex << i;
  EXPECT_EQ(buffer(0x1C0), 0x5A5A) << "448 bytes of buffer A";
  for (int pass = 0; pass < 2; pass++) {
    IoWriteLog::start();
    returned(call(bank_05_E1CE_M1X1));
    IoWriteLog::stop();
    want = at_call();
    window_one(want);
    ram_is(want, "$E1CE " + std::to_string(pass));
    const Writes want = {{0x4330, 0x41}, {0x4331, 0x26}, {0x4332, 0x2A},
                         {0x4333, 0xE2}, {0x4334, 0x05}, {0x4337, 0x7F}};
    EXPECT_EQ(IoWriteLog::writes(), want) << pass;
    for (uint32_t i = 0; i < 0x200; i += 2) EXPECT_EQ(buffer(i), 0x0000) << std::hex << i;
    for (uint32_t i = 0x200; i < 0x3C0; i += 2) EXPECT_EQ(buffer(i), 0x00FF) << std::hex << i;
    EXPECT_EQ(buffer(0x3C0), 0x5A5A);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4330), 0x41);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4331), 0x26);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4332), 0x2A);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4333), 0xE2);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4334), 0x05);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4335), 0x12);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4336), 0x34);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4337), 0x7F);
    EXPECT_EQ(ram(0x1203), 0x29);
    EXPECT_EQ(ram(0x1204), 0x00);
    EXPECT_EQ(ram(0x1205), 0x00);
    EXPECT_EQ(ram(0x1206), 0x43);
    EXPECT_EQ(ram(0x1207), 0x52);
    EXPECT_EQ(ram(0x1208), 0x00);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x29);
    EXPECT_EQ(g_cpu.DB, 0x05);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// A frame of HDMA on the channel $E1CE leaves: the unit reads the table at
// $05:E22A (the cartridge's; here one transfer from $F000 held for $70
// lines, then one from $F0E0) and feeds window 1 from buffer A in bank
// $7F. Whole: the set-up's work RAM, window 1 on every line, and of the
// video registers only window 1's two positions changed; the unit only
// reads work RAM.
TEST_F(Window, HdmaFeedsWindowOneFromBufferA) {
  boot([](Prog2Image& img) { img.put(0x05E22A, {0x70, 0x00, 0xF0, 0x70, 0xE0, 0xF0, 0x00}); });
  g_cpu.PB = g_cpu.DB = 0x05;
  returned(call(bank_05_E1CE_M1X1));
  Ram want = at_call();
  window_one(want);
  ram_is(want, "$E1CE");
  set16(0x1F000, 0xC030);
  set16(0x1F0E0, 0x9048);
  const Ram before = ram_now();
  const PpuRegs regs_before = g_ppu->regs;
  const auto lines = hdma_window1_frame(0x08);
  for (int line = 0; line < 224; line++) {
    const std::pair<uint8_t, uint8_t> want = line < 0x70 ? std::make_pair(0x30, 0xC0) : std::make_pair(0x48, 0x90);
    ASSERT_EQ(lines[line], want) << "line " << line;
  }
  ram_is(before, "the frame of HDMA");
  PpuRegs regs = g_ppu->regs;
  EXPECT_EQ(regs.wh[0], 0x48);
  EXPECT_EQ(regs.wh[1], 0x90);
  regs.wh[0] = regs_before.wh[0];
  regs.wh[1] = regs_before.wh[1];
  EXPECT_EQ(std::memcmp(&regs, &regs_before, sizeof regs), 0) << "a video register besides window 1's";
}

// The window box's set-up: the window for the sprites only, the rectangle,
// one chunk from $38:B000 queued and the box's cells reset; Y kept.
TEST_F(Window, BoxSetUp) {
  ram(0x0B76) = 0x02;
  ram(0x1204) = ram(0x1205) = ram(0x1208) = 0x77;
  ram(0x1207) = 0x84;  // no bit the set-up ORs in
  ram(0x1680) = 0;
  ram(0x0776) = 0;
  ram(0x0B77) = ram(0x0B78) = ram(0x0F8A) = 0x55;
  g_cpu.Y = 0x66;
  returned(call(bank_05_DE31_M1X1, 3));
  Ram want = at_call();
  callee_model::window_box_setup(want);
  ram_is(want);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x01);
  EXPECT_EQ(g_cpu.Y, 0x66);
  EXPECT_EQ(buffer(0x200), 0x00FF);
  EXPECT_EQ(buffer(0x000), 0x0000);
  EXPECT_EQ(ram(0x1204), 0x00);
  EXPECT_EQ(ram(0x1205), 0x00);
  EXPECT_EQ(ram(0x1207), 0x94);
  EXPECT_EQ(ram(0x1208), 0x00);
  const uint16_t rect[5] = {0x0010, 0x0064, 0x00A4, 0x00C4, 0x00D0};
  for (int i = 0; i < 5; i++) EXPECT_EQ(ram16(0x0B6B + 2 * i), rect[i]) << i;
  EXPECT_EQ(ram(0x0B76), 0x03);
  EXPECT_EQ(ram16(0x0285), 0xB000);
  EXPECT_EQ(ram(0x0287), 0x38);
  EXPECT_EQ(ram16(0x0288), 0x0800);
  EXPECT_EQ(ram16(0x028A), 0x7C00);
  EXPECT_EQ(ram(0x0776), 0x01);
  EXPECT_EQ(ram(0x0B77), 0x00);
  EXPECT_EQ(ram(0x0B78), 0x00);
  EXPECT_EQ(ram(0x0F8A), 0x00);
}

// The set-up ORs its bits into the three shadows and keeps every other bit,
// set or clear.
TEST_F(Window, ShadowsKeepTheirOtherBits) {
  struct Case {
    uint8_t e1203, e1206, e1207;
  } cases[] = {{0xF7, 0xFC, 0xEF}, {0x08, 0x03, 0x10}, {0x00, 0x00, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x1203) = c.e1203;
    ram(0x1206) = c.e1206;
    ram(0x1207) = c.e1207;
    returned(call(bank_05_E1CE_M1X1));
    Ram want = at_call();
    window_one(want);
    ram_is(want, std::to_string(c.e1203));
    EXPECT_EQ(ram(0x1203), c.e1203 | 0x08);
    EXPECT_EQ(ram(0x1206), c.e1206 | 0x03);
    EXPECT_EQ(ram(0x1207), c.e1207 | 0x10);
  }
}

// The backgrounds' window: its four shadows over what $E1CE stored, X and
// Y kept.
TEST_F(Window, BackgroundWindow) {
  ram(0x1203) = 0x00;
  ram(0x1206) = 0x00;
  g_cpu.X = 0x11;
  g_cpu.Y = 0x22;
  returned(call(bank_05_DE12_M1X1, 3));
  Ram want = at_call();
  fill_buffers(want);
  window_one(want);
  want[0x1204] = 0x22;
  want[0x1205] = 0x02;
  want[0x1207] = 0x15;
  want[0x1208] = 0x02;
  ram_is(want);
  EXPECT_EQ(ram(0x1204), 0x22);
  EXPECT_EQ(ram(0x1205), 0x02);
  EXPECT_EQ(ram(0x1207), 0x15);
  EXPECT_EQ(ram(0x1208), 0x02);
  EXPECT_EQ(ram(0x1206), 0x03);
  EXPECT_EQ(ram(0x1203), 0x08);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x02);
  EXPECT_EQ(g_cpu.X, 0x11);
  EXPECT_EQ(g_cpu.Y, 0x22);
  EXPECT_EQ(buffer(0x000), 0x0000);
}

// The step count: $0E only when both cells are non-zero (its high byte
// stays 0); the two requests, the chunk count wrapping from $FF.
TEST_F(Window, StepCountAndRequests) {
  for (auto [a, b, want] : {std::tuple<uint8_t, uint8_t, uint16_t>{0, 0, 0x0010}, {1, 0, 0x0010}, {0, 3, 0x0010},
                            {1, 3, 0x000E}}) {
    SetUp();
    ram(0x1680) = a;
    ram(0x077A) = b;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    returned(call(bank_05_DE65_M1X1));
    EXPECT_EQ(ram16(0x0B6B), want) << (int)a << " " << (int)b;
    Ram model = at_call();
    const uint16_t rect[5] = {want, 0x0064, 0x00A4, 0x00C4, 0x00D0};
    for (int i = 0; i < 5; i++) put16(model, 0x0B6B + 2 * i, rect[i]);
    ram_is(model, std::to_string(a) + " " + std::to_string(b));
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  for (auto [fn, bank, src] : {std::tuple<TrovikEntryFn, uint8_t, uint16_t>{bank_05_DDD4_M1X1, 0x38, 0xB000},
                               {bank_05_DDF3_M1X1, 0x07, 0xB800}}) {
    SetUp();
    ram(0x0B76) = 0xFF;
    returned(call(fn));
    Ram model = at_call();
    model[0x0B76] = 0x00;
    model[0x0287] = bank;
    put16(model, 0x0285, src);
    put16(model, 0x0288, 0x0800);
    put16(model, 0x028A, 0x7C00);
    ram_is(model, std::to_string(bank));
    EXPECT_EQ(ram(0x0B76), 0x00);
    EXPECT_EQ(ram(0x0287), bank);
    EXPECT_EQ(ram16(0x0285), src);
    EXPECT_EQ(ram16(0x0288), 0x0800);
    EXPECT_EQ(ram16(0x028A), 0x7C00);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

// The box: cell sprites from entry 4 in table order (empty cells move the
// column only, codes wrap to tiles by + $C0), the 8 x 5 panel of large
// sprites after them, the marker in entry 0 by $0B77 and bit 4 of $0B78;
// entries 1-3 and those past the panel untouched.
TEST_F(Window, BoxSprites) {
  const std::vector<uint8_t> grid = {0x00, 0x3F, 0x40, 0x7F, 0x80, 0x01, 0x02, 0xFE, 0x03, 0x04,
                                     0x05, 0x06, 0x07, 0x08, 0x81, 0xFF};
  struct Case {
    std::vector<uint8_t> cells;
    uint8_t b77, b78, tile;
  } cases[] = {{grid, 2, 0x10, 0xE1}, {grid, 0, 0xF0, 0xE1}, {{0xFF}, 1, 0xEF, 0xE0}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot([&](Prog2Image& img) {
        img.put(0x05DFA9, {0x48, 0x58, 0x68, 0xE0, 0xE1});
        img.put(0x05DFAE, c.cells);
      });
      g_cpu.PB = g_cpu.DB = 0x05;
      g_cpu.D = 0;
      for (int a = 0x0800; a < 0x0A00; a++) ram(a) = 0xEE;
      for (int a = 0x0C00; a < 0x0E00; a++) ram(a) = 0xEE;
      ram(0x0B77) = c.b77;
      ram(0x0B78) = c.b78;
      returned(call(bank_05_DFFD_M1X1));
      Ram want = at_call();
      callee_model::box_sprites(want, image_);
      ram_is(want, std::to_string(c.b77));
      int entry = 4;
      for (size_t i = 0; i < c.cells.size() && c.cells[i] != 0xFF; i++) {
        if (c.cells[i] >= 0x80) continue;
        const uint16_t at = (uint16_t)(4 * entry++);
        EXPECT_EQ(ram(0x0800 + at), 0x54 + 8 * (i % 13)) << i;
        EXPECT_EQ(ram(0x0801 + at), 0x48 + 8 * (i / 13)) << i;
        EXPECT_EQ(ram(0x0802 + at), (uint8_t)(c.cells[i] + 0xC0)) << i;
        EXPECT_EQ(ram(0x0803 + at), 0x21);
        EXPECT_EQ(ram(0x0C00 + at), 0x00);
      }
      for (int r = 0; r < 5; r++)
        for (int col = 0; col < 8; col++) {
          const uint16_t at = (uint16_t)(4 * entry++);
          EXPECT_EQ(ram(0x0800 + at), 0x40 + 0x10 * col) << r << " " << col;
          EXPECT_EQ(ram(0x0801 + at), 0x40 + 0x10 * r);
          EXPECT_EQ(ram(0x0802 + at), 0xCD);
          EXPECT_EQ(ram(0x0803 + at), 0x21);
          EXPECT_EQ(ram(0x0C00 + at), 0x02);
        }
      EXPECT_EQ(ram(0x0800 + 4 * entry), 0xEE) << "past the panel";
      EXPECT_EQ(ram(0x0C00 + 4 * entry), 0xEE);
      for (int a = 0x0804; a < 0x0810; a++) EXPECT_EQ(ram(a), 0xEE) << std::hex << a;
      EXPECT_EQ(ram(0x0800), 0x4C);
      EXPECT_EQ(ram(0x0801), 0x48 + 0x10 * c.b77);
      EXPECT_EQ(ram(0x0802), c.tile) << (int)c.b78;
      EXPECT_EQ(ram(0x0803), 0x21);
      EXPECT_EQ(ram(0x0C00), 0x00);
      EXPECT_EQ(ram(0x00), 0xC0);
      EXPECT_EQ(ram(0x01), 0x80);
      EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
      EXPECT_EQ(g_cpu.X, c.tile - 0xE0);
      EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * entry));
      EXPECT_EQ(g_cpu.flag_x, 1);
    }
  });
}

}  // namespace
