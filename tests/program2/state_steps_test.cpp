// The state dispatcher $8C18 with its step routines, the update-list
// appenders of states 3, 12 and 13, and the object step chain $8B30.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_03_8C7A_M1X1(CpuState* cpu);
uint32_t fn_03_8C7F_M1X1(CpuState* cpu);
uint32_t fn_03_8F11_M1X1(CpuState* cpu);

namespace {

class States : public Prog2 {
 protected:
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $03:BD55 (the base image's tables: digit row $07CE-$07D3, selector
  // $EE) with its continuation $BD5E / $BD64.
  void award_tail(Ram& m) const;
  void list_start(Ram& m) const;
  void award(Ram& m) const {
    callee_model::digit_add(m, rom(0x03BD28 + m[0x0753]));
    callee_model::award_records(m, rom(0x03BD2A + m[0x0EC3]), image_);
  }
};

// States 10, 11 and 14 entered at their own rows: 10 is bank $04's colour
// gate alone (the state moves on only while $0E22 is clear), 11 moves the
// state on, 14 runs the award records with A = $FA (which leave X = dp
// $9E) and moves the task byte on, the state kept.
TEST_F(States, StepRoutinesOnTheirOwn) {
  for (uint8_t e22 : {0, 1}) {
    boot();
    ram(0x073C) = 0x0A;
    ram(0x0E22) = e22;
    ram(0x0EE3) = 0xFF;
    returned(call(fn_03_8C7A_M1X1), "state 10");
    Ram want = at_call();
    if (!e22) {  // past $04:9A7D's gate: the state, then $04:9A88
      want[0x073C]++;
      callee_model::fixed_colour(want, image_);
    }
    ram_is(want, e22 ? "state 10 at the gate" : "state 10 past the gate");
  }
  boot();
  ram(0x073C) = 0xFF;
  std::vector<uint8_t> before = ram_now();
  returned(call(fn_03_8C7F_M1X1), "state 11");
  EXPECT_EQ(ram(0x073C), 0x00);
  EXPECT_TRUE(changed_outside(before, {{0x073C, 0x073C}}).empty());
  boot();
  ram(0x073C) = 0x0E;
  ram(0x0772) = 0x04;
  ram(0x009E) = 0x07;
  g_cpu.X = 0x44;
  returned(call(fn_03_8F11_M1X1), "state 14");
  Ram want = at_call();
  callee_model::award_records(want, 0xFA, image_);
  want[0x0772] = 0x05;
  ram_is(want, "state 14");
  EXPECT_EQ(g_cpu.X, 0x07) << "$BD64 ran";
}

TEST_F(States, DispatcherRunsOneStepPerCall) {
  struct Case {
    const char* name;
    uint8_t state, mode, timer;
    uint8_t state_after, task_after;
    uint16_t counter;  // a guest stand-in that must have run once, or 0
  } cases[] = {
      {"0: advance", 0x00, 0, 0, 0x01, 0, 0},
      {"$80 is state 0", 0x80, 0, 0, 0x81, 0, 0},
      {"11: advance", 0x0B, 0, 0, 0x0C, 0, 0},
      {"12 with $0770 set: the task moves on", 0x0C, 1, 0, 0x0C, 1, 0},
      {"14: the task moves on", 0x0E, 0, 0, 0x0E, 1, 0},
      {"$8E is state 14", 0x8E, 0, 0, 0x8E, 1, 0},
      {"5 while the timer runs", 0x05, 0, 1, 0x05, 0, 0},
      {"7 with the timer out", 0x07, 0, 0, 0x08, 0, 0},
      {"4 on the interpreter", 0x04, 0, 0, 0x04, 0, kCnt8CFF},
      {"15 reads the guest table", 0x0F, 0, 0, 0x0F, 0, kCntA000},
      {"$7F reads $8D1E", 0x7F, 0, 0, 0x7F, 0, kCntA000},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x073C) = c.state;
    ram(0x0770) = c.mode;
    ram(0x07B0) = c.timer;
    returned(call(fn_03_8C18_M1X1), c.name);
    Ram want = at_call();
    want[0x073C] = c.state_after;
    if (c.task_after) want[0x0772]++;
    if (c.counter) want[c.counter] = 1;
    if (c.state == 0x07) {
      want[0x07B0] = 7;
      want[0x0E7F] = 1;  // $0770 is not 3
    }
    if ((c.state & 0x7F) == 0x0E) callee_model::award_records(want, 0xFA, image_);
    if ((c.state & 0x7F) == 0x00 && c.mode) {
      want[0x0773] = 0;
      want[0x1200] = 1;
    }
    ram_is(want, c.name);
  }
}

TEST_F(States, DispatcherChargesFourteenCyclesBeforeTheStep) {
  ram(0x073C) = 0x0B;  // $8C7F: INC, RTS
  returned(call(fn_03_8C18_M1X1));
  EXPECT_EQ(cycles(), 14u + 12u);
  boot();
  g_memsel = 1;
  g_cpu.PB = 0x83;  // FastROM mirror: 6 master cycles per cycle
  ram(0x073C) = 0x0B;
  uint64_t m = g_cpu.master_cycles;
  frame(2);
  EXPECT_EQ(fn_03_8C18_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.master_cycles - m, 6u * 26u);
}

TEST_F(States, DispatcherYieldsBeforeReadingTheState) {
  ram(0x073C) = 0x0B;
  frame(2);
  deadline_passed();
  EXPECT_EQ(fn_03_8C18_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x038C18u);
  EXPECT_EQ(ram(0x073C), 0x0B);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(States, DispatcherWithOtherFlagsHandsTheStepToTheInterpreter) {
  boot([](Prog2Image& img) { img.counter(0x038C7F, 0x1F42, false); });  // a marker: which tier ran
  ram(0x073C) = 0x0B;
  g_cpu.flag_m = 0;
  returned(call(fn_03_8C18_M1X1));
  EXPECT_EQ(ram(0x1F42), 1) << "the guest code at $8C7F ran";
  EXPECT_EQ(ram(0x073C), 0x0B);
}

TEST_F(States, State2WritesTemplateZeroAndState10LeavesTheStateToItsCallee) {
  boot([](Prog2Image& img) { img.put(0x038F1A, {0x27, 0xFF}); });
  set16(0x1700, 0x0003);
  ram(0x077A) = 0;  // no patch of the template
  returned(call(fn_03_8C83_M1X1));
  // $90FC with A = 0: selector 0, the template from $8F1A + 0 at $1702 + 3
  // with its end mark, dp $E4-$E5 = the offset of that mark; $077A clear
  // leaves it as copied.
  ram_is({{0x1705, 0x27},
          {0x1706, 0xFF},
          {0x00F3, 0},
          {0x00E4, 0x04},
          {0x00E5, 0x00},
          {0x073C, (uint8_t)(at_call()[0x073C] + 1)}},
         "state 2");
  for (uint8_t e22 : {0, 1}) {
    boot();
    ram(0x073C) = 0x0A;
    ram(0x0E22) = e22;
    returned(call(fn_03_8C18_M1X1));
    Ram want = at_call();
    if (!e22) {  // $04:9A7D advances it while $0E22 is clear, then $04:9A88
      want[0x073C]++;
      callee_model::fixed_colour(want, image_);
    }
    ram_is(want, "state 10 through the dispatcher");
  }
}

TEST_F(States, State1ForcesTwoCellsForItsCallAndRestoresThem) {
  boot([](Prog2Image& img) {
    img.word(0x0499ED + 2 * 2, 0x001F);  // colour 2
    img.word(0x0499ED + 2 * 5, 0x7C00);  // colour 5
    img.word(0x0499FD, 0x1111);          // the first pair's sprite palette
    img.word(0x0499FD + 0x40, 0x2222);   // the second pair's
  });
  ram(0x0744) = 5;
  ram(0x0756) = 2;
  ram(0x0743) = ram(0x0254) = ram(0x0753) = 0;  // the table colour, the first player's sprite palette
  returned(call(fn_03_8C50_M1X1));
  EXPECT_EQ(ram(0x0EE0), 0x3F) << "the colour set-up saw $0744 = 2";
  EXPECT_EQ(ram16(0x11E0), 0x1111) << "and $0756 = 0";
  Ram want = at_call();
  want[0x0744] = 2;
  want[0x0756] = 0;
  callee_model::fixed_colour(want, image_);
  want[0x0744] = 5;
  want[0x0756] = 2;
  want[0x073C]++;
  ram_is(want, "state 1: both cells back");
}

TEST_F(States, State0WithTheModeSetArmsThePaletteAndSelector) {
  ram(0x0770) = 1;
  ram(0x0773) = 4;
  returned(call(fn_03_8C3E_M1X1));
  const uint8_t state = (uint8_t)(at_call()[0x073C] + 1);
  ram_is({{0x0773, 0}, {0x1200, 1}, {0x073C, state}}, "state 0 with the mode");
  EXPECT_EQ(g_cpu.X, 3);
}

TEST_F(States, State3AppendsTheTwelveByteRecord) {
  struct Case {
    const char* name;
    uint8_t mode, battery, fb06, twos;
    uint8_t d1, t;
  } cases[] = {
      {"plain", 1, 0, 0x00, 0, 0x04, 0x28},
      {"second player", 1, 0, 0x00, 1, 0x04, 0x2A},
      {"saved number", 0, 0, 0x05, 0, 0x10, 0x28},
      {"bit 7 of $7F:FB06 keeps it", 0, 0, 0x85, 0, 0x04, 0x28},
      {"battery byte keeps it", 0, 1, 0x05, 0, 0x04, 0x28},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      set16(0x1700, 0x0004);
      ram(0x075F) = 3;
      ram(0x075C) = 1;
      ram(0x0770) = c.mode;
      ram(0x07FC) = c.twos;
      set_sram(0x1FF2, c.battery);
      ram(0x1FB06) = c.fb06;
      ram(0x1FB00) = 0x0F;
      ram(0x0EC3) = 0;  // the award's record code $EE: no record
      returned(call(fn_03_8C8B_M1X1), c.name);
      const uint8_t record[] = {0x58, 0x72, 0x00, 0x07, c.t, 0x20, c.d1, 0x20, 0x24, 0x20, 0x02, 0x20, 0xFF};
      Ram want = at_call();
      award_tail(want);  // $BD5E
      for (int i = 0; i < 13; i++) want[0x1706 + i] = record[i];
      put16(want, 0x1700, 0x0010);
      want[0x073C]++;
      ram_is(want, c.name);
      EXPECT_EQ(g_cpu.flag_x, 1) << c.name;
    }
  });
}

// $03:BD5E: the selector from $03:BD2A + [$0EC3] through $BD64.
void States::award_tail(Ram& m) const { callee_model::award_records(m, rom(0x03BD2A + m[0x0EC3]), image_); }

class State12 : public States {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x05D850, {0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF});
      img.word(0x038EED, 0x0100);
      img.word(0x038EEF, 0x0200);
    });
    set16(0x1700, 0x0002);
    ram(0x0770) = 0;  // not the mode's short path
  }
};

// State 12's four cells, the selector and the state.
void cells(std::vector<uint8_t>& m) {
  m[0x0EC8] = 1;
  m[0x0E20] = 0;
  m[0x1602] = m[0x0ED6] = 0x80;
  m[0x0773] = 5;
  m[0x073C]++;
}

TEST_F(State12, CopiesTheReadyRecordsAndAppendsTheBlankRow) {
  ram(0x1FB06) = 0x01;
  returned(call(fn_03_8E65_M1X1));
  // The $FFFF of the copy is overwritten by the $8EB0 record.
  const uint8_t list[] = {0x34, 0x12, 0x78, 0x56, 0x04, 0x4A, 0x40, 0x18, 0x24, 0x00, 0xFF, 0xFF};
  Ram want = at_call();
  for (int i = 0; i < 12; i++) want[0x1704 + i] = list[i];
  put16(want, 0x1700, 0x0002 + 4 + 6);
  cells(want);
  ram_is(want, "the ready records and the blank row");
  EXPECT_EQ(g_cpu.DB, 0x03);
}

TEST_F(State12, Bit7OfFB06LeavesOutTheRowAndTheModeSkipsEverything) {
  ram(0x1FB06) = 0x80;
  returned(call(fn_03_8E65_M1X1));
  Ram want = at_call();
  const uint8_t list[] = {0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF};
  for (int i = 0; i < 6; i++) want[0x1704 + i] = list[i];
  put16(want, 0x1700, 0x0006);
  cells(want);
  ram_is(want, "no blank row");
  SetUp();
  ram(0x0770) = 1;
  returned(call(fn_03_8E65_M1X1));
  ram_is({{0x0772, (uint8_t)(at_call()[0x0772] + 1)}}, "the mode: only the task byte");
}

TEST_F(State12, BlankRowRecordIsOneBlockAndKeepsXAndY) {
  // Bit 0 of $7F:FB06 picks the word: clear with the byte after it as
  // the pattern left it, clear with every other bit of both bytes set,
  // then set alone.
  struct Case {
    int fb06, fb07;  // -1: the pattern's
    uint8_t hi;      // $024A + $0100 or $0200, high byte first
  } cases[] = {{0x00, -1, 0x03}, {0xFE, 0xFF, 0x03}, {0x01, 0x00, 0x04}};
  for (const Case& c : cases) {
    SetUp();
    both_carries_afresh([&] {
      ram(0x1FB06) = (uint8_t)c.fb06;
      if (c.fb07 >= 0) ram(0x1FB07) = (uint8_t)c.fb07;
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      returned(call(bank_03_8EB0_M1X1));
      EXPECT_EQ(cycles(), 109u);
      EXPECT_EQ(g_cpu.X, 0x12);
      EXPECT_EQ(g_cpu.Y, 0x34);
      // The repeated word; the end mark.
      ram_is({{0x1704, c.hi},
              {0x1705, 0x4A},
              {0x1706, 0x40},
              {0x1707, 0x18},
              {0x1708, 0x24},
              {0x1709, 0x00},
              {0x170A, 0xFF},
              {0x170B, 0xFF},
              {0x1700, 0x08}},
             "the blank-row record");
      EXPECT_EQ(g_cpu.flag_m, 1);
    });
  }
}

TEST_F(States, State13ClearsTheBufferCopiesFB06AndStartsTheList) {
  boot([](Prog2Image& img) {
    for (int i = 0; i < 14; i++) img.put(0x038853 + i, {(uint8_t)(0xC0 + i)});
  });
  std::memset(&g_ram[0x02FF], 0xAA, 0x202);
  ram(0x1FB06) = 0x05;
  ram(0x0770) = 0;  // not the mode's short path
  returned(call(fn_03_8EF1_M1X1));
  Ram want = at_call();
  for (int a = 0x0300; a < 0x0500; a++) want[a] = 0;
  want[0x077A] = 0x05;
  list_start(want);  // $8861 with $077A set
  want[0x073C]++;
  ram_is(want, "state 13");

  boot();
  std::memset(&g_ram[0x0300], 0xAA, 0x200);
  ram(0x1FB06) = 0x85;
  ram(0x077A) = 0x09;
  g_cpu.A = 0x77;
  g_cpu.X = 5;
  returned(call(fn_03_8EF8_M1X1));
  want = at_call();
  for (int a = 1; a <= 5; a++) want[0x0300 + a] = want[0x0400 + a] = 0x77;
  list_start(want);  // bit 7 of $7F:FB06 set: $077A kept
  want[0x073C]++;
  ram_is(want, "$8EF8 with X = 5");
}

// $03:8861: the 14 bytes from $03:8853, two words replaced while $077A is
// set.
void States::list_start(Ram& m) const {
  for (int i = 0; i < 14; i++) m[0x1700 + i] = rom(0x038853 + i);
  if (m[0x077A]) {
    put16(m, 0x1706, 0x1024);
    put16(m, 0x170A, 0x122E);
  }
}

// ---- object step chain ----

class Objects : public States {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int k = 0; k < 12; k++)
        img.put(0x038B0C + 2 * k, {(uint8_t)(0x40 + k), (uint8_t)(k == 7 ? 0x0E : 0x60 + k)});
      img.put(0x038B24 + 11, {0x25});
      img.put(0x038B24 + 3, {0x13});
      // Award bytes with the digit index's bit 6 and the values' bit 3.
      img.put(0x038B24 + 4, {0x38});
      img.put(0x038B24 + 8, {0x49});
      img.put(0x038B24 + 9, {0x59});
    });
    for (int e = 0; e < 128; e++) ram(0x0801 + 4 * e) = 0xF0;
    ram(0x0B58) = 0;  // the search for a free sprite pair starts at entry 0
    // The award's digit counters, its pending addend, the current player
    // and its record selector (code $EE: no record).
    for (uint16_t a = 0x07C8; a <= 0x07EB; a++) ram(a) = 0;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;
    ram(0x0753) = ram(0x0EC3) = 0;
    g_cpu.X = 2;
    ram(0x009E) = 2;
  }
  void object(uint8_t kind, uint8_t timer, uint8_t v, uint16_t h) {
    ram(0x0110 + 2) = kind;
    ram(0x0138 + 2) = timer;
    ram(0x0124 + 2) = v;
    set16(0x0E50 + 4, h);
  }
  // $8B91's draw of slot x at sprite offset y, with its direct-page
  // scratch.
  void drawn(Ram& m, uint8_t x, uint8_t y) const {
    uint8_t v = m[0x0124 + x];
    if (v >= 0x18) m[0x0124 + x] = --v;
    m[0x0801 + y] = m[0x0805 + y] = v;
    m[0x00E0] = x;
    const uint16_t h = callee_model::w16(m, 0x0E50 + 2 * x), h8 = (uint16_t)(h + 8);
    put16(m, 0x00E2, h);
    put16(m, 0x00DE, h8);
    const uint8_t kind = m[0x0110 + x];
    m[0x0C00 + y] = (h >> 8) ? 1 : 0;
    m[0x00DD] = m[0x0C04 + y] = (uint8_t)((kind >= 6 && kind != 11 ? 2 : 0) | ((h8 >> 8) ? 1 : 0));
    m[0x0800 + y] = (uint8_t)h;
    m[0x0804 + y] = (uint8_t)h8;
    m[0x0802 + y] = rom(0x038B0C + 2 * kind);
    m[0x0806 + y] = rom(0x038B0D + 2 * kind);
    m[0x0803 + y] = 0x32;
    m[0x0807 + y] = m[0x0806 + y] == 0x0E ? 0x33 : 0x32;
  }
  // The award of selector a: lives for 11, one pending digit, $BD55.
  void awarded(Ram& m, uint8_t a) const {
    if (a == 11) {
      m[0x075A] = (m[0x075A] + 1) & 0x80 ? 0x7F : (uint8_t)(m[0x075A] + 1);
      m[0x1603] = 5;
    }
    const uint8_t b = rom(0x038B24 + a);
    m[0x0145 + (b >> 4)] = b & 0x0F;
    award(m);
  }
};

TEST_F(Objects, KindAndTimerCases) {
  object(0, 5, 0x30, 0x10);
  returned(call(fn_03_8B30_M1X1), "kind 0");
  ram_is(at_call(), "kind 0");

  SetUp();
  object(12, 0, 0x30, 0x10);
  returned(call(fn_03_8B30_M1X1), "timer 0");
  ram_is({{0x0110 + 2, 0}, {0x0284, 11}}, "timer 0: limited, then freed, not drawn");

  SetUp();
  g_cpu.X = 9;
  ram(0x009E) = 9;
  ram(0x0110 + 9) = 0xFF;
  ram(0x0138 + 9) = 1;
  returned(call(fn_03_8B30_M1X1), "slot 9");
  Ram want = at_call();
  want[0x0110 + 9] = 11;
  want[0x0138 + 9] = 0;
  drawn(want, 9, 0);
  ram_is(want, "slot 9: limited without $0284, drawn at the first free place");
}

// The award chain $BD55 runs translated: it adds the addend digits into the
// counter $07CE-$07D3 (the base image's tables) and clears them, so addend
// digit $0146 + k shows as counter digit $07CF + k.
TEST_F(Objects, AwardOnceAtTimer2B) {
  object(11, 0x2B, 0x30, 0x10);
  ram(0x0770) = 1;
  ram(0x075A) = 4;
  returned(call(fn_03_8B30_M1X1));
  EXPECT_EQ(ram(0x075A), 5) << "lives award for kind 11";
  EXPECT_EQ(ram(0x07D0), 5) << "digit 2 gets the low nibble of $8B24 + 11";
  Ram want = at_call();
  want[0x0138 + 2] = 0x2A;
  want[0x0284] = 11;  // kind 11 or more, not slot 9
  awarded(want, 11);
  drawn(want, 2, 0);
  ram_is(want, "kind 11 at $2B");
  SetUp();
  object(3, 0x2B, 0x30, 0x10);
  ram(0x0770) = 1;
  returned(call(fn_03_8B30_M1X1));
  EXPECT_EQ(ram(0x07CF), 3);
  want = at_call();
  want[0x0138 + 2] = 0x2A;
  awarded(want, 3);
  drawn(want, 2, 0);
  ram_is(want, "kind 3 at $2B");
  SetUp();
  object(11, 0x2C, 0x30, 0x10);
  ram(0x0770) = 1;
  returned(call(fn_03_8B30_M1X1));
  want = at_call();
  want[0x0138 + 2] = 0x2B;
  want[0x0284] = 11;
  drawn(want, 2, 0);
  ram_is(want, "kind 11 at $2C: no award");
}

TEST_F(Objects, DrawsTwoSpritesWithHighBitsFromTheHorizontalPosition) {
  struct Case {
    uint8_t kind;
    uint16_t h;
    uint8_t hi1, hi2;
  } cases[] = {{1, 0x0010, 0, 0}, {1, 0x00F8, 0, 1},  {1, 0xFFF8, 1, 0}, {1, 0x0100, 1, 1},
               {6, 0x0010, 0, 2}, {11, 0x0010, 0, 0}, {7, 0x00F8, 0, 3}};
  for (const Case& c : cases) {
    SetUp();
    object(c.kind, 5, 0x30, c.h);
    ram(0x0801) = 0x40;  // entry 0 taken: the draw goes to offset 8
    returned(call(fn_03_8B30_M1X1));
    EXPECT_EQ(ram(0x0C08), c.hi1) << std::hex << c.h;
    EXPECT_EQ(ram(0x0C0C), c.hi2) << std::hex << c.h;
    EXPECT_EQ(ram(0x0809), 0x2F) << "vertical position stepped down";
    EXPECT_EQ(ram(0x080F), c.kind == 7 ? 0x33 : 0x32);
    Ram want = at_call();
    want[0x0138 + 2] = 4;
    if (c.kind >= 11) want[0x0284] = 11;
    drawn(want, 2, 8);
    ram_is(want, "kind " + std::to_string(c.kind));
    EXPECT_EQ(g_cpu.X, 2);
  }
}

TEST_F(Objects, LaterEntriesTakeTheAwardSelectorInAOrDrawOnly) {
  both_carries_afresh([&] {
    object(7, 0x2B, 0x30, 0x10);
    ram(0x0770) = 1;
    g_cpu.A = 3;
    returned(call(fn_03_8B45_M1X1));
    EXPECT_EQ(ram(0x07CF), 3) << "award by A, not by the kind";
    EXPECT_EQ(ram(0x0802), 0x47) << "tiles by the kind";
    Ram want = at_call();
    want[0x0138 + 2] = 0x2A;
    awarded(want, 3);
    drawn(want, 2, 0);
    ram_is(want, "$8B45 with A = 3");
    // Award bytes with the digit index's bit 6 and the values' bit 3.
    struct Award {
      uint8_t a;
      uint16_t digit;  // the counter digit the award reaches
      uint8_t value;
    } awards[] = {{4, 0x07D1, 8}, {8, 0x07D2, 9}, {9, 0x07D3, 9}};
    for (const Award& w : awards) {
      const uint8_t a = w.a;
      SetUp();
      object(7, 0x2B, 0x30, 0x10);
      ram(0x0770) = 1;
      g_cpu.A = a;
      returned(call(fn_03_8B45_M1X1));
      EXPECT_EQ(ram(w.digit), w.value) << (int)a;
      want = at_call();
      want[0x0138 + 2] = 0x2A;
      awarded(want, a);
      drawn(want, 2, 0);
      ram_is(want, "$8B45 with A = " + std::to_string(a));
    }
    SetUp();
    object(2, 0, 0x30, 0x10);
    g_cpu.Y = 0x20;
    returned(call(fn_03_8B91_M1X1));
    EXPECT_EQ(ram(0x0822), 0x42);
    want = at_call();
    drawn(want, 2, 0x20);
    ram_is(want, "$8B91 at offset $20: no timer test from here");
  });
}

TEST_F(Objects, SpriteScanAndVerticalFloor) {
  object(1, 5, 0x17, 0x10);
  for (int e = 0; e < 128; e++) ram(0x0801 + 4 * e) = 0x00;
  ram(0x0B58) = 0x10;
  returned(call(fn_03_8B30_M1X1));
  EXPECT_EQ(ram(0x0811), 0x17) << "no free place: drawn at $0B58; $17 stays";
  Ram want = at_call();
  want[0x0138 + 2] = 4;
  drawn(want, 2, 0x10);
  ram_is(want, "drawn at $0B58");
}

}  // namespace
