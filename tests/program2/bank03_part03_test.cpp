// Program 2, bank $03, $9800-$9FFF on the machine: the OAM upload and the
// queued VRAM transfers, the transfer-list player, the digit tile records,
// the digit string addition, the reset and set-up chains, the selector-2
// set-up, the work-RAM clear and the state-0 set-up.
#include "callee_models_14_15.h"
#include "resume_check.h"
#include "tests/common/io_write_lists.h"

uint32_t fn_03_9B1D_M1X1(CpuState* cpu);
uint32_t fn_03_9B91_M1X1(CpuState* cpu);
uint32_t fn_03_9B95_M1X1(CpuState* cpu);
uint32_t fn_03_9BBC_M1X1(CpuState* cpu);
uint32_t fn_03_9C82_M1X1(CpuState* cpu);
uint32_t fn_03_9C8D_M1X1(CpuState* cpu);
uint32_t fn_03_9CD2_M1X1(CpuState* cpu);
uint32_t fn_03_9CF1_M1X1(CpuState* cpu);
uint32_t fn_03_9CF9_M1X1(CpuState* cpu);
uint32_t fn_03_9CF9(CpuState* cpu);
uint32_t fn_03_9D91_M1X1(CpuState* cpu);
uint32_t fn_03_9DE3_M1X1(CpuState* cpu);
uint32_t fn_03_9E0C_M1X1(CpuState* cpu);
uint32_t fn_03_9E98_M1X1(CpuState* cpu);
uint32_t fn_03_9ED8_M1X1(CpuState* cpu);
uint32_t fn_03_9F3E_M1X1(CpuState* cpu);
uint32_t fn_03_9F4E_M1X1(CpuState* cpu);
uint32_t fn_03_9FBD_M1X1(CpuState* cpu);
uint32_t fn_03_A294_M1X1(CpuState* cpu);
uint32_t fn_03_9F3E(CpuState* cpu);

namespace {

using Bank03Part03 = Prog2;

uint8_t reg(uint16_t a) { return cpu_read8(&g_cpu, 0x00, a); }

using Ram = std::vector<uint8_t>;
using callee_model::put16;
using callee_model::w16;

// $03:9B1D's work-RAM steps (D = $4300: its direct page is the channel's
// registers): transfer A's chunk count and addresses, the skip flag.
void queue_cells(Ram& m) {
  if (m[0x0B76] && --m[0x0B76]) {
    m[0x0286] = (uint8_t)(m[0x0286] + 8);
    m[0x028B] = (uint8_t)(m[0x028B] + 4);
  }
  m[0x028C] = 0;
}

// $03:9BBC's direct-page cells (D = 0) after the list at dp $00-$02 (in
// bank $7E or $7F): dp $06 cleared; per record dp $03-$04 the address,
// then the step to the next record, dp $05 the fill bit, dp $07 bit 7.
void list_cells(Ram& m) {
  const uint32_t base = (m[0x02] == 0x7F ? 0x10000u : 0u) + (uint32_t)(m[0x01] << 8 | m[0x00]);
  m[0x06] = 0;
  for (uint32_t y = 0; !(m[base + y] & 0x80);) {
    const uint8_t b2 = m[base + y + 2];
    m[0x04] = m[base + y];
    m[0x03] = m[base + y + 1];
    m[0x07] = b2 >> 7;
    m[0x05] = b2 & 0x40;
    const uint16_t length = (uint16_t)(((b2 & 0x3F) << 8 | m[base + y + 3]) + 1);
    const uint16_t step = (b2 & 0x40) ? 2 : length;
    put16(m, 0x03, step);
    y += 4u + step;
  }
}

// ---- OAM upload and queued transfers ------------------------------------------

class OamUpload : public Prog2 {
 protected:
  void TearDown() override {
    IoWriteLog::stop();
    Prog2::TearDown();
  }
  void SetUp() override {
    boot();
    g_cpu.D = 0x4300;
    registers_hold_other_values();
    cpu_write8(&g_cpu, 0x00, 0x2115, 0x80);  // as $8308 leaves VMAIN
    for (int i = 0; i < 544; i++) ram(0x0800 + i) = (uint8_t)(i * 7 + 3);
    // Transfer A: 4 bytes $7E:1000 -> word $3000; B: 4 bytes $7E:1100 -> $3100.
    set16(0x0285, 0x1000);
    ram(0x0287) = 0x7E;
    set16(0x0288, 4);
    set16(0x028A, 0x3000);
    set16(0x028F, 0x1100);
    ram(0x0291) = 0x7E;
    set16(0x0293, 4);
    set16(0x0295, 0x3100);
    for (int i = 0; i < 4; i++) {
      ram(0x1000 + i) = (uint8_t)(0xA0 + i);
      ram(0x1100 + i) = (uint8_t)(0xB0 + i);
    }
    g_ppu->vram[0x3000] = g_ppu->vram[0x3100] = 0x5555;
    // Nothing queued and no chunked upload: the cases set what they test.
    ram(0x0B76) = 0;
    ram(0x028C) = 0;
    ram(0x028D) = 0;
    ram(0x028E) = 0;
  }
  static bool ran_a() { return g_ppu->vram[0x3000] == 0xA1A0; }
  static bool ran_b() { return g_ppu->vram[0x3100] == 0xB1B0; }
};

TEST_F(OamUpload, EveryCallUploadsTheWholeImage) {
  both_carries_afresh([&] {
    ram(0x028C) = 1;
    returned(call(fn_03_9B1D_M1X1));
    Ram want = at_call();
    queue_cells(want);
    ram_is(want, "the skip flag");
    for (int k = 0; k < 256; k++)
      ASSERT_EQ(g_ppu->oam[k], (uint16_t)((uint8_t)(2 * k * 7 + 3) | (uint8_t)((2 * k + 1) * 7 + 3) << 8))
          << k;
    for (int j = 0; j < 32; j++) EXPECT_EQ(g_ppu->high_oam[j], (uint8_t)((512 + j) * 7 + 3)) << j;
    EXPECT_EQ(reg(0x4300), 0x00);
    EXPECT_EQ(reg(0x4301), 0x04);
    EXPECT_EQ(writes_to(0x2103).back(), 0x80);
    EXPECT_EQ(writes_to(0x2102), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(ram(0x028C), 0);
    EXPECT_EQ(g_cpu.X, 0x01);
    EXPECT_EQ(g_cpu.D, 0x4300);
  });
}

// Both transfers queued: the OAM upload, transfer B, then transfer A, each
// register write in the order of the steps, the channel holding other
// values before (VMAIN as $8308 leaves it: these routines never write it).
TEST_F(OamUpload, RegistersInTheOrderOfTheSteps) {
  ram(0x028D) = 1;
  ram(0x028E) = 1;
  IoWriteLog::start();
  returned(call(fn_03_9B1D_M1X1));
  IoWriteLog::stop();
  Writes want;
  io_oam_upload(want);
  io_queued_transfer(want, 0x3100, 0x7E1100, 4);  // transfer B
  io_queued_transfer(want, 0x3000, 0x7E1000, 4);  // transfer A
  EXPECT_EQ(IoWriteLog::writes(), want);
  EXPECT_TRUE(ran_a());
  EXPECT_TRUE(ran_b());
  ram_is(at_call(), "the skip flag, already clear");
}

TEST_F(OamUpload, QueueCases) {
  struct Case {
    const char* name;
    uint8_t b76, c28c, c28d, c28e, c286, c28b;
    bool a, b;
    uint8_t b76_after, c286_after, c28b_after;
  } cases[] = {
      {"last chunk: A only, addresses kept", 1, 1, 0, 1, 0x10, 0x30, true, false, 0, 0x10, 0x30},
      {"chunk with more to come: no carries out", 3, 0, 0, 1, 0xF8, 0x7C, true, false, 2, 0x00, 0x80},
      {"held back: B only, the flag cleared", 0, 1, 1, 1, 0x10, 0x30, false, true, 0, 0x10, 0x30},
      {"nothing queued", 0, 0, 0, 0, 0x10, 0x30, false, false, 0, 0x10, 0x30},
      {"A not enabled", 0, 0, 0, 1, 0x10, 0x30, false, true, 0, 0x10, 0x30},
      {"both", 0, 0, 1, 1, 0x10, 0x30, true, true, 0, 0x10, 0x30},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0B76) = c.b76;
      ram(0x028C) = c.c28c;
      ram(0x028D) = c.c28d;
      ram(0x028E) = c.c28e;
      ram(0x0286) = c.c286;
      ram(0x028B) = c.c28b;
      // Chunked upload reads from the source as it stands.
      for (int i = 0; i < 4; i++) ram((uint16_t)(c.c286 << 8 | (i & 0xFF))) = (uint8_t)(0xA0 + i);
      g_ppu->vram[(c.c28b << 8) & 0x7FFF] = 0x5555;
      returned(call(fn_03_9B1D_M1X1), c.name);
      Ram want = at_call();
      queue_cells(want);
      ram_is(want, c.name);
      EXPECT_EQ(g_ppu->vram[(c.c28b << 8) & 0x7FFF] == 0xA1A0, c.a) << c.name;
      EXPECT_EQ(ran_b(), c.b) << c.name;
      EXPECT_EQ(ram(0x0B76), c.b76_after) << c.name;
      EXPECT_EQ(ram(0x0286), c.c286_after) << c.name;
      EXPECT_EQ(ram(0x0287), 0x7E) << c.name;
      EXPECT_EQ(ram(0x028B), c.c28b_after) << c.name;
      EXPECT_EQ(ram(0x028C), 0) << c.name;
      if (!c.a && !c.b) {
        EXPECT_EQ(reg(0x4300), 0x00) << c.name;
        EXPECT_EQ(reg(0x4301), 0x04) << c.name;
      } else {
        EXPECT_EQ(reg(0x4300), 0x01) << c.name;
        EXPECT_EQ(reg(0x4301), 0x18) << c.name;
      }
    }
  });
}

TEST_F(OamUpload, TransferBRunsBeforeTransferA) {
  both_carries_afresh([&] {
    ram(0x028D) = 1;
    ram(0x028E) = 1;
    set16(0x028A, 0x3100);  // both to the same word: the later one stays
    returned(call(fn_03_9B1D_M1X1));
    ram_is(at_call(), "no cell but the skip flag, already clear");
    EXPECT_EQ(g_ppu->vram[0x3100], 0xA1A0);
  });
}

TEST_F(OamUpload, TheSkipFlagEntryAndTransferBAlone) {
  ram(0x028C) = 7;
  returned(call(fn_03_9B91_M1X1));
  ram_is({{0x028C, 0}}, "the skip flag");
  g_cpu.X = 0x01;
  ram(0x028E) = 0;
  returned(call(fn_03_9B95_M1X1));
  EXPECT_FALSE(ran_b());
  ram_is(at_call(), "B off");
  ram(0x028E) = 1;
  returned(call(fn_03_9B95_M1X1));
  EXPECT_TRUE(ran_b());
  ram_is(at_call(), "B");
  EXPECT_EQ(g_cpu.X, 0x01);
}

TEST_F(OamUpload, StoppedAtTheSkipFlagClearResumesThere) {
  ram(0x0B76) = 3;
  ram(0x0286) = 0xF8;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_9B1D_M1X1, fn_03_9B91_M1X1, 0x039B91), 0);
}

// ---- transfer-list player -----------------------------------------------------

class ListPlayer : public Prog2 {
 protected:
  void TearDown() override {
    IoWriteLog::stop();
    Prog2::TearDown();
  }
  static std::vector<uint8_t> bytes(std::vector<uint8_t> head, int n, uint8_t first) {
    for (int i = 0; i < n; i++) head.push_back((uint8_t)(first + i));
    return head;
  }
  // Plays the list at $7E:1800 (or at bank:1800), with log its register
  // writes logged.
  uint32_t play(const std::vector<uint8_t>& list, uint8_t bank = 0x7E, bool log = false) {
    uint32_t at = (bank == 0x7F ? 0x10000u : 0u) + 0x1800;
    for (uint8_t b : list) g_ram[at++] = b;
    ram(0x0000) = 0x00;
    ram(0x0001) = 0x18;
    ram(0x0002) = bank;
    registers_hold_other_values();
    if (log) IoWriteLog::start();
    return call(fn_03_9BBC_M1X1);
  }
};

TEST_F(ListPlayer, EndByteFirstWritesOnlyTheBankAndTheScratchByte) {
  for (uint8_t end : {0xFF, 0x80}) {
    boot();
    ram(0x0006) = 0x33;
    ram(0x0007) = 0x44;
    returned(play({end}));
    EXPECT_EQ(reg(0x4314), 0x03);
    ram_is({{0x0006, 0}}, "the end byte first");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(g_cpu.A & 0xFF, end);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// A copy record, a fill record and a column copy: the bus writes in the
// order of the steps, the channel and the port holding other values
// before (a VMAIN left $80 by an earlier record hides a fill whose own
// VMAIN write came after its start).
TEST_F(ListPlayer, RegistersInTheOrderOfTheSteps) {
  std::vector<uint8_t> list = bytes({0x58, 0x00, 0x00, 0x03}, 4, 0x40);
  for (uint8_t b : {0x02, 0x40, 0x40, 0x0F, 0x24, 0x20, 0x20, 0x10, 0x80, 0x01, 0x11, 0x22, 0xFF}) list.push_back(b);
  returned(play(list, 0x7E, true));
  IoWriteLog::stop();
  Writes want{{0x4314, 0x03}};
  io_copy_record(want, 0x1800, 0x00, 0x5800, 4, 0);
  io_fill_record(want, 0x1800, 0x08, 0x0240, 0x10);
  io_copy_record(want, 0x1800, 0x0E, 0x2010, 2, 1);
  EXPECT_EQ(IoWriteLog::writes(), want);
  for (uint16_t k = 0; k < 8; k++) EXPECT_EQ(g_ppu->vram[0x0240 + k], 0x2024) << k;
  EXPECT_EQ(g_ppu->vram[0x5800], 0x4140);
  EXPECT_EQ(g_ppu->vram[0x2010], 0x2211);
}

TEST_F(ListPlayer, CopyRecordsInRowsAndColumns) {
  std::vector<uint8_t> list = bytes({0x58, 0x00, 0x00, 0x1F}, 32, 0x40);
  for (uint8_t b : {0x20, 0x10, 0x80, 0x03, 0x11, 0x22, 0x33, 0x44, 0xFF}) list.push_back(b);
  returned(play(list));
  Ram want = at_call();
  list_cells(want);
  ram_is(want, "two copy records");
  for (int k = 0; k < 16; k++) EXPECT_EQ(g_ppu->vram[0x5800 + k], (0x41 + 2 * k) << 8 | (0x40 + 2 * k)) << k;
  EXPECT_EQ(g_ppu->vram[0x2010], 0x2211) << "the second record, 36 bytes on, goes down a column";
  EXPECT_EQ(g_ppu->vram[0x2030], 0x4433);
  EXPECT_EQ(reg(0x4310), 0x01);
  EXPECT_EQ(reg(0x4311), 0x18);
  EXPECT_EQ(ram(0x0007), 1);
}

TEST_F(ListPlayer, FillRecords) {
  struct Case {
    const char* name;
    uint8_t len_hi, len_lo;
    uint16_t words;
  } cases[] = {
      {"16 bytes: 8 words", 0x40, 0x0F, 8},
      {"odd length 5: 3 words", 0x40, 0x04, 3},
      {"the largest: 8192 words", 0x7F, 0xFF, 8192},
  };
  for (const Case& c : cases) {
    boot();
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
    returned(play({0x02, 0x40, c.len_hi, c.len_lo, 0x24, 0x20, 0x30, 0x00, 0x00, 0x01, 0x77, 0x66, 0xFF}), c.name);
    Ram want = at_call();
    list_cells(want);
    ram_is(want, c.name);
    EXPECT_EQ(g_ppu->vram[0x0240], 0x2024) << c.name;
    EXPECT_EQ(g_ppu->vram[(0x0240 + c.words - 1) & 0x7FFF], 0x2024) << c.name;
    if (c.words < 8192) {
      EXPECT_EQ(g_ppu->vram[0x0240 + c.words], 0xABCD) << c.name;
    }
    EXPECT_EQ(g_ppu->vram[0x3000], 0x6677) << c.name << ": the next record starts 6 bytes on";
  }
  EXPECT_EQ(reg(0x4310), 0x01);
}

// Each bit of a record's length high byte alone: copies of 257, 513 and
// 1025 bytes (bit 6 clear: no fill whatever the other bits), then fills
// whose length bits 3, 4 and 5 leave the transfer mode alone. Each record
// is the list's last, so that the scratch bytes are its own.
TEST_F(ListPlayer, EveryLengthBitOfTheHighByte) {
  for (uint8_t hi : {0x01, 0x02, 0x04}) {
    boot();
    const int n = (hi << 8) + 1;
    std::vector<uint8_t> list = bytes({0x20, 0x00, hi, 0x00}, n, 0x01);
    list.push_back(0xFF);
    returned(play(list));
    Ram want = at_call();
    list_cells(want);
    ram_is(want, "a copy of " + std::to_string(n) + " bytes");
    EXPECT_EQ(g_ppu->vram[0x2000], 0x0201) << n;
    EXPECT_EQ(g_ppu->vram[0x2000 + n / 2 - 1], (uint16_t)((uint8_t)(n - 1) << 8 | (uint8_t)(n - 2))) << n;
    EXPECT_EQ(g_ppu->vram[0x2000 + n / 2] & 0xFF, (uint8_t)n) << n << ": the odd last byte";
    EXPECT_EQ(reg(0x4310), 0x01) << n;
  }
  for (uint8_t hi : {0x48, 0x50, 0x60}) {
    boot();
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
    const int words = (((hi & 0x3F) << 8) + 0x10) / 2;
    returned(play({0x02, 0x40, hi, 0x0F, 0x24, 0x20, 0xFF}));
    Ram want = at_call();
    list_cells(want);
    ram_is(want, "a fill with the high byte " + std::to_string(hi));
    for (int k = 0; k < words; k++)
      ASSERT_EQ(g_ppu->vram[(0x0240 + k) & 0x7FFF], 0x2024) << (int)hi << " word " << k;
    EXPECT_EQ(g_ppu->vram[(0x0240 + words) & 0x7FFF], 0xABCD) << (int)hi;
  }
}

TEST_F(ListPlayer, DataComeFromBank03WhateverBankTheHeadersAreIn) {
  // The list in $7F:1800; its data bytes read from $03:1804 = $7E:1804.
  for (int i = 0; i < 4; i++) ram(0x1804 + i) = (uint8_t)(0xC0 + i);
  returned(play({0x31, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0xFF}, 0x7F));
  Ram want = at_call();
  list_cells(want);
  ram_is(want, "headers in bank $7F");
  EXPECT_EQ(g_ppu->vram[0x3100], 0xC1C0);
  EXPECT_EQ(g_ppu->vram[0x3101], 0xC3C2);
}

// ---- digit tile records ------------------------------------------------------------

class DigitRecords : public Prog2 {
 protected:
  // Record i: VRAM low $10i + 4, byte 2 = i, n tiles, run ending at 6(i + 1).
  static constexpr uint8_t kN[6] = {2, 3, 1, 6, 4, 3};
  void SetUp() override { table(kN); }
  void table(const uint8_t (&n)[6]) {
    boot([&](Prog2Image& img) {
      for (int i = 0; i < 6; i++) {
        img.put(0x039C64 + 4 * i, {(uint8_t)(0x10 * i + 4), (uint8_t)i, n[i], 0xEE});
        img.put(0x039C7C + i, {(uint8_t)(6 * (i + 1))});
      }
    });
    for (int k = 0; k < 0x24; k++) ram(0x07C8 + k) = (uint8_t)(0x30 + k);
    for (int k = 0x1702; k < 0x1900; k++) ram(k) = 0x99;
  }
  // The record for i at list offset o; returns the offset of its end byte
  // (which a second record overwrites).
  static uint8_t expect_record(int i, uint8_t o, uint8_t n, bool last = true) {
    EXPECT_EQ(ram(0x1702 + o), i == 0 ? 0x02 : 0x58) << i;
    EXPECT_EQ(ram(0x1703 + o), 0x10 * i + 4) << i;
    EXPECT_EQ(ram(0x1704 + o), i) << i;
    EXPECT_EQ(ram(0x1705 + o), (uint8_t)(2 * n - 1)) << i;
    for (int k = 0; k < n; k++) {
      EXPECT_EQ(ram(0x1706 + o + 2 * k), 0x30 + 6 * (i + 1) - n + k) << i << " tile " << k;
      EXPECT_EQ(ram(0x1707 + o + 2 * k), i == 0 ? 0x28 : 0x20) << i << " tile " << k;
    }
    if (last) {
      EXPECT_EQ(ram(0x1706 + o + 2 * n), 0xFF) << i;
    }
    return (uint8_t)(o + 2 * n + 4);
  }
};

TEST_F(DigitRecords, PackedCodes) {
  both_carries_afresh([&] {
    g_cpu.A = 0xA4;
    ram(0x1700) = 0x10;
    returned(call(fn_03_9C82_M1X1));
    Ram want = at_call();
    callee_model::digit_records(want, 0xA4, image_);
    ram_is(want, "$A4");
    EXPECT_EQ(ram(0x1700), expect_record(5, 0x10, kN[5])) << "code 4 is record 5, $A none";
    EXPECT_EQ(ram(0x0000), 0xA4);

    SetUp();
    g_cpu.A = 0xF0;
    ram(0x1700) = 0x00;
    returned(call(fn_03_9C82_M1X1));
    want = at_call();
    callee_model::digit_records(want, 0xF0, image_);
    ram_is(want, "$F0");
    uint8_t o = expect_record(1, 0x00, kN[1], false);
    EXPECT_EQ(ram(0x1700), expect_record(0, o, kN[0])) << "the second record over the first one's end byte";

    SetUp();
    g_cpu.A = 0x55;
    ram(0x1700) = 0x20;
    returned(call(fn_03_9C82_M1X1));
    want = at_call();
    callee_model::digit_records(want, 0x55, image_);
    ram_is(want, "$55: no record");
    EXPECT_EQ(ram(0x1700), 0x20);
    EXPECT_EQ(ram(0x1722), 0x99);
  });
}

TEST_F(DigitRecords, ThreeTilesAndTheWrappingOffset) {
  both_carries_afresh([&] {
    g_cpu.A = 0x04;  // record 5, three tiles
    ram(0x1700) = 0x40;
    returned(call(fn_03_9C8D_M1X1));
    Ram want = at_call();
    callee_model::digit_record(want, 0x04, image_);
    ram_is(want, "at $40");
    EXPECT_EQ(ram(0x1705 + 0x40), 0x05);
    EXPECT_EQ(ram(0x1700), 0x40 + 10);

    SetUp();
    g_cpu.A = 0x04;
    ram(0x1700) = 0xF8;
    returned(call(fn_03_9C8D_M1X1));
    want = at_call();
    callee_model::digit_record(want, 0x04, image_);
    ram_is(want, "at $F8");
    EXPECT_EQ(ram(0x17FA), 0x58) << "base + X does not wrap";
    EXPECT_EQ(ram(0x1804), 0xFF);
    EXPECT_EQ(ram(0x1700), 0x02);
  });
}

TEST_F(DigitRecords, NoTilesRunsTheLoop256Times) {
  both_carries_afresh([&] {
    const uint8_t n[6] = {2, 0, 1, 6, 4, 3};
    table(n);
    ram(0x1700) = 0x00;  // the header below $1706, where the loop does not reach it
    g_cpu.A = 0x00;      // record 1
    returned(call(fn_03_9C8D_M1X1));
    Ram want = at_call();
    callee_model::digit_record(want, 0x00, image_);
    ram_is(want, "no tiles");
    EXPECT_EQ(ram(0x1705), 0xFF);
    EXPECT_EQ(ram(0x1706), 0xFF) << "the end byte right after the header";
    EXPECT_EQ(ram(0x1700), 0x04);
    EXPECT_EQ(ram(0x1806), 0x99) << "the loop's stores stay in $1706-$1805";
    EXPECT_NE(ram(0x1805), 0x99);
  });
}

TEST_F(DigitRecords, LongFrameSetsTheDataBankAroundTheCall) {
  g_cpu.A = 0xA4;
  g_cpu.DB = 0x7E;
  ram(0x1700) = 0;
  returned(call(fn_03_9CF1_M1X1, 3));
  EXPECT_EQ(g_cpu.DB, 0x7E);
  Ram want = at_call();
  callee_model::digit_records(want, 0xA4, image_);
  ram_is(want, "the long frame");
  EXPECT_EQ(ram(0x1700), expect_record(5, 0, kN[5]));
}

// The copy loop entered at $9CD2 by its own row, with the list offset in
// X, the digit offset in Y, the count in dp $03 and the attribute in dp
// $F9: the tile pairs, the end byte and [$1700], whole work RAM against the
// model (the 8-bit X and Y wrap; the addresses base + X do not).
TEST_F(DigitRecords, CopyLoopEnteredOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t x, y, count, attribute;
    uint16_t d;
  } cases[] = {
      {"three pairs", 0x10, 0x05, 3, 0x20, 0x0000},
      {"one pair, direct page $0400", 0x00, 0x00, 1, 0x28, 0x0400},
      {"X from $FA: no wrap of base + X, [$1700] wraps", 0xFA, 0x20, 3, 0x31, 0x0000},
      {"Y wraps past $FF", 0x40, 0xFE, 4, 0x20, 0x0000},
      {"count 0 runs 256 passes", 0x08, 0x00, 0, 0x20, 0x0400},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int k = 0; k < 0x100; k++) ram(0x07C8 + k) = (uint8_t)(k ^ 0xA5);
    g_cpu.D = c.d;
    ram(c.d + 0x03) = c.count;
    ram(c.d + 0xF9) = c.attribute;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    std::vector<uint8_t> want = ram_now();
    uint8_t x = c.x, y = c.y;
    for (int k = 0; k < (c.count ? c.count : 256); k++) {
      want[0x1706 + x] = want[0x07C8 + y];
      want[0x1707 + x] = c.attribute;
      x = (uint8_t)(x + 2);
      y = (uint8_t)(y + 1);
    }
    want[0x1706 + x] = 0xFF;
    x = (uint8_t)(x + 4);
    want[0x1700] = x;
    want[c.d + 0x03] = 0;
    returned(call(fn_03_9CD2_M1X1), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ(g_cpu.X, x) << c.name;
    EXPECT_EQ(g_cpu.Y, y) << c.name;
    EXPECT_EQ(g_cpu.D, c.d) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
  }
}

TEST_F(DigitRecords, StoppedInsideTheSharedCodeResumesAtItsEntries) {
  g_cpu.A = 0x40;  // records 5 and 4
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_9C82_M1X1, fn_03_9C8D_M1X1, 0x039C8D), 0);
  SetUp();
  g_cpu.A = 0x40;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_9C82_M1X1, fn_03_9CD2_M1X1, 0x039CD2), 2) << "each pass of the second copy";
  SetUp();
  g_cpu.A = 0x03;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_9C8D_M1X1, fn_03_9CD2_M1X1, 0x039CD2), 2);
}

// ---- digit string addition ----------------------------------------------------------

TEST_F(Bank03Part03, DigitAddition) {
  struct Case {
    const char* name;
    uint8_t gate, state, y;
    uint8_t digits[6], addend[6], after[6];
    bool saturated;
  } cases[] = {
      {"gate 0: nothing added", 0, 5, 0x0B, {0, 0, 1, 2, 9, 5}, {0, 0, 0, 0, 0, 5}, {0, 0, 1, 2, 9, 5}, false},
      {"gate 2, state 4: nothing", 2, 4, 0x0B, {0, 0, 1, 2, 9, 5}, {0, 0, 0, 0, 0, 5}, {0, 0, 1, 2, 9, 5}, false},
      {"gate 2, state 5: added", 2, 5, 0x0B, {0, 0, 1, 2, 9, 5}, {0, 0, 0, 0, 0, 5}, {0, 0, 1, 3, 0, 0}, false},
      {"timer minus one: two borrows", 1, 0, 0x23, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0xFF}, {0, 0, 0, 0, 9, 9},
       false},
      {"carries", 1, 0, 0x0B, {0, 0, 1, 2, 9, 5}, {0, 0, 0, 0, 0, 5}, {0, 0, 1, 3, 0, 0}, false},
      {"999999 saturates", 1, 0, 0x0B, {9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 1}, {9, 9, 9, 9, 9, 9}, true},
      {"at $07D4 the saturation writes $07CF-$07D3", 1, 0, 0x11, {9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 1},
       {9, 0, 0, 0, 0, 0}, true},
      {"big addend digits give one carry", 1, 0, 0x0B, {0, 0, 0, 0, 9, 9}, {0, 0, 0, 0, 9, 1}, {0, 0, 0, 1, 9, 0},
       false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      ram(0x0770) = c.gate;
      ram(0x0772) = c.state;
      for (int k = 0; k < 6; k++) {
        ram(0x07C8 + c.y - 5 + k) = c.digits[k];
        ram(0x0145 + k) = c.addend[k];
      }
      if (c.y == 0x11) {
        for (int k = 0; k < 6; k++) ram(0x07CE + k) = 0;
      }
      ram(0x0144) = 0x42;
      g_cpu.Y = c.y;
      returned(call(fn_03_9CF9_M1X1), c.name);
      Ram want = at_call();
      callee_model::digit_add(want, c.y);
      ram_is(want, c.name);
      for (int k = 0; k < 6; k++)
        EXPECT_EQ(ram(0x07C8 + c.y - 5 + k), c.after[k]) << c.name << " digit " << k;
      for (int k = 0; k < 7; k++) EXPECT_EQ(ram(0x0144 + k), 0) << c.name << " addend " << k;
      if (c.y == 0x11) {
        for (int k = 1; k < 6; k++)
          EXPECT_EQ(ram(0x07CE + k), c.saturated ? 9 : 0) << c.name << " $07CE+" << k;
        EXPECT_EQ(ram(0x07CE), 0) << c.name;
      }
      const bool added = c.gate != 0 && !(c.gate == 2 && c.state != 5);
      EXPECT_EQ(g_cpu.Y, added ? c.y - 6 : c.y) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, 0) << c.name;
      EXPECT_EQ(g_cpu.X, 0xFF) << c.name;
    }
  });
}

TEST_F(Bank03Part03, DigitAdditionFollowsTheDecimalFlag) {
  both_carries_afresh([&] {
    // 999999 + 1 with D set: each position sums to BCD $10 and carries; out
    // of the first one the saturation's SBC is decimal too: $13 - $0A = $03
    // (9 in binary mode).
    ram(0x0770) = 1;
    for (int k = 0; k < 6; k++) ram(0x07CE + k) = 9;
    for (uint16_t a = 0x0144; a < 0x014A; a++) ram(a) = 0;  // the addend 000001
    ram(0x014A) = 1;
    g_cpu.Y = 0x0B;
    g_cpu.flag_d = 1;
    cpu_mirrors_to_p(&g_cpu);
    returned(call(fn_03_9CF9_M1X1));
    Ram want = at_call();
    want[0x07CE] = 0x03;
    want[0x014A] = 0;
    ram_is(want, "decimal");
    EXPECT_EQ(g_cpu.flag_d, 1);
  });
}

TEST_F(Bank03Part03, AliasHandsOtherWidthsToTheInterpreter) {
  // A marker, not a callee: it shows which tier ran the guest code here.
  boot([](Prog2Image& img) { img.counter(0x039CF9, 0x1F70, false); });
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  returned(call(fn_03_9CF9));
  ram_is({{0x1F70, 1}}, "the marker alone");
}

}  // namespace

namespace {

// Guest stand-ins of the callees in banks and windows not built here.
constexpr uint16_t kCntEA2D = 0x1FA0;

class SetUpChains : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.count_calls(0x03EA2D, kCntEA2D);
      for (int i = 0; i < 29; i++) img.put(0x039D70 + i, {(uint8_t)(0x40 + i)});
      img.put(0x039FA2, {0x18, 0x28, 0x38, 0x48});  // $9FA4 + 2 is $9FA2 + 4
      img.put(0x039FA6, {0x03, 0x04});
      for (int i = 0; i < 9; i++) img.put(0x039FA8 + i, {(uint8_t)(0xA0 + i)});
      for (int i = 0; i < 8; i++) img.put(0x039FB1 + i, {(uint8_t)(0xC0 + i)});
      img.put(0x039FB9, {0x04, 0x03, 0x02, 0x07});
    });
    ram(0x00DB) = 0;
    ram(0x0F0B) = 0;
  }
  // Set bytes left standing by every clear of the chains: $07C8-$07FF.
  static bool kept(uint16_t from, uint16_t to, uint8_t v) {
    for (uint32_t a = from; a <= to; a++)
      if (ram(a) != v) return false;
    return true;
  }
  // Bytes as they were at the call.
  bool unchanged(uint16_t from, uint16_t to) const {
    for (uint32_t a = from; a <= to; a++)
      if (ram(a) != at_call()[a]) return false;
    return true;
  }

  // The chains' steps on a model of work RAM (D = 0, $0F0B zero).
  // $03:9F3E from Y (or $03:9F4E from page x with the value a): pages x
  // down to 0 with the first pass from y, the upper stack page spared.
  static void clear_pages(Ram& m, uint8_t y, int x = 7, uint8_t a = 0, bool entry = true) {
    if (entry) {
      if (m[0x00DB] == 0x21) m[0x0E7F]++;
      m[0x06] = 0;
    }
    for (int first = y; x >= 0; x--, first = 0xFF) {
      m[0x07] = (uint8_t)x;
      for (int k = first; k >= 0; k--)
        if (!(x == 1 && k >= 0x50)) m[(uint32_t)(m[0x07] << 8 | m[0x06]) + (uint32_t)k] = a;
    }
    m[0x1702] = 0xFF;
    for (uint32_t c = 0x0B25; c <= 0x0B29; c++) m[c] = 0;
    m[0x076A] = m[0x07FC];
    for (uint32_t c = 0x0F40; c <= 0x0FFF; c++) m[c] = 0;
  }
  void entry_code(Ram& m) const { callee_model::entry_code(m, image_); }  // $04:C00B
  // $03:9E98.
  static void second_half(Ram& m) {
    if (m[0x075B]) m[0x0710] = 2;
    if (m[0xDB] != 0x21 && m[0xDB] != 0x02) m[0x1602] = 0x80;
    m[0x0E7F] = 1;
    m[0x0772]++;
  }
  // $03:9E0C.
  void set_up_chain(Ram& m) const {
    if (m[0x075F] >= 8) entry_code(m);
    clear_pages(m, 0x4B);
    for (uint32_t c = 0x0788; c <= 0x07B1; c++) m[c] = 0;
    const uint8_t v = m[0x0752] ? m[0x0751] : m[0x075B];
    m[0x071A] = m[0x0725] = m[0x0728] = v;
    put16(m, 0x42, (uint16_t)(v << 8));
    put16(m, 0x0EFD, (uint16_t)(v << 7));
    put16(m, 0x0EEE, (uint16_t)(v << 6));
    const uint16_t bound = (uint16_t)((m[0x071A] << 8 | m[0x071C]) + 0xFF);  // $03:AF0F
    m[0x071B] = (uint8_t)(bound >> 8);
    m[0x071D] = (uint8_t)bound;
    const bool odd = m[0x071B] & 1;
    m[0x0720] = odd ? 4 : 0;
    m[0x0721] = 0;
    m[0x06A0] = odd ? 0x10 : 0;
    for (uint32_t c = 0x1300; c <= 0x1304; c++) m[c] = 0xFF;
    m[0x071E] = 0x0B;
    callee_model::scene_decode(m, image_);
    if (m[0x076A] || m[0x075F] > 4 || (m[0x075F] == 4 && m[0x075C] >= 2)) m[0x06CC]++;
    second_half(m);
  }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // The callees of state 0, from their descriptions, D = 0 and DB = $03. $03:EA2D for slot x with index y.
  void positions(Ram& m, uint8_t x, uint8_t y) const {
    m[0x00] = x;
    m[0x02] = m[0x03B8 + y];
    m[0x01] = m[0x03AD + y];
    const uint32_t k = (uint8_t)(4 * m[0x048F + x]), e = (uint8_t)(4 * x);  // 8-bit registers
    m[0x0F9C + e] = (uint8_t)(m[0x01] + rom(0x03E982 + k));
    m[0x0F9E + e] = (uint8_t)(m[0x01] + rom(0x03E984 + k));
    m[0x0F9D + e] = (uint8_t)(m[0x02] + rom(0x03E983 + k));
    m[0x0F9F + e] = (uint8_t)(m[0x02] + rom(0x03E985 + k));
  }
  // $03:BF0D for slot x.
  static void store_position(Ram& m, uint8_t x) {
    const unsigned sum = m[0x0219] + 8u;
    m[0x0226 + x] = m[0x0E16] = (uint8_t)(sum & 0xF0);
    m[0x85 + x] = m[0x03EC + x] = m[0x0E17] = (uint8_t)(m[0x78] + (sum > 0xFF));
    m[0xC8 + x] = m[0xBB];
  }
  // $03:9FBD.
  void state_zero(Ram& m) const {
    m[0x78] = m[0x071A];
    m[0x070A] = 0x28;
    m[0x0202] = m[0xBB] = 1;
    m[0x28] = m[0x075B] = 0;
    m[0x0480]--;
    m[0x0704] = m[0x5C] ? 0 : 1;
    const uint8_t y = m[0x0752], x = y <= 1 ? m[0x0710] : rom(0x039FA4 + y);
    m[0x0219] = rom(0x039FA2 + y);
    m[0x0237] = rom(0x039FA8 + x);
    m[0x0256] = rom(0x039FB1 + x);
    positions(m, 0, y);
    m[kCntEA2D]++;
    callee_model::fixed_colour(m, image_);
    if (m[0x0715] && m[0x0757]) {
      m[0x07E9] = rom(0x039FB9 + m[0x0715]);
      m[0x07EB] = 1;
      m[0x07EA] = m[0x0757] = m[0x07AF] = 0;
    }
    const bool second = m[0x0758];
    if (second) {
      m[0x28] = 3;
      store_position(m, 0);
      m[0x44] = 0xF0;
      callee_model::slot_from_source(m, 9, 0);
    }
    if (!m[0x5C]) callee_model::slot_step(m, second ? 9 : 0, image_, false);  // $03:B793
    m[0x0F] = 7;
  }
  // $03:9D91 (first) or $03:9DE3.
  void reset_chain(Ram& m, bool first) const {
    if (first) {
      m[0x1201] = 0x80;
      m[0x1102] = 0xFF;
      m[0x1103] = 0x7F;
      m[0x1200]++;
      m[0x1702] = m[0x1703] = 0xFF;
      m[0x120D] = 0x09;
      m[0x120B] = 0x10;
      m[0x120A] = 0x20;
      m[0x0EE0] = 0x20;
      m[0x0EE1] = 0x40;
      m[0x0EE2] = 0x80;
      bool digits = true;
      for (uint32_t c = 0x07C8; c <= 0x07CD; c++) digits &= m[c] < 10;
      clear_pages(m, digits && m[0x07FF] == 0xA5 ? 0xC7 : 0xFE);
    }
    m[0x07FF] = m[0x07B7] = 0xA5;
    m[0x0EF6] = m[0x0EF9] = m[0x0EF7] = m[0x0EF8] = 0;
    clear_pages(m, 0x6F);
    m[0x07B2] = 0x18;
    entry_code(m);
    set_up_chain(m);
    m[0x0E7F] = 0;
  }
};

// ---- reset chain ---------------------------------------------------------------

TEST_F(SetUpChains, ResetChainKeepsTheDigitsOnlyWhenAllAreDigitsAndMarked) {
  struct Case {
    const char* name;
    uint8_t digits[6], marker;
    bool kept;
  } cases[] = {
      {"digits and the marker: the smaller clear", {0, 1, 2, 3, 4, 9}, 0xA5, true},
      {"no marker", {0, 1, 2, 3, 4, 9}, 0xA4, false},
      {"one byte no digit: the marker not looked at", {0, 1, 0x0A, 3, 4, 9}, 0xA5, false},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int k = 0; k < 6; k++) ram(0x07C8 + k) = c.digits[k];
    ram(0x07FF) = c.marker;
    ram(0x1200) = 0xFF;
    returned(call(fn_03_9D91_M1X1), c.name);
    Ram want = at_call();
    reset_chain(want, true);
    ram_is(want, c.name);
    for (int k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), c.kept ? c.digits[k] : 0) << c.name << " " << k;
    EXPECT_EQ(unchanged(0x07CE, 0x07FE), c.kept) << c.name;
    if (!c.kept) {
      EXPECT_TRUE(kept(0x07CE, 0x07FE, 0x00)) << c.name;
    }
    EXPECT_EQ(ram(0x07FF), 0xA5) << c.name;
    EXPECT_EQ(ram(0x07B7), 0xA5) << c.name;
    EXPECT_EQ(ram(0x07B2), 0x18) << c.name;
    EXPECT_EQ(ram(0x0E7F), 0) << c.name << ": written 1 by the set-up chain, then 0";
    EXPECT_EQ(ram(0x1200), 0x00) << c.name << ": wraps";
    const uint16_t shadows[] = {0x1201, 0x1102, 0x1103, 0x1702, 0x1703, 0x120D, 0x120B, 0x120A, 0x0EE0};
    const uint8_t values[] = {0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x09, 0x10, 0x20, 0x20};
    for (int k = 0; k < 9; k++) EXPECT_EQ(ram(shadows[k]), values[k]) << c.name << " $" << std::hex << shadows[k];
    EXPECT_EQ(ram(0x0EE1), 0x40) << c.name;
    EXPECT_EQ(ram(0x0EE2), 0x80) << c.name;
    EXPECT_EQ(ram(0x0772), 1) << c.name << ": the set-up chain ran";
  }
}

TEST_F(SetUpChains, SecondEntryOfTheResetChainRunsOnlyItsOwnSteps) {
  for (uint16_t a : {0x1201, 0x1102, 0x1103, 0x1200, 0x1703, 0x120D, 0x120B, 0x120A}) ram(a) = 0x33;
  ram(0x07FF) = 0;
  returned(call(fn_03_9DE3_M1X1));
  Ram want = at_call();
  reset_chain(want, false);
  ram_is(want, "the second entry");
  for (uint16_t a : {0x1201, 0x1102, 0x1103, 0x1200, 0x1703, 0x120D, 0x120B, 0x120A})
    EXPECT_EQ(ram(a), 0x33) << std::hex << a;
  EXPECT_EQ(ram(0x07FF), 0xA5);
  EXPECT_EQ(ram(0x076F), 0) << "the clear to $076F";
  EXPECT_EQ(ram(0x07C8), at_call()[0x07C8]);
  EXPECT_EQ(ram(0x07FE), at_call()[0x07FE]);
  for (uint16_t a : {0x0EF6, 0x0EF7, 0x0EF8, 0x0EF9}) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(ram(0x0E7F), 0);
}

TEST_F(SetUpChains, ResetChainStoppedAtItsSecondEntryResumesThere) {
  ram(0x07B7) = 0;
  frame(2);
  EXPECT_GT(prog2_resume_check_deep(fn_03_9D91_M1X1, fn_03_9DE3_M1X1, 0x039DE3, [] { return ram(0x07B7) != 0xA5; }), 0);
}

// ---- set-up chain ----------------------------------------------------------------

TEST_F(SetUpChains, SetUpChainCopiesTheSelectedByte) {
  struct Case {
    const char* name;
    uint8_t v752, v75b, v751;
    uint16_t w42, wefd, weee;
    uint8_t v720, v6a0;
  } cases[] = {
      {"$075B", 0, 0x03, 0x81, 0x0300, 0x0180, 0x00C0, 4, 0x10},
      {"$0751", 1, 0x03, 0x81, 0x8100, 0x4080, 0x2040, 4, 0x10},
      {"even: the second bound even", 0, 0x02, 0x81, 0x0200, 0x0100, 0x0080, 0, 0x00},
      // Bytes with the other bits, entered with A's high byte set.
      {"$075B = $7C", 0, 0x7C, 0x81, 0x7C00, 0x3E00, 0x1F00, 0, 0x00},
      {"$0751 = $FD", 1, 0x03, 0xFD, 0xFD00, 0x7E80, 0x3F40, 4, 0x10},
      {"$075B = $80: only bit 0 picks the column", 0, 0x80, 0x81, 0x8000, 0x4000, 0x2000, 0, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x075F) = 2;
    ram(0x0752) = c.v752;
    ram(0x075B) = c.v75b;
    ram(0x0751) = c.v751;
    g_cpu.A = 0xFF00;
    returned(call(fn_03_9E0C_M1X1), c.name);
    Ram want = at_call();
    set_up_chain(want);
    ram_is(want, c.name);
    const uint8_t v = c.v752 ? c.v751 : c.v75b;
    EXPECT_EQ(ram(0x071A), v) << c.name;
    EXPECT_EQ(ram(0x0725), v) << c.name;
    EXPECT_EQ(ram(0x0728), v) << c.name;
    EXPECT_EQ(ram16(0x0042), c.w42) << c.name;
    EXPECT_EQ(ram16(0x0EFD), c.wefd) << c.name;
    EXPECT_EQ(ram16(0x0EEE), c.weee) << c.name;
    EXPECT_EQ(ram(0x071B), v) << c.name << ": $071C is cleared, so no carry into the bound";
    EXPECT_EQ(ram(0x0720), c.v720) << c.name;
    EXPECT_EQ(ram(0x0721), 0) << c.name;
    EXPECT_EQ(ram(0x06A0), c.v6a0) << c.name;
    for (int k = 0; k < 5; k++) EXPECT_EQ(ram(0x1300 + k), 0xFF) << c.name;
    EXPECT_TRUE(kept(0x0788, 0x07B1, 0x00)) << c.name;
    EXPECT_EQ(ram(0x074B), 0) << c.name;
    EXPECT_EQ(ram(0x074C), at_call()[0x074C]) << c.name << ": the clear ends at $074B";
    EXPECT_EQ(ram(0x0E7F), 1) << c.name;
  }
}

TEST_F(SetUpChains, SetUpChainCountsAndLooksUpTheEntryCode) {
  struct Case {
    uint8_t v75f, v7fc, v75c;
    bool counted;
    uint8_t v75f_after;
  } cases[] = {
      {8, 0, 0, false, 0},  // past the table: $04:C00B first, which zeroes it
      {7, 0, 0, true, 7},   {4, 0, 1, false, 4}, {4, 0, 2, true, 4},
      {5, 0, 0, true, 5},   {3, 1, 0, true, 3},  // $076A (from $07FC) counts whatever $075F holds
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x075F) = c.v75f;
    ram(0x07FC) = c.v7fc;
    ram(0x075C) = c.v75c;
    ram(0x0760) = 0;
    ram(0x0772) = 0xFF;
    ram(0x0750) = 0x11;
    returned(call(fn_03_9E0C_M1X1), "set-up");
    Ram want = at_call();
    set_up_chain(want);
    ram_is(want, "selection " + std::to_string(c.v75f));
    EXPECT_EQ(ram(0x075F), c.v75f_after) << (int)c.v75f;
    EXPECT_EQ(ram(0x0750), c.v75f >= 8 ? 0x45 : 0x11) << (int)c.v75f << ": the lookup runs only past the table";
    // The clear zeroes $06CC before the count, so it never wraps here.
    EXPECT_EQ(ram(0x06CC), c.counted ? 1 : 0) << (int)c.v75f << " " << (int)c.v75c;
    EXPECT_EQ(ram(0x0772), 0x00) << (int)c.v75f << ": wraps";
  }
}

TEST_F(SetUpChains, SecondEntryOfTheSetUpChain) {
  struct Case {
    uint8_t v75b, db;
    bool v710, v1602;
  } cases[] = {{0, 0x21, false, false}, {1, 0x02, true, false}, {1, 0x20, true, true}, {0, 0x00, false, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x075B) = c.v75b;
    ram(0x00DB) = c.db;
    ram(0x0710) = 0x33;
    ram(0x1602) = 0x33;
    ram(0x0772) = 4;
    returned(call(fn_03_9E98_M1X1), "second entry");
    Ram want = at_call();
    second_half(want);
    ram_is(want, "scene " + std::to_string(c.db));
    EXPECT_EQ(ram(0x0710), c.v710 ? 2 : 0x33) << (int)c.db;
    EXPECT_EQ(ram(0x1602), c.v1602 ? 0x80 : 0x33) << (int)c.db;
    EXPECT_EQ(ram(0x0E7F), 1);
    EXPECT_EQ(ram(0x0772), 5);
    EXPECT_EQ(g_cpu.A & 0xFF, 1);
  }
}

TEST_F(SetUpChains, SetUpChainStoppedAtItsSecondEntryResumesThere) {
  ram(0x075F) = 5;
  ram(0x06CC) = 0;
  frame(2);
  EXPECT_GT(prog2_resume_check_deep(fn_03_9E0C_M1X1, fn_03_9E98_M1X1, 0x039E98, [] { return ram(0x06CC) == 0; }), 0);
}

// ---- selector-2 set-up ---------------------------------------------------------------

TEST_F(SetUpChains, SelectorTwoSetUp) {
  struct Case {
    uint8_t v71a, v778, v778_after;
  } cases[] = {{0x01, 0xF0, 0xF1}, {0xFE, 0x0F, 0x0E}};
  for (const Case& c : cases) {
    SetUp();
    for (int k = 0x300; k < 0x400; k++) ram(k) = 0x77;
    ram(0x071A) = c.v71a;
    ram(0x0778) = c.v778;
    ram(0x0772) = 2;
    ram(0x0722) = 0xFF;
    ram(0x0B44) = 0x99;
    ram(0x0B62) = 0x99;
    returned(call(fn_03_9ED8_M1X1), "selector 2");
    Ram want = at_call();
    want[0x0E7F] = 2;
    want[0x1201] = want[0x0774] = 0;
    for (uint32_t a = 0x0300; a <= 0x03FF; a++) want[a] = 0;
    want[0x0759] = want[0x0769] = want[0x0728] = 0;
    want[0x03A0] = want[0x1702] = 0xFF;
    want[0x0778] = (uint8_t)((want[0x0778] & 0xFE) | (want[0x071A] & 1));
    want[0x0B43] = 0x38;
    want[0x0B42] = 0x48;
    want[0x0B41] = 0x58;
    for (uint32_t i = 0; i < 29; i++) want[0x0B45 + i] = (uint8_t)(0x40 + i);
    want[0x06C9] = 0xFF;  // $03:A28F
    want[0x0722]++;
    want[0x0772]++;
    ram_is(want, "selector 2");
    EXPECT_TRUE(kept(0x0300, 0x039F, 0) && kept(0x03A1, 0x03FF, 0));
    EXPECT_EQ(ram(0x03A0), 0xFF);
    EXPECT_EQ(ram(0x0778), c.v778_after) << (int)c.v71a;
    EXPECT_EQ(ram(0x0772), 3);
    EXPECT_EQ(ram(0x0722), 0x00);
    EXPECT_EQ(ram(0x0B44), 0x99);
    for (int i = 0; i < 29; i++) EXPECT_EQ(ram(0x0B45 + i), 0x40 + i) << i;
    EXPECT_EQ(ram(0x0B62), 0x99);
    EXPECT_EQ(ram(0x0B41), 0x58);
    EXPECT_EQ(ram(0x0B42), 0x48);
    EXPECT_EQ(ram(0x0B43), 0x38);
    EXPECT_EQ(ram(0x06C9), 0xFF);
    EXPECT_EQ(ram(0x0E7F), 2);
    EXPECT_EQ(ram(0x1201), 0);
    EXPECT_EQ(ram(0x1702), 0xFF);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xFF);
    EXPECT_EQ(g_cpu.X, 0xFF);
    EXPECT_EQ(g_cpu.Y, 0x00);
  }
}

TEST_F(SetUpChains, TheLoneReturnChangesNothingButS) {
  frame(2);
  const std::vector<uint8_t> before(g_ram, g_ram + sizeof g_ram);
  const uint16_t a = g_cpu.A, x = g_cpu.X, y = g_cpu.Y;
  returned(fn_03_A294_M1X1(&g_cpu));
  EXPECT_TRUE(std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram) == before);
  EXPECT_EQ(g_cpu.A, a);
  EXPECT_EQ(g_cpu.X, x);
  EXPECT_EQ(g_cpu.Y, y);
}

// ---- work-RAM clear ------------------------------------------------------------------

TEST_F(SetUpChains, ClearKeepsTheUpperStackPageAndTheTopOfPageSeven) {
  struct Case {
    uint8_t y;
    uint16_t last;  // the last cleared byte of page $07
  } cases[] = {{0x4B, 0x074B}, {0xFF, 0x07FF}};
  for (const Case& c : cases) {
    SetUp();
    for (int k = 0x0F00; k < 0x1000; k++) ram(k) = 0x66;
    for (int k = 0x0150; k < 0x01EE; k++) ram(k) = 0x5B;
    ram(0x0F0B) = 0;
    g_cpu.Y = c.y;
    returned(call(fn_03_9F3E_M1X1), "clear");
    Ram want = at_call();
    clear_pages(want, c.y);
    ram_is(want, "from " + std::to_string(c.y));
    EXPECT_TRUE(kept(0x0000, 0x014F, 0)) << (int)c.y;
    EXPECT_TRUE(kept(0x0200, c.last, 0)) << (int)c.y;
    if (c.last < 0x07FF) {
      EXPECT_TRUE(unchanged(c.last + 1, 0x0769) && unchanged(0x076B, 0x07FF)) << (int)c.y;
    }
    for (int k = 0x0150; k < 0x01EE; k++) ASSERT_EQ(ram(k), 0x5B) << std::hex << k;
    EXPECT_TRUE(kept(0x0F00, 0x0F0A, 0x66) && kept(0x0F0C, 0x0F3F, 0x66)) << (int)c.y;
    EXPECT_TRUE(kept(0x0F40, 0x0FFF, 0x00)) << (int)c.y;
    EXPECT_TRUE(kept(0x0B25, 0x0B29, 0x00)) << (int)c.y;
    EXPECT_EQ(ram(0x1702), 0xFF);
    EXPECT_EQ(g_cpu.X, 0x00);
    EXPECT_EQ(g_cpu.Y, 0xFF);
  }
}

TEST_F(SetUpChains, ClearCountsDownToTheReload) {
  struct Case {
    uint8_t db, f0b, f0b_after;
    bool reload;
  } cases[] = {{0x21, 0, 0, false}, {0x00, 1, 0, true}, {0x00, 2, 1, false}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x00DB) = c.db;
    ram(0x0E7F) = 4;
    ram(0x0F0B) = c.f0b;
    ram(0x07FC) = 0x12;
    g_ram[0x1FB05] = 0x34;
    g_cpu.Y = 0x4B;
    // The reload's battery-RAM bytes, which $05:C994 copies to $07C8-$07CD.
    for (uint16_t k = 0; k < 6; k++) {
      set_sram(0x1FE0 + k, (uint8_t)(0xB0 + k));
      ram(0x07C8 + k) = 0x66;
    }
    returned(call(fn_03_9F3E_M1X1), "clear");
    // The clear, then the countdown; at its end the reload.
    Ram want = at_call();
    clear_pages(want, 0x4B);
    if (want[0x0F0B] && !--want[0x0F0B]) {
      want[0x07FB] = want[0x076A] = want[0x07FC] = want[0x1FB05];
      for (uint16_t k = 0; k < 6; k++) want[0x07C8 + k] = (uint8_t)(0xB0 + k);  // $05:C994
    }
    ram_is(want, "clear");
    EXPECT_EQ(ram(0x0E7F), c.db == 0x21 ? 5 : 4) << (int)c.f0b;
    EXPECT_EQ(ram(0x00DB), 0) << "cleared with page $00";
    EXPECT_EQ(ram(0x0F0B), c.f0b_after) << (int)c.f0b;
    EXPECT_EQ(ram(0x076A), c.reload ? 0x34 : 0x12) << (int)c.f0b;
    EXPECT_EQ(ram(0x07FC), c.reload ? 0x34 : 0x12) << (int)c.f0b;
    EXPECT_EQ(ram(0x07FB), c.reload ? 0x34 : at_call()[0x07FB]) << (int)c.f0b;
    for (uint16_t k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), c.reload ? 0xB0 + k : 0x66) << (int)c.f0b << " " << k;
  }
}

TEST_F(SetUpChains, ClearFromTheCallersPageIndexAndValue) {
  ram(0x00DB) = 0x5A;
  g_cpu.D = 0x0F00;  // the pointer outside the cleared page
  ram(0x0F06) = 0x20;
  ram(0x0F0B) = 0;
  g_cpu.A = 0x55;
  g_cpu.X = 0;
  g_cpu.Y = 0x0F;
  returned(call(fn_03_9F4E_M1X1));
  Ram want = at_call();
  // The caller's pointer low byte $20 at dp $06 (D = $0F00): page 0 from
  // $20 + $0F down to $20; $0F07 the page.
  for (uint32_t k = 0x20; k <= 0x2F; k++) want[k] = 0x55;
  want[0x0F07] = 0;
  want[0x1702] = 0xFF;
  for (uint32_t c = 0x0B25; c <= 0x0B29; c++) want[c] = 0;
  want[0x076A] = want[0x07FC];
  for (uint32_t c = 0x0F40; c <= 0x0FFF; c++) want[c] = 0;
  ram_is(want, "from the caller's page");
  EXPECT_TRUE(unchanged(0x0000, 0x001F));
  EXPECT_TRUE(kept(0x0020, 0x002F, 0x55));
  EXPECT_TRUE(unchanged(0x0030, 0x014F) && unchanged(0x0200, 0x0769) && unchanged(0x076B, 0x07FF))
      << "no byte but the caller's sixteen and the copy into $076A";
  EXPECT_EQ(ram(0x1702), 0xFF);
  EXPECT_TRUE(kept(0x0F40, 0x0FFF, 0x00));
  EXPECT_EQ(ram(0x0F07), 0x00) << "the page";
}

TEST_F(SetUpChains, ClearStoppedAtThePageLoopResumesThere) {
  g_cpu.Y = 0x10;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_9F3E_M1X1, fn_03_9F4E_M1X1, 0x039F4E), 0);
  SetUp();
  g_cpu.Y = 0x10;
  frame(2);
  EXPECT_GE(prog2_resume_check_deep(fn_03_9F3E_M1X1, fn_03_9F4E_M1X1, 0x039F4E, [] { return ram(0x0300) != 0; }), 1)
      << "the pass of page $02";
}

TEST_F(SetUpChains, ClearAliasHandsOtherWidthsToTheInterpreter) {
  // A marker, not a callee: it shows which tier ran the guest code here.
  boot([](Prog2Image& img) { img.counter(0x039F3E, 0x1FA4, false); });
  g_cpu.flag_m = 0;
  cpu_mirrors_to_p(&g_cpu);
  returned(call(fn_03_9F3E));
  ram_is({{0x1FA4, 1}}, "the marker alone");
}

// ---- state 0 ------------------------------------------------------------------------

TEST_F(SetUpChains, StateZeroStartPosition) {
  struct Case {
    uint8_t v752, v710;
    uint8_t x219, x237, x256;
  } cases[] = {{0, 3, 0x18, 0xA3, 0xC3}, {1, 5, 0x28, 0xA5, 0xC5}, {2, 0, 0x38, 0xA3, 0xC3}, {3, 0, 0x48, 0xA4, 0xC4}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0752) = c.v752;
    ram(0x0710) = c.v710;
    ram(0x071A) = 0x0C;
    ram(0x0480) = 0;
    ram(0x005C) = 2;
    ram(0x0758) = 0;
    returned(call(fn_03_9FBD_M1X1), "start");
    Ram want = at_call();
    state_zero(want);
    ram_is(want, "selection " + std::to_string(c.v752));
    EXPECT_EQ(ram(0x0219), c.x219) << (int)c.v752;
    EXPECT_EQ(ram(0x0237), c.x237) << (int)c.v752;
    EXPECT_EQ(ram(0x0256), c.x256) << (int)c.v752;
    EXPECT_EQ(ram(0x0078), 0x0C);
    EXPECT_EQ(ram(0x00BB), 1);
    EXPECT_EQ(ram(0x0028), 0);
    EXPECT_EQ(ram(0x070A), 0x28);
    EXPECT_EQ(ram(0x0202), 1);
    EXPECT_EQ(ram(0x075B), 0);
    EXPECT_EQ(ram(0x0480), 0xFF);
    EXPECT_EQ(ram(0x0704), 0) << "dp $5C was not 0";
    EXPECT_EQ(ram(0x000F), 7);
    EXPECT_EQ(ram(kCntEA2D), 1);
    EXPECT_EQ(g_cpu.A & 0xFF, 7);
  }
}

TEST_F(SetUpChains, StateZeroTimerLoadAndSecondObject) {
  struct Case {
    const char* name;
    uint8_t v715, v757, v758, dp5c;
  } cases[] = {
      {"load", 3, 1, 0, 0},      {"no table index", 0, 1, 0, 0}, {"no request", 3, 0, 1, 2},
      {"object 9 too", 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0715) = c.v715;
    ram(0x0757) = c.v757;
    ram(0x0758) = c.v758;
    ram(0x005C) = c.dp5c;
    ram(0x0044) = 0x11;
    ram(0x079E) = 0x99;  // the slot placement reloads it
    ram(0x0E16) = 0x5A;  // $BF0D (translated) stores slot 0's position here
    ram(0x0025) = 0x5A;  // and $B9FD slot 9's kind
    returned(call(fn_03_9FBD_M1X1), c.name);
    Ram want = at_call();
    state_zero(want);
    ram_is(want, c.name);
    const bool load = c.v715 && c.v757;
    const uint8_t tbl[4] = {0x04, 0x03, 0x02, 0x07};
    EXPECT_EQ(ram(0x07E9), load ? tbl[c.v715] : at_call()[0x07E9]) << c.name;
    EXPECT_EQ(ram(0x07EA), load ? 0 : at_call()[0x07EA]) << c.name;
    EXPECT_EQ(ram(0x07EB), load ? 1 : at_call()[0x07EB]) << c.name;
    EXPECT_EQ(ram(0x0757), load ? 0 : c.v757) << c.name;
    EXPECT_EQ(ram(0x07AF), load ? 0 : at_call()[0x07AF]) << c.name;
    EXPECT_EQ(ram(0x0E16), c.v758 ? (uint8_t)((ram(0x0219) + 8) & 0xF0) : 0x5A) << c.name << ": $BF0D ran";
    if (c.v758) {
      EXPECT_EQ(ram(0x0226), ram(0x0E16)) << c.name;
      EXPECT_EQ(ram(0x00C8), ram(0x00BB)) << c.name;
    }
    EXPECT_EQ(ram(0x0025), c.v758 ? 0x2F : 0x5A) << c.name << ": $B9FD set slot 9 up";
    EXPECT_EQ(ram(0x0028), c.v758 ? 3 : 0) << c.name;
    EXPECT_EQ(ram(0x0044), c.v758 ? 0xF0 : 0x11) << c.name;
    EXPECT_EQ(ram(0x0704), c.dp5c ? 0 : 1) << c.name;
    EXPECT_EQ(ram(0x079E) != 0x99, c.dp5c == 0) << c.name << ": the slot placement by dp $5C";
    if (c.dp5c == 0) {
      const uint8_t slot = c.v758 ? 9 : 0;
      EXPECT_EQ(ram(0x0233 + slot), (uint8_t)(ram(0x0219) + 9)) << c.name << ": slot " << (int)slot;
    }
    EXPECT_EQ(ram(0x000F), 7) << c.name;
  }
}

}  // namespace
