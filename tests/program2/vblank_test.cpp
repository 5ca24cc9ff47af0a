// Program 2's vertical-blank handler $8308 (through the vector $8003) and
// its tail entry $84B7, against the machine's PPU, DMA and timer.
#include "program2_fixture.h"
#include "tests/common/io_write_lists.h"

namespace {

class VBlank : public Prog2 {
 protected:
  void SetUp() override { boot_tables(); }
  void boot_tables() {
    boot([](Prog2Image& img) {
      img.put(0x0382DE, {0x02, 0, 0, 0, 0, 0, 0x00});  // list 0: $1702, list 6: $03:A100
      img.put(0x0382F1, {0x17, 0, 0, 0, 0, 0, 0xA1});
      img.word(0x038304, 0x0000);
      img.word(0x038306, 0x0300);
      img.put(0x03A100, {0x22, 0x00, 0x00, 0x01, 0x78, 0x56, 0xFF});  // list 6: word $2200
    });
    ram(0x1201) = 0x0F;
    // A finished frame with no request but list 0's: the cells the handler
    // reads for its choices.
    ram(0x0154) = 0;
    ram(0x0773) = 0;
    ram(0x0EF9) = 0;
    ram(0x0ED4) = ram(0x0ED5) = 0;
    ram(0x1200) = 0;
    ram(0x005C) = 0;
    ram(0x0ED1) = 0;
    ram(0x0E7F) = 0;
    ram(0x0EDE) = 0;
    // The sprite upload's queued transfers: none.
    ram(0x0B76) = 0;
    ram(0x028D) = ram(0x028E) = 0;
    // List 0: word $2100; a marker the sprite upload clears.
    const uint8_t list0[] = {0x21, 0x00, 0x00, 0x01, 0x34, 0x12, 0xFF};
    for (int i = 0; i < 7; i++) ram(0x1702 + i) = list0[i];
    ram(0x028C) = 1;
    ram(0x0800) = 0x5A;
    ram(0x0801) = 0xA5;
  }
  static uint16_t w16(const Ram& m, uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); }
  static bool sent_list0() { return g_ppu->vram[0x2100] == 0x1234; }
  static bool sent_list6() { return g_ppu->vram[0x2200] == 0x5678; }
  static bool sprites_uploaded() { return ram(0x028C) == 0 && g_ppu->oam[0] == 0xA55A; }
  uint32_t vblank() { return call(fn_03_8003_M1X1, 3); }
  // What a vertical blank after a finished frame leaves in work RAM: the
  // handshake set, the pointer of the last list sent with the list
  // player's cells after one two-byte copy record (the step 2 to the next
  // record), the sprite upload's skip flag cleared, the update list that
  // entry sel == 6 of $8304 names emptied, the first words of both column
  // buffers, the selector and the column flags cleared, and the palette
  // request as the handler leaves it.
  static void finished(Ram& m) {
    const uint8_t sel = m[0x0773];
    m[0x0154]++;
    m[0x0000] = sel && sel != 6 ? 0x00 : 0x02;  // list 6 at $03:A100, list 0 at $1702
    m[0x0001] = sel && sel != 6 ? 0xA1 : 0x17;
    m[0x0002] = 0x03;
    put16(m, 0x0003, 0x0002);
    m[0x0005] = m[0x0006] = m[0x0007] = 0;
    m[0x028C] = 0;
    const uint16_t x = sel == 6 ? 0x0300 : 0x0000;
    put16(m, 0x1700 + x, 0x0000);
    put16(m, 0x1702 + x, 0xFFFF);
    put16(m, 0x10000, 0x0000);
    if (m[0x005C]) put16(m, 0x12000, 0x0000);
    if (m[0x0EF9]) m[0x0EF9] = 0;
    if (m[0x0ED4] || m[0x0ED5]) put16(m, 0x0ED4, 0x0000);
    if (m[0x1200]) m[0x1200] = m[0x1200] & 0x80 ? 0x01 : 0x00;
    m[0x0773] = 0;
  }
  static void column_record(uint32_t at, uint16_t vram_word, int words, uint16_t first) {
    set16(at, vram_word);
    for (int k = 0; k < words; k++) set16(at + 2 + 2 * k, (uint16_t)(first + k));
  }
};

TEST_F(VBlank, FinishedFrameSendsAOneRecordColumnListAndEmptiesTheList) {
  ram(0x0EF9) = 1;
  column_record(0x10002, 0x0400, 32, 0x5100);
  set16(0x10002 + 66, 0xFFFF);
  set16(0x1700, 0x0020);
  returned(vblank());
  for (int k = 0; k < 32; k++) EXPECT_EQ(g_ppu->vram[0x0400 + 32 * k], 0x5100 + k) << k;
  EXPECT_NE(g_ppu->vram[0x0400 + 32 * 32], 0x5100 + 32);
  EXPECT_EQ(ram(0x0154), 1);
  EXPECT_EQ(ram(0x0EF9), 0);
  EXPECT_TRUE(sent_list0());
  EXPECT_FALSE(sent_list6());
  EXPECT_TRUE(sprites_uploaded()) << "the sprite upload runs with the direct page at $4300";
  Ram want = at_call();
  finished(want);
  ram_is(want, "a finished frame");
  EXPECT_EQ(g_cpu.D, 0x0000);
  EXPECT_EQ(g_cpu.DB, 0x03);
  EXPECT_EQ(g_snes->nmiEnabled, 1);
  EXPECT_EQ(g_snes->vIrqEnabled, 0);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(VBlank, EmptyColumnListStillSendsItsFirstRecordAtFFFF) {
  ram(0x0EF9) = 1;
  column_record(0x10002, 0xFFFF, 32, 0x0A00);
  set16(0x10002 + 66, 0xFFFF);
  returned(vblank());
  EXPECT_EQ(g_ppu->vram[0x7FFF], 0x0A00) << "VRAM word address $FFFF wraps to $7FFF";
  Ram want = at_call();
  finished(want);
  ram_is(want, "an empty column list");
}

TEST_F(VBlank, SecondColumnListHas58ByteRecordsAndTheWordAt5CClearsItsHead) {
  ram(0x0ED4) = 1;
  ram(0x0ED5) = 1;
  ram(0x005C) = 1;
  column_record(0x12002, 0x0800, 28, 0x6100);
  column_record(0x12002 + 58, 0x0801, 28, 0x6200);
  set16(0x12002 + 116, 0x8000);
  set16(0x12000, 0x1234);
  returned(vblank());
  for (int k = 0; k < 28; k++) {
    EXPECT_EQ(g_ppu->vram[0x0800 + 32 * k], 0x6100 + k) << k;
    EXPECT_EQ(g_ppu->vram[0x0801 + 32 * k], 0x6200 + k) << k;
  }
  Ram want = at_call();
  finished(want);
  EXPECT_EQ(want[0x0ED4] | want[0x0ED5] | want[0x12000] | want[0x12001], 0);
  ram_is(want, "the second column list");
}

TEST_F(VBlank, WorkingFrameGetsNoUploadsButTheRegisterPhases) {
  ram(0x0154) = 2;
  ram(0x0773) = 3;
  ram(0x0EF9) = 1;
  ram(0x1200) = 1;
  ram(0x120B) = 0x13;
  ram(0x1203) = 0x06;
  set16(0x1700, 0x0040);
  returned(vblank());
  EXPECT_FALSE(sent_list0());
  EXPECT_FALSE(sprites_uploaded());
  ram_is(at_call(), "a working frame: no cell written");
  EXPECT_EQ(g_ppu->regs.tm, 0x13);
  EXPECT_EQ(writes_to(0x420C), (std::vector<uint8_t>{0x00, 0x06}));
  EXPECT_EQ(g_snes->nmiEnabled, 1);
}

TEST_F(VBlank, BrightnessZeroMeansForcedBlank) {
  for (uint8_t b : {0x00, 0x0F, 0x87}) {
    boot_tables();
    ram(0x0154) = 1;
    ram(0x1201) = b;
    returned(vblank());
    EXPECT_EQ(g_ppu->regs.inidisp, b == 0 ? 0x80 : b) << (int)b;
    ram_is(at_call(), "brightness only read");
  }
}

TEST_F(VBlank, SelectorSixSendsListSixThenListZeroAndEmptiesTheSecondBuffer) {
  ram(0x0773) = 6;
  set16(0x1700, 0x0010);
  set16(0x1A00, 0x0042);
  returned(vblank());
  EXPECT_TRUE(sent_list6());
  EXPECT_TRUE(sent_list0()) << "then list 0";
  Ram want = at_call();
  finished(want);  // entry 1 of $8304 names the second buffer
  EXPECT_EQ(w16(want, 0x1A02), 0xFFFF);
  ram_is(want, "selector 6");
}

TEST_F(VBlank, PaletteRequestWithBit7WaitsOneFrame) {
  for (int i = 0; i < 256; i++) set16(0x1000 + 2 * i, (uint16_t)(0x0100 + i));
  ram(0x1200) = 0x80;
  returned(vblank());
  Ram want = at_call();
  finished(want);
  EXPECT_EQ(want[0x1200], 0x01);
  ram_is(want, "the palette postponed");
  EXPECT_NE(g_ppu->cgram[5], 0x0105);
  ram(0x0154) = 0;
  returned(vblank());
  want = at_call();
  finished(want);
  EXPECT_EQ(want[0x1200], 0x00);
  ram_is(want, "the palette sent");
  for (int i = 0; i < 256; i++) EXPECT_EQ(g_ppu->cgram[i], (0x0100 + i) & 0x7FFF) << i;
}

TEST_F(VBlank, RasterSplitProgramsTheVerticalTimer) {
  g_snes->vTimer = 77;
  ram(0x0154) = 1;
  returned(vblank());
  EXPECT_EQ(g_snes->vTimer, 77) << "no split: the timer stays";
  ram_is(at_call(), "no split");
  EXPECT_EQ(g_snes->vIrqEnabled, 0);

  boot_tables();
  ram(0x0154) = 1;
  ram(0x0EDE) = 1;
  ram(0x0EF2) = 0x9C;
  g_snes->irqCondition = 1;
  returned(vblank());
  EXPECT_EQ(g_snes->vTimer, 0x9C);
  EXPECT_EQ(g_snes->vIrqEnabled, 1);
  EXPECT_EQ(g_snes->hIrqEnabled, 0);
  EXPECT_EQ(g_snes->nmiEnabled, 1);
  EXPECT_EQ(g_snes->irqCondition, 0) << "a pending timer interrupt is read away";
  ram_is(at_call(), "the split");
}

TEST_F(VBlank, ScrollWritesFollowTheSplitBackgroundAndTheSkipFlag) {
  struct Case {
    const char* name;
    uint8_t which, skip;
    std::vector<uint8_t> r210D, r210F, r2110;
  } cases[] = {
      {"BG3 split", 0, 0, {0x3F, 0x1A}, {0xFD, 0xFE}, {0xD2, 0xD3}},
      {"BG2 split", 1, 0, {0x3F, 0x1A}, {0xEE, 0xEF}, {0xD2, 0xD3}},
      {"skip, BG2 split", 1, 1, {}, {0xEE, 0xEF}, {}},
      {"skip, BG3 split", 0, 1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    boot_tables();
    ram(0x0154) = 1;
    ram(0x0ED1) = c.which;
    ram(0x0E7F) = c.skip;
    ram(0x073F) = 0x3F;
    ram(0x071A) = 0x1A;
    ram(0x0740) = 0x40;
    ram(0x0ED2) = 0xD2;
    ram(0x0ED3) = 0xD3;
    ram(0x0EFD) = 0xFD;
    ram(0x0EFE) = 0xFE;
    ram(0x0EEE) = 0xEE;
    ram(0x0EEF) = 0xEF;
    returned(vblank(), c.name);
    EXPECT_EQ(writes_to(0x210D), c.r210D) << c.name;
    EXPECT_EQ(writes_to(0x210F), c.r210F) << c.name;
    EXPECT_EQ(writes_to(0x2110), c.r2110) << c.name;
    EXPECT_EQ(writes_to(0x2111), (std::vector<uint8_t>{0, 0})) << c.name;
    std::vector<uint8_t> bg1v = c.skip ? std::vector<uint8_t>() : std::vector<uint8_t>({0x40, 0});
    EXPECT_EQ(writes_to(0x210E), bg1v) << c.name;
    ram_is(at_call(), c.name);
  }
}

// The prologue takes its expected return from the three bytes above S,
// which here are the caller's direct page and data bank; choosing them to
// spell the real return address ($00:9003) makes the RTL a plain return.
TEST_F(VBlank, TailEntryPullsTheCallersDirectPageAndDataBank) {
  ram(0x0EDE) = 1;
  ram(0x0EF2) = 0x40;
  ram(0x1203) = 0x02;
  ram(0x0740) = 0x4E;
  kit_push8(&g_cpu, 0x00);  // JSL frame from $00:9000
  kit_push8(&g_cpu, 0x90);
  kit_push8(&g_cpu, 0x02);
  kit_push8(&g_cpu, 0x00);     // the data bank pushed at entry
  kit_push16(&g_cpu, 0x9002);  // the caller's direct page
  g_cpu.D = 0x2100;
  g_cpu.host_return_valid = 3;
  mark_ = ppu_rasterFieldInfo(1).count;
  note_ram();
  EXPECT_EQ(fn_03_84B7_M1X1(&g_cpu), 0u);
  ram_is(at_call(), "the tail writes no cell");
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_EQ(g_cpu.D, 0x9002);
  EXPECT_EQ(g_cpu.DB, 0x00);
  EXPECT_EQ(g_snes->vTimer, 0x40);
  EXPECT_EQ(writes_to(0x420C), std::vector<uint8_t>{0x02});
  EXPECT_EQ(writes_to(0x2111), std::vector<uint8_t>{}) << "the shadow copies come before this entry";
  EXPECT_EQ(writes_to(0x210E), (std::vector<uint8_t>{0x4E, 0x00}));
}

// The handler entered at $8308 itself, as the vector's jump enters it, with
// the caller's direct page and data bank other than its own.
class VBlankHandler : public VBlank {
 protected:
  void SetUp() override {
    VBlank::SetUp();
    for (uint16_t a = 0x1203; a <= 0x1210; a++) ram(a) = (uint8_t)(0x30 + a - 0x1203);
    const std::pair<uint16_t, uint8_t> cells[] = {
        {0x0EE0, 0xE0}, {0x0EE1, 0xE1}, {0x0EE2, 0xE2}, {0x0E7E, 0x7E}, {0x073F, 0x3F}, {0x071A, 0x1A},
        {0x0740, 0x40}, {0x0ED2, 0xD2}, {0x0ED3, 0xD3}, {0x0EFD, 0xFD}, {0x0EFE, 0xFE}, {0x0EEE, 0xEE},
        {0x0EEF, 0xEF}, {0x0EF2, 0x9C}};
    for (auto [a, v] : cells) ram(a) = v;
    // List 0 at $1702: one copy record down a column (byte 2 bit 7).
    const uint8_t list0[] = {0x21, 0x00, 0x80, 0x01, 0x34, 0x12, 0xFF};
    for (int i = 0; i < 7; i++) ram(0x1702 + i) = list0[i];
  }
  uint32_t enter(uint16_t d) {
    g_cpu.D = d;
    g_cpu.DB = 0x00;
    registers_hold_other_values();
    IoWriteLog::start();
    const uint32_t r = call(fn_03_8308_M1X1, 3);
    IoWriteLog::stop();
    return r;
  }
  // Phases 7 to 9 in the order the description gives their writes.
  static Writes register_phases() {
    Writes w;
    const std::pair<uint16_t, uint16_t> copies[] = {
        {0x120E, 0x2128}, {0x120F, 0x2129}, {0x1210, 0x2132}, {0x1209, 0x2130}, {0x120A, 0x2131}, {0x1204, 0x2123},
        {0x1205, 0x2124}, {0x1206, 0x2125}, {0x120B, 0x212C}, {0x120C, 0x212D}, {0x1207, 0x212E}, {0x1208, 0x212F},
        {0x0EE0, 0x2132}, {0x0EE1, 0x2132}, {0x0EE2, 0x2132}, {0x120D, 0x2105}, {0x0E7E, 0x2106}};
    for (auto [cell, reg] : copies) w.emplace_back(reg, ram(cell));
    w.insert(w.end(), {{0x2111, 0}, {0x2111, 0}});
    if (ram(0x0ED1)) w.insert(w.end(), {{0x210F, ram(0x0EEE)}, {0x210F, ram(0x0EEF)}});
    if (!ram(0x0E7F)) {
      w.insert(w.end(), {{0x210D, ram(0x073F)}, {0x210D, ram(0x071A)}});
      if (!ram(0x0ED1)) w.insert(w.end(), {{0x210F, ram(0x0EFD)}, {0x210F, ram(0x0EFE)}});
      w.insert(w.end(), {{0x210E, ram(0x0740)}, {0x210E, 0}, {0x2110, ram(0x0ED2)}, {0x2110, ram(0x0ED3)}});
    }
    w.emplace_back(0x420C, ram(0x1203));
    if (ram(0x0EDE)) w.insert(w.end(), {{0x4209, ram(0x0EF2)}, {0x420A, 0}, {0x4207, 0}, {0x4208, 0}});
    w.emplace_back(0x4200, ram(0x0EDE) ? 0xA1 : 0x81);
    return w;
  }
  // The handler's whole bus order: $4210 read first (step 1), then the
  // writes, with $4211 read (step 8, the split armed) after HDMA's enable
  // and before the timer's first register.
  static IoAccesses with_reads(const Writes& writes) {
    return io_writes_with_reads(writes, {io_read(0x4210)}, 0x4209, io_read(0x4211));
  }
  static void ram_is(const std::vector<uint8_t>& want, const char* what) {
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << what << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
  }
  static void left_as_entered(uint16_t d, const char* what) {
    EXPECT_EQ(g_cpu.D, d) << what;
    EXPECT_EQ(g_cpu.DB, 0x00) << what;
    EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << what;
  }
};

// A frame still being worked on: nothing but the register phases, every
// write of the handler in the order of its steps, work RAM untouched.
TEST_F(VBlankHandler, WorkingFrameWritesOnlyTheRegisterPhasesInOrder) {
  struct Case {
    const char* name;
    uint8_t brightness, which, skip, split;
  } cases[] = {
      {"forced blank, BG3 split, no timer", 0x00, 0, 0, 0},
      {"BG2 split, timer", 0x0F, 1, 0, 1},
      {"scroll skipped, BG3", 0x87, 0, 1, 0},
      {"scroll skipped, BG2, timer", 0x0F, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0154) = 2;
    ram(0x0773) = 6;
    ram(0x1200) = 1;
    ram(0x0EF9) = 1;
    ram(0x1201) = c.brightness;
    ram(0x0ED1) = c.which;
    ram(0x0E7F) = c.skip;
    ram(0x0EDE) = c.split;
    Writes want = {{0x2100, c.brightness ? c.brightness : (uint8_t)0x80}, {0x420C, 0}};
    const Writes phases = register_phases();
    want.insert(want.end(), phases.begin(), phases.end());
    const std::vector<uint8_t> before = ram_now();
    returned(enter(0x0400), c.name);
    EXPECT_EQ(IoWriteLog::writes(), want) << c.name;
    EXPECT_EQ(IoWriteLog::accesses(), with_reads(want)) << c.name;
    ram_is(before, c.name);
    left_as_entered(0x0400, c.name);
  }
}

// A finished frame with every upload asked for: list 6 then list 0, both
// column lists with two records each, the sprite upload and the palette,
// then the register phases; every write in the order of the steps (the
// palette's source in any order: the step names it as one), the
// registers holding other values before.
TEST_F(VBlankHandler, FinishedFrameWritesInTheOrderOfTheSteps) {
  ram(0x0154) = 0;
  ram(0x0773) = 6;
  ram(0x0EF9) = 1;
  ram(0x0ED4) = ram(0x0ED5) = 1;
  ram(0x1200) = 0x01;
  const struct {
    uint32_t at;
    uint16_t vram, step, bytes;
    uint16_t end;
  } lists[] = {{0x10002, 0x0400, 66, 64, 0x8000}, {0x12002, 0x0800, 58, 56, 0xFFFF}};
  for (const auto& l : lists) {
    column_record(l.at, l.vram, l.bytes / 2, 0x5100);
    column_record(l.at + l.step, (uint16_t)(l.vram + 1), l.bytes / 2, 0x5200);
    set16(l.at + 2u * l.step, l.end);
  }
  const Writes phases = register_phases();
  returned(enter(0x0000));
  IoWriteList want;
  io_list_add(want, {{0x2100, 0x0F}, {0x420C, 0x00}});
  Writes sent{{0x4314, 0x03}};
  io_copy_record(sent, 0xA100, 0, 0x2200, 2, 0);
  sent.emplace_back(0x4314, 0x03);
  io_copy_record(sent, 0x1702, 0, 0x2100, 2, 1);
  io_list_add(want, sent);
  io_list_add(want, {{0x2115, 0x81}, {0x4300, 0x01}, {0x4301, 0x18}});
  for (const auto& l : lists) {
    Writes w{{0x4304, 0x7F}};
    for (uint16_t k = 0; k < 2; k++) {
      io_word(w, 0x2116, (uint16_t)(l.vram + k));
      io_word(w, 0x4302, (uint16_t)((l.at & 0xFFFF) + 2 + l.step * k));
      io_word(w, 0x4305, l.bytes);
      w.insert(w.end(), {{0x420B, 0x01}, {0x420C, 0x00}});
    }
    io_list_add(want, w);
  }
  io_list_add(want, {{0x2000, 0x00}, {0x2001, 0x00}});  // the zero word at $2000 of the data bank
  Writes sprites{{0x2115, 0x80}};
  io_oam_upload(sprites);
  io_list_add(want, sprites);
  io_list_add(want, {{0x2121, 0x00}, {0x4300, 0x00}, {0x4301, 0x22}});
  io_list_any_order(want, {{0x4302, 0x00}, {0x4303, 0x10}, {0x4304, 0x00}});
  io_list_add(want, {{0x4305, 0x00}, {0x4306, 0x02}, {0x420B, 0x01}});
  io_list_add(want, phases);
  EXPECT_EQ(io_writes_mismatch(IoWriteLog::writes(), want), "");
  const IoAccesses reads =
      ram(0x0EDE) ? IoAccesses{io_read(0x4210), io_read(0x4211)} : IoAccesses{io_read(0x4210)};
  EXPECT_EQ(IoWriteLog::reads(), reads) << "the handler's reads, its callees' none";
  ASSERT_FALSE(IoWriteLog::accesses().empty());
  EXPECT_EQ(IoWriteLog::accesses().front(), io_read(0x4210));
  EXPECT_EQ(io_in_order(IoWriteLog::accesses(), with_reads(phases)), "");
  EXPECT_TRUE(sent_list0());
  EXPECT_TRUE(sent_list6());
  EXPECT_EQ(g_ppu->vram[0x0401 + 32 * 31], 0x5200 + 31);
  EXPECT_EQ(g_ppu->vram[0x0801 + 32 * 27], 0x5200 + 27);
}

// A finished frame: the uploads, then the same register phases. Work RAM
// against the model of what the handler and its two callees store: $0154
// set, the list pointer in dp $00-$02 (the caller's direct page), the list
// player's dp $03-$07 (the step to the next record, the fill bit, dp $06
// zero, the column bit), $028C cleared by the sprite upload, the request
// cells, the emptied list and $7F:0000 (and $7F:2000 with $005C set).
TEST_F(VBlankHandler, FinishedFrameAgainstTheModel) {
  struct Case {
    const char* name;
    uint8_t selector;
    uint16_t d;
    uint8_t columns1, columns2, palette, flag5c;
    int byte5d = -1;  // the byte after it, when not the pattern's
  } cases[] = {
      {"list 0", 0, 0x0000, 0, 0, 0x00, 0},
      {"list 6 then list 0, direct page $0400", 6, 0x0400, 0, 0, 0x00, 0},
      {"both column lists, $005C set", 0, 0x0000, 1, 1, 0x00, 1},
      {"palette postponed", 0, 0x0400, 0, 0, 0x80, 0},
      {"palette sent", 0, 0x0000, 0, 0, 0x01, 1},
      // The word's high byte is not the byte's: every bit of it set with
      // the byte 0, then every bit of the byte with the high byte 0.
      {"$005C clear, the byte after it $FF", 0, 0x0000, 0, 0, 0x00, 0x00, 0xFF},
      {"$005C = $FF, the byte after it 0", 0, 0x0400, 0, 0, 0x00, 0xFF, 0x00},
      // Any one bit of the byte is set.
      {"$005C = $02", 0, 0x0000, 0, 0, 0x00, 0x02},
      {"$005C = $04", 0, 0x0400, 0, 0, 0x00, 0x04},
      {"$005C = $08", 0, 0x0000, 0, 0, 0x00, 0x08},
      {"$005C = $10", 0, 0x0400, 0, 0, 0x00, 0x10},
      {"$005C = $20", 0, 0x0000, 0, 0, 0x00, 0x20},
      {"$005C = $40", 0, 0x0400, 0, 0, 0x00, 0x40},
      {"$005C = $80", 0, 0x0000, 0, 0, 0x00, 0x80},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0154) = 0;
    ram(0x0773) = c.selector;
    ram(0x0EF9) = c.columns1;
    ram(0x0ED4) = c.columns2;
    ram(0x0ED5) = c.columns2;
    ram(0x1200) = c.palette;
    // "The byte $005C" is read through the direct page the caller gave
    // (the two-byte form the RTL at $850C leaves room for): $005C with D
    // at 0, $045C with D at $0400.
    ram(0x005C) = ram((uint16_t)(c.d + 0x5C)) = c.flag5c;
    if (c.byte5d >= 0) ram((uint16_t)(c.d + 0x5D)) = (uint8_t)c.byte5d;
    column_record(0x10002, 0x0400, 32, 0x5100);
    set16(0x10002 + 66, 0xFFFF);
    column_record(0x12002, 0x0800, 28, 0x6100);
    set16(0x12002 + 58, 0x8000);
    set16(0x12000, 0x1234);
    set16(0x1A00, 0x0042);
    set16(0x1700, 0x0007);
    std::vector<uint8_t> want = ram_now();
    want[0x0154] = 1;
    want[c.d + 0] = 0x02;  // list 0's pointer, the last one sent: $03:1702
    want[c.d + 1] = 0x17;
    want[c.d + 2] = 0x03;
    want[c.d + 3] = 0x02;  // its record: two bytes, no fill, down a column
    want[c.d + 4] = 0x00;
    want[c.d + 5] = 0x00;
    want[c.d + 6] = 0x00;
    want[c.d + 7] = 0x01;
    want[0x028C] = 0;
    want[0x0EF9] = 0;
    if (c.columns2) want[0x0ED4] = want[0x0ED5] = 0;
    if (c.palette) want[0x1200] = c.palette & 0x80 ? 0x01 : 0x00;
    const uint32_t list = c.selector == 6 ? 0x1A00 : 0x1700;
    want[list] = want[list + 1] = 0;
    want[list + 2] = want[list + 3] = 0xFF;
    want[0x10000] = want[0x10001] = 0;
    if (c.flag5c) want[0x12000] = want[0x12001] = 0;
    want[0x0773] = 0;
    const Writes phases = register_phases();
    returned(enter(c.d), c.name);
    ram_is(want, c.name);
    left_as_entered(c.d, c.name);
    const Writes& log = IoWriteLog::writes();
    ASSERT_GE(log.size(), 2 + phases.size()) << c.name;
    EXPECT_EQ(Writes(log.begin(), log.begin() + 2), (Writes{{0x2100, 0x0F}, {0x420C, 0}})) << c.name;
    EXPECT_EQ(Writes(log.end() - (long)phases.size(), log.end()), phases) << c.name;
    EXPECT_TRUE(sent_list0()) << c.name;
    EXPECT_EQ(sent_list6(), c.selector == 6) << c.name;
    EXPECT_TRUE(sprites_uploaded()) << c.name;
    EXPECT_EQ(g_ppu->vram[0x0400 + 32 * 31] == 0x5100 + 31, c.columns1 != 0) << c.name;
    EXPECT_EQ(g_ppu->vram[0x0800 + 32 * 27] == 0x6100 + 27, c.columns2 != 0) << c.name;
  }
}

}  // namespace
