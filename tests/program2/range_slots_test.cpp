// Program 2, bank $03 on the machine: the slot set-up from a source entry
// $B9FD, the range search with its tracked-position step $B84E (and the
// lone RTS $B88F), slot 5's check $B8F5 (and $B98C), and the range-driven
// slot set-up loop $BAA2 / $BAA8 / $BB12. $04:8378, $C18B and $BD55 run
// translated; the closing calls and the guest code at $BAFF are counters.
// Work RAM whole against a model of each routine's steps.
#include "callee_models_14_15.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t bank_03_B9FD_M1X1(CpuState* cpu);
uint32_t fn_03_B84E_M1X1(CpuState* cpu);
uint32_t fn_03_B88F_M1X1(CpuState* cpu);
uint32_t fn_03_B8F5_M1X1(CpuState* cpu);
uint32_t fn_03_B98C_M1X1(CpuState* cpu);
uint32_t fn_03_BAA2_M1X1(CpuState* cpu);
uint32_t fn_03_BAA8_M1X1(CpuState* cpu);
uint32_t fn_03_BB12_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCntFDCB = 0x1F90, kCntFD39, kCntBAFF = 0x1F93 };

class Ranges : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.count_calls(0x03FDCB, kCntFDCB);
      img.count_calls(0x03FD39, kCntFD39);
      img.counter(0x03BAFF, kCntBAFF, false);
      img.put(0x03B8EB, {0x01, 0x02, 0x03, 0x04, 0x05});
      img.put(0x03B8F0, {0x05, 0x04, 0x03, 0x02, 0x01});
      img.put(0x03BAA0, {0x07, 0x0F});
    });
    ram(0x005C) = 0;  // the search runs; the set-up loop returns
    ram(0x0747) = 0;
    ram(0x06CC) = 0;  // the set-up loop's mask $07
  }
  // Slots 0-2 free (their dp $10 field clear) in the direct page at d.
  static void free_slots(uint16_t d = 0) {
    for (int x = 0; x < 3; x++) ram(d + 0x10 + x) = 0;
  }
  // Range entry y: start (16 bits), width, countdown.
  static void range(int y, uint16_t start, uint8_t width, uint8_t countdown = 0) {
    ram(0x026B + y) = (uint8_t)(start >> 8);
    ram(0x0271 + y) = (uint8_t)start;
    ram(0x0277 + y) = width;
    ram(0x027D + y) = countdown;
  }
  static void position(uint16_t p) {
    ram(0x0219) = (uint8_t)p;
    ram(0x0078) = (uint8_t)(p >> 8);
  }
  static uint16_t position() { return (uint16_t)(ram(0x0078) << 8 | ram(0x0219)); }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }

  // $B84E (D = 0, binary mode): $04:8378, the search from entry 4 down,
  // the step toward the matched range's centre and the hand-over to
  // $C18B for slot 0 with acceleration $10, limit $01 and no second stage.
  void range_search(Ram& m) const {
    if (m[0x5C]) return;
    m[0x027D] = 0;
    callee_model::colour_animation(m, image_);
    if (m[0x0747]) return;
    int y = 4;
    for (; y >= 0; y--) {
      const unsigned lo = m[0x0271 + y] + m[0x0277 + y];
      m[0x02] = (uint8_t)lo;
      if (!m[0x026B + y]) continue;
      m[0x01] = (uint8_t)(m[0x026B + y] + (lo >> 8));
      const uint16_t start = (uint16_t)(m[0x026B + y] << 8 | m[0x0271 + y]);
      const uint16_t pos = (uint16_t)(m[0x78] << 8 | m[0x0219]);
      const uint16_t end = (uint16_t)(m[0x01] << 8 | m[0x02]);
      if ((uint16_t)(pos - start) & 0x8000) continue;
      if (!((uint16_t)(end - pos) & 0x8000)) break;
    }
    if (y < 0) return;
    const unsigned c = m[0x0271 + y] + (m[0x0277 + y] >> 1);
    m[0x01] = (uint8_t)c;
    m[0x00] = (uint8_t)(m[0x026B + y] + (c >> 8));
    if (m[0x09] & 1) {
      const uint16_t centre = (uint16_t)(m[0x00] << 8 | m[0x01]);
      uint16_t pos = (uint16_t)(m[0x78] << 8 | m[0x0219]);
      if ((uint16_t)(centre - pos) & 0x8000)
        pos--;
      else if (m[0x0480] & 1)
        pos++;
      m[0x0219] = (uint8_t)pos;
      m[0x78] = (uint8_t)(pos >> 8);
    }
    m[0x00] = 0x10;
    m[0x027D] = m[0x02] = 0x01;
    callee_model::motion_step(m, 0, false);
  }
  // $B8F5 (D = 0, binary mode), up to its three closing calls, which the
  // caller's run adds.
  bool slot_five(Ram& m) const {
    m[0x9E] = 5;
    if (m[0x21] != 0x30) return false;
    if (m[0x0F] != 4 || m[0x28] != 3) return true;
    if (m[0x023D] < 0xAA && m[0x0237] < 0xA2) {
      const bool carry = m[0x0422] != 0;
      m[0x0422]--;
      m[0x023D] = (uint8_t)(m[0x023D] + 1 + carry);
      const bool carry2 = m[0x010E] == 0xFF;
      m[0x010E]++;
      m[0x010D] = (uint8_t)(m[0x010D] - 1 - !carry2);
      return true;
    }
    const uint8_t y = m[0x010F];
    m[0x0145 + rom(0x03B8F0 + y)] = rom(0x03B8EB + y);
    callee_model::award_tail(m, image_);
    m[0x0F] = 0x05;
    m[0x1602] = 0x0C;
    m[0x02FD] = (m[0x0202] & 0x02) ? 0x60 : 0x6E;
    m[0x03CC] = m[0x0219];
    m[0x03CD] = m[0x78];
    m[0x03FB] = m[0x03FA] = 0x20;
    return true;
  }
  // The closing calls for slot 5: $03:FDCB's zone record 1 and $03:FD39's
  // offset record 1, both from slot 6, then $05:EAA0's sprites for the
  // slot in dp $9E.
  void closing_calls(Ram& m) const {
    callee_model::zone_record(m, 5, image_);
    m[kCntFDCB]++;
    callee_model::next_slot_record(m, 5);
    m[kCntFD39]++;
    callee_model::three_sprites(m, m[0x9E], image_);
  }
  // $BAA2 (start) or $BAA8 / $BB12's body from slot x, with the direct
  // page at d: the set-up of each free slot from its range entry until a
  // slot leaves for the counter at $BAFF.
  void set_up_loop(Ram& m, int x, bool start, uint16_t d = 0) const {
    if (start) {
      if (!m[d + 0x5C]) return;
      x = 2;
    }
    for (; x >= 0; x--) {
      m[d + 0x9E] = (uint8_t)x;
      const uint8_t a = m[0x07B8 + x] & rom(0x03BAA0 + m[0x06CC]);
      const uint8_t y = a;
      if (m[d + 0x10 + x] || a >= 6 || !m[0x026B + y] || m[0x027D + y] || m[0x0747]) {
        if (!m[d + 0x10 + x] && a < 6 && m[0x026B + y] && m[0x027D + y]) m[0x027D + y]--;
        m[kCntBAFF]++;
        return;
      }
      m[0x027D + y] = 0x0E;
      m[d + 0x79 + x] = m[0x026B + y];
      m[0x021A + x] = m[0x0271 + y];
      m[0x0238 + x] = (uint8_t)(m[0x0277 + y] - 8);
      m[d + 0xBC + x] = m[d + 0x10 + x] = 1;
      m[d + 0x29 + x] = 0;
      m[0x0490 + x] = 9;
      m[d + 0x1C + x] = 0x33;
    }
  }
};

TEST_F(Ranges, SlotFromSourceEntry) {
  struct Case {
    const char* name;
    uint8_t x, y, v244, count;
    uint16_t list_cell;  // where the slot number goes
    uint8_t v23x, v39d, count_after;
  } cases[] = {
      {"empty list", 9, 0, 0x33, 0, 0x039A, 0x33, 0x33, 1},
      {"$0244+Y = 0", 3, 1, 0x00, 0, 0x039A, 0xF0, 0xF0, 1},
      {"two in the list", 3, 0, 0x33, 2, 0x039C, 0x33, 0x5A, 3},
      {"three: onto $039D itself", 3, 0, 0x33, 3, 0x039D, 0x33, 0x03, 4},
      {"count $FF wraps", 3, 0, 0x33, 0xFF, 0x0499, 0x33, 0x5A, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0085 + c.y) = 0x11;
    ram(0x0226 + c.y) = 0x22;
    ram(0x0244 + c.y) = c.v244;
    ram(0x0398) = c.count;
    ram(0x039D) = 0x5A;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    returned(call(bank_03_B9FD_M1X1), c.name);
    Ram want = at_call();
    callee_model::slot_from_source(want, c.x, c.y);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x001C + c.x), 0x2F) << c.name;
    EXPECT_EQ(ram(0x0010 + c.x), 0x01) << c.name;
    EXPECT_EQ(ram(0x0079 + c.x), 0x11) << c.name;
    EXPECT_EQ(ram(0x021A + c.x), 0x22) << c.name;
    EXPECT_EQ(ram(0x0238 + c.x), c.v23x) << c.name;
    EXPECT_EQ(ram(c.list_cell), c.x) << c.name;
    if (c.list_cell != 0x039D) { EXPECT_EQ(ram(0x039D), c.v39d) << c.name; }
    EXPECT_EQ(ram(0x0398), c.count_after) << c.name;
    EXPECT_EQ(ram(0x1603), 0x03) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, c.count) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x03) << c.name;
  }
}

TEST_F(Ranges, RangeSearchAndStep) {
  struct Case {
    const char* name;
    uint16_t start_a, start_b;  // entries 1 and 3 (0: empty)
    uint8_t width_a, width_b;
    uint16_t pos;
    uint8_t dp09, v480;
    uint16_t pos_after;
    uint8_t centre_lo;  // dp $01 at the hand-over
  } cases[] = {
      {"at the end, above the centre: down", 0x1210, 0, 0x08, 0, 0x1218, 1, 0, 0x1217, 0x14},
      {"at the start: up", 0x1210, 0, 0x08, 0, 0x1210, 1, 1, 0x1211, 0x14},
      {"at the start, $0480 bit 0 clear", 0x1210, 0, 0x08, 0, 0x1210, 1, 0, 0x1210, 0x14},
      {"dp $09 bit 0 clear", 0x1210, 0, 0x08, 0, 0x1218, 0, 1, 0x1218, 0x14},
      {"both hold it: entry 3 wins", 0x1200, 0x1210, 0x40, 0x10, 0x1215, 1, 1, 0x1216, 0x18},
      {"end past a 256 boundary", 0x12F8, 0, 0x10, 0, 0x1305, 1, 0, 0x1304, 0x00},
      {"odd width: the lower half", 0x1210, 0, 0x09, 0, 0x1214, 1, 1, 0x1215, 0x14},
      {"down from $1300", 0x12E0, 0, 0x30, 0, 0x1300, 1, 0, 0x12FF, 0xF8},
      {"up from $12FF", 0x12F0, 0, 0x40, 0, 0x12FF, 1, 1, 0x1300, 0x10},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      for (int y = 0; y < 6; y++) range(y, 0, 0);
      if (c.start_a) range(1, c.start_a, c.width_a);
      if (c.start_b) range(3, c.start_b, c.width_b);
      position(c.pos);
      ram(0x0009) = c.dp09;
      ram(0x0480) = c.v480;
      returned(call(fn_03_B84E_M1X1), c.name);
      Ram want = at_call();
      range_search(want);
      ram_is(want, c.name);
      EXPECT_EQ(position(), c.pos_after) << c.name;
      EXPECT_EQ(ram(0x0001), c.centre_lo) << c.name;
      EXPECT_EQ(ram(0x0000), 0x10) << c.name;
      EXPECT_EQ(ram(0x0002), 0x01) << c.name;
      EXPECT_EQ(ram(0x027D), 0x01) << c.name;
    }
  });
}

TEST_F(Ranges, RangeSearchEarlyEnds) {
  both_carries_afresh([&] {
    // dp $5C set: nothing written.
    ram(0x005C) = 7;
    ram(0x027D) = 0x77;
    returned(call(fn_03_B84E_M1X1));
    ram_is(at_call(), "dp $5C set");
    EXPECT_EQ(ram(0x027D), 0x77);
    EXPECT_EQ(g_cpu.A & 0xFF, 7);
    // $0747 set: the countdown cleared, then back.
    SetUp();
    ram(0x0747) = 1;
    ram(0x027D) = 0x77;
    ram(0x15E0) = 1;  // $04:8378 animates on this call
    ram(0x15E2) = 3;
    returned(call(fn_03_B84E_M1X1));
    Ram want = at_call();
    range_search(want);
    ram_is(want, "$0747 set");
    EXPECT_EQ(ram(0x027D), 0x00);
    // No entry filled: five passes, Y = $FF, dp $02 from entry 0, dp $01 not written.
    SetUp();
    for (int y = 0; y < 6; y++) range(y, 0, 0x30 + y);
    ram(0x0271) = 0x40;
    ram(0x0001) = 0x5A;
    ram(0x027D) = 0x77;
    position(0x1234);
    returned(call(fn_03_B84E_M1X1));
    want = at_call();
    range_search(want);
    ram_is(want, "no entry filled");
    EXPECT_EQ(g_cpu.Y & 0xFF, 0xFF);
    EXPECT_EQ(ram(0x0002), 0x70);
    EXPECT_EQ(ram(0x0001), 0x5A);
    EXPECT_EQ(ram(0x027D), 0x00);
    EXPECT_EQ(position(), 0x1234);
  });
}

TEST_F(Ranges, RangeSearchResumesAtItsReturn) {
  for (int y = 0; y < 6; y++) range(y, 0, 0);
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_B84E_M1X1, fn_03_B88F_M1X1, 0x03B88F), 0);
}

TEST_F(Ranges, SlotFiveCheck) {
  struct Case {
    const char* name;
    uint8_t dp21, dp0f, v23d, v237, v422, v10e;
    bool calls, step, table;
    uint8_t v422_after, v23d_after, v10e_after, v10d_after;
    uint8_t v202 = 0x02, v2fd = 0x60;  // bit 1 of $0202 picks $60 or $6E
  } cases[] = {
      {"kind not $30", 0x31, 4, 0xA9, 0xA1, 1, 0x10, false, false, false, 1, 0xA9, 0x10, 0x50},
      {"state not 4", 0x30, 3, 0xA9, 0xA1, 1, 0x10, true, false, false, 1, 0xA9, 0x10, 0x50},
      {"step, low byte 1", 0x30, 4, 0xA9, 0xA1, 1, 0x10, true, true, false, 0, 0xAB, 0x11, 0x4E},
      {"step, low byte 0, $010E = $FF", 0x30, 4, 0xA9, 0xA1, 0, 0xFF, true, true, false, 0xFF, 0xAA, 0x00, 0x4F},
      {"$023D at $AA: the table", 0x30, 4, 0xAA, 0xA1, 1, 0x10, true, false, true, 1, 0xAA, 0x10, 0x50},
      {"$0237 at $A2: the table", 0x30, 4, 0xA9, 0xA2, 1, 0x10, true, false, true, 1, 0xA9, 0x10, 0x50},
      {"the table, $0202 $FD: $6E", 0x30, 4, 0xAA, 0xA1, 1, 0x10, true, false, true, 1, 0xAA, 0x10, 0x50,
       0xFD, 0x6E},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0021) = c.dp21;
    ram(0x000F) = c.dp0f;
    ram(0x0028) = 3;
    ram(0x023D) = c.v23d;
    ram(0x0237) = c.v237;
    ram(0x0422) = c.v422;
    ram(0x010E) = c.v10e;
    ram(0x010D) = 0x50;
    ram(0x010F) = 1;
    ram(0x0202) = c.v202;
    position(0x1234);
    returned(call(fn_03_B8F5_M1X1), c.name);
    Ram want = at_call();
    if (slot_five(want)) closing_calls(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x009E), 5) << c.name;
    EXPECT_EQ(ram(kCntFDCB), c.calls ? 1 : 0) << c.name;
    EXPECT_EQ(ram(kCntFD39), c.calls ? 1 : 0) << c.name;
    const Ram& was = at_call();
    // The real $05:EAA0 draws the first of its sprites (attribute $2B).
    EXPECT_EQ(ram(0x08F3), c.calls ? 0x2B : was[0x08F3]) << c.name;
    EXPECT_EQ(ram(0x0422), c.v422_after) << c.name;
    EXPECT_EQ(ram(0x023D), c.v23d_after) << c.name;
    EXPECT_EQ(ram(0x010E), c.v10e_after) << c.name;
    EXPECT_EQ(ram(0x010D), c.v10d_after) << c.name;
    EXPECT_EQ(ram(0x000F), c.table ? 5 : c.dp0f) << c.name;
    EXPECT_EQ(ram(0x1602), c.table ? 0x0C : was[0x1602]) << c.name;
    EXPECT_EQ(ram(0x02FD), c.table ? c.v2fd : was[0x02FD]) << c.name;
    EXPECT_EQ(ram(0x03CC), c.table ? 0x34 : was[0x03CC]) << c.name;
    EXPECT_EQ(ram(0x03CD), c.table ? 0x12 : was[0x03CD]) << c.name;
    EXPECT_EQ(ram(0x03FA), c.table ? 0x20 : was[0x03FA]) << c.name;
    EXPECT_EQ(ram(0x03FB), c.table ? 0x20 : was[0x03FB]) << c.name;
    if (!c.calls) {
      EXPECT_EQ(g_cpu.X, 5) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.dp21) << c.name;
    }
  }
  // Bit 1 of $0202 clear: $6E.
  SetUp();
  ram(0x0021) = 0x30;
  ram(0x000F) = 4;
  ram(0x0028) = 3;
  ram(0x023D) = 0xAA;
  ram(0x0202) = 0x00;
  returned(call(fn_03_B8F5_M1X1));
  Ram want = at_call();
  if (slot_five(want)) closing_calls(want);
  ram_is(want, "bit 1 of $0202 clear");
  EXPECT_EQ(ram(0x02FD), 0x6E);
}

TEST_F(Ranges, SlotFiveResumesAtItsReturn) {
  ram(0x0021) = 0x30;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_B8F5_M1X1, fn_03_B98C_M1X1, 0x03B98C), 0);
}

TEST_F(Ranges, SetUpLoop) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, dp5c, taken, masked_src, sel, countdown, width;
    bool to_baff, set_up;
    uint8_t x_after, countdown_after;
  } cases[] = {
      {"dp $5C = 0", fn_03_BAA2_M1X1, 0x44, 0, 0, 1, 0, 0, 0x20, false, false, 0x44, 0},
      {"slot 2 taken", fn_03_BAA2_M1X1, 0x44, 1, 1, 1, 0, 0, 0x20, true, false, 2, 0},
      {"masked 6 or more", fn_03_BAA8_M1X1, 0, 1, 0, 0x0F, 1, 0, 0x20, true, false, 0, 0},
      {"countdown 1", fn_03_BAA8_M1X1, 0, 1, 0, 5, 0, 1, 0x20, true, false, 0, 0},
      {"entry 5 sets slot 0 up", fn_03_BAA8_M1X1, 0, 1, 0, 5, 0, 0, 0x20, false, true, 0xFF, 0x0E},
      {"narrow entry wraps", fn_03_BAA8_M1X1, 0, 1, 0, 5, 0, 0, 0x05, false, true, 0xFF, 0x0E},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      free_slots();
      ram(0x009E) = 0x77;
      ram(0x005C) = c.dp5c;
      ram(0x0010 + 2) = c.taken;
      ram(0x07B8 + c.x) = c.masked_src;
      ram(0x06CC) = c.sel;
      range(5, 0x1234, c.width, c.countdown);
      g_cpu.X = c.x;
      returned(call(c.fn), c.name);
      Ram want = at_call();
      set_up_loop(want, c.x, c.fn == fn_03_BAA2_M1X1);
      ram_is(want, c.name);
      EXPECT_EQ(ram(kCntBAFF), c.to_baff ? 1 : 0) << c.name;
      EXPECT_EQ(g_cpu.X & 0xFF, c.x_after) << c.name;
      EXPECT_EQ(ram(0x027D + 5), c.countdown_after) << c.name;
      if (c.dp5c) {
        EXPECT_EQ(ram(0x009E), c.fn == fn_03_BAA2_M1X1 ? 2 : c.x) << c.name;
      } else {
        EXPECT_EQ(ram(0x009E), 0x77) << c.name;
      }
      if (c.set_up) {
        EXPECT_EQ(ram(0x0079), 0x12) << c.name;
        EXPECT_EQ(ram(0x021A), 0x34) << c.name;
        EXPECT_EQ(ram(0x0238), (uint8_t)(c.width - 8)) << c.name;
        EXPECT_EQ(ram(0x00BC), 1) << c.name;
        EXPECT_EQ(ram(0x0010), 1) << c.name;
        EXPECT_EQ(ram(0x0029), 0) << c.name;
        EXPECT_EQ(ram(0x0490), 9) << c.name;
        EXPECT_EQ(ram(0x001C), 0x33) << c.name;
      }
    }
  });
}

TEST_F(Ranges, SetUpLoopOverThreeSlots) {
  both_carries_afresh([&] {
    free_slots();
    ram(0x005C) = 1;
    for (int s = 0; s < 3; s++) {
      ram(0x07B8 + s) = (uint8_t)s;
      range(s, (uint16_t)(0x1100 + 0x100 * s), 0x20);
    }
    frame(2);
    note_ram();
    EXPECT_GT(prog2_resume_check(fn_03_BAA2_M1X1, fn_03_BAA8_M1X1, 0x03BAA8), 0);
    // The check leaves the uninterrupted run's end: work RAM whole against
    // the model of the three set-ups.
    Ram want = at_call();
    set_up_loop(want, 2, true);
    ram_is(want, "three slots");
    EXPECT_EQ(g_cpu.X & 0xFF, 0xFF);
    EXPECT_EQ(ram(0x009E), 0);
    for (int s = 0; s < 3; s++) {
      EXPECT_EQ(ram(0x0079 + s), 0x11 + s) << s;
      EXPECT_EQ(ram(0x027D + s), 0x0E) << s;
    }
    EXPECT_EQ(ram(kCntBAFF), 0);
  });
}

// The loop step $BB12 entered by its own row, and the two lone returns:
// $B88F and $B98C change nothing at all; $BB12 takes X one down and, while
// it is not negative, runs the body for that slot (here through slots 1
// and 0, with the direct page at $0400), else returns. Work RAM whole
// against the model of the set-up.
TEST_F(Ranges, LoopStepAndTheLoneReturnsOnTheirOwn) {
  lone_return(fn_03_B88F_M1X1, "$B88F");
  SetUp();
  lone_return(fn_03_B98C_M1X1, "$B98C");
  struct Case {
    const char* name;
    uint8_t x, taken0;
    uint8_t x_after;
    bool to_baff;
  } cases[] = {
      {"slot 0 just handled", 0, 0, 0xFF, false},
      {"slots 1 and 0 set up", 2, 0, 0xFF, false},
      {"slot 0 taken", 1, 1, 0x00, true},
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.D = 0x0400;
    free_slots(0x0400);
    ram(0x0400 + 0x9E) = 0x77;
    ram(0x0400 + 0x10) = c.taken0;
    for (int e = 0; e < 3; e++) {
      ram(0x07B8 + e) = (uint8_t)(0x18 + e);  // masked by $07 (selector 0): entry e
      range(e, (uint16_t)(0x2130 + 0x0101 * e), (uint8_t)(0x20 + e));
    }
    std::vector<uint8_t> want = ram_now();
    for (int x = c.x - 1; x >= 0 && !c.to_baff; x--) {
      want[0x027D + x] = 0x0E;
      want[0x0400 + 0x79 + x] = want[0x026B + x];
      want[0x021A + x] = want[0x0271 + x];
      want[0x0238 + x] = (uint8_t)(want[0x0277 + x] - 8);
      want[0x0400 + 0xBC + x] = 1;
      want[0x0400 + 0x10 + x] = 1;
      want[0x0400 + 0x29 + x] = 0;
      want[0x0490 + x] = 9;
      want[0x0400 + 0x1C + x] = 0x33;
      want[0x0400 + 0x9E] = (uint8_t)x;
    }
    if (c.to_baff) {
      want[0x0400 + 0x9E] = 0;
      want[kCntBAFF] = 1;
    }
    g_cpu.X = c.x;
    returned(call(fn_03_BB12_M1X1), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ(g_cpu.X & 0xFF, c.x_after) << c.name;
  }
}

TEST_F(Ranges, SetUpLoopResumesInItsStep) {
  free_slots();
  ram(0x005C) = 1;
  for (int s = 0; s < 3; s++) {
    ram(0x07B8 + s) = (uint8_t)s;
    range(s, (uint16_t)(0x1100 + 0x100 * s), 0x20);
  }
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_BAA2_M1X1, fn_03_BB12_M1X1, 0x03BB12), 0);
}

}  // namespace
