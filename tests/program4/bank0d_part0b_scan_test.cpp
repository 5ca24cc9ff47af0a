// Program 4's slot window check and slot-against-slot scan, $0D:DAFC-
// $0D:DBEC, on the machine, with the real slot reset $0D:CCEA, box test
// $0D:EA35, slot speed clear $0D:C5E1 and side record $0D:DFC3; $0D:FD4F
// and $0D:E6E7 are logging stand-ins. The new types at $DBDF hold the
// listing's stand-in bytes: $2D for $075F = 1 and 4, $0B for 5. Each run
// is compared, work RAM whole, with a model of the routine's steps, its
// callees of other routines entered directly.
#include <random>

#include "bank0d_slots_fixture.h"

uint32_t fn_0D_DAFC_M1X1(CpuState* cpu);
uint32_t fn_0D_DB62_M1X1(CpuState* cpu);
uint32_t bank_0D_DB63_M1X1(CpuState* cpu);
uint32_t bank_0D_DB80_M1X1(CpuState* cpu);
uint32_t bank_0D_DBEC_M1X1(CpuState* cpu);
uint32_t bank_0D_CCEA_M1X1(CpuState* cpu);
uint32_t fn_0D_EA35_M1X1(CpuState* cpu);
uint32_t fn_0D_C5E1_M1X1(CpuState* cpu);
uint32_t fn_0D_FD4F_M1X1(CpuState* cpu);

namespace {

using Calls = std::vector<std::pair<uint8_t, uint8_t>>;

// The window check as its steps read (decimal flag clear): the bounds it
// leaves in dp $00-$03 and whether slot x is reset.
struct Window {
  uint8_t b0, b1, b2, b3;
  bool reset;
};
Window window_model(uint8_t type, uint8_t flags, uint16_t pos, uint8_t lo_hi, uint8_t hi_hi, uint8_t lo_lo,
                    uint8_t hi_lo) {
  Window w{};
  uint32_t a = lo_lo;
  int carry;
  if (type == 0x05 || type == 0x04 || type == 0x0D) {
    a = a + 0x38 + 1;  // the equal compare left the carry set
    carry = a > 0xFF;
    a &= 0xFF;
  } else {
    carry = type >= 0x0D;
  }
  const int lo = (int)a - 0x48 - (1 - carry);
  w.b1 = (uint8_t)lo;
  w.b0 = (uint8_t)(lo_hi - (lo < 0 ? 1 : 0));
  const uint32_t up = hi_lo + 0x48u;
  w.b3 = (uint8_t)up;
  w.b2 = (uint8_t)(hi_hi + (up > 0xFF));
  // Each test: the high-byte difference (with the low bytes' borrow) read
  // by its sign bit.
  auto negative = [&](uint8_t bhi, uint8_t blo) {
    const int borrow = (pos & 0xFF) < blo ? 1 : 0;
    return (((pos >> 8) - bhi - borrow) & 0x80) != 0;
  };
  if (negative(w.b0, w.b1)) {
    w.reset = true;
  } else if (negative(w.b2, w.b3)) {
    w.reset = false;
  } else {
    w.reset = !(flags == 5 || type == 0x0D || type == 0x04 || type == 0x30 || type == 0x31 || type == 0x32);
  }
  return w;
}

class Prog4Scan : public Prog4Slots {
 protected:
  // $0D:DAFC for slot X.
  static void window() {
    const uint8_t t = dp(0x1C + x());
    if (t == 0x14) return;
    const uint16_t pos = (uint16_t)(dp(0x79 + x()) << 8 | ram(0x021A + x()));
    const Window w = window_model(t, dp(0x29 + x()), pos, ram(0x071A), ram(0x071B), ram(0x071C), ram(0x071D));
    dp(0x00) = w.b0;
    dp(0x01) = w.b1;
    dp(0x02) = w.b2;
    dp(0x03) = w.b3;
    if (w.reset) enter(bank_0D_CCEA_M1X1);
  }
  // $0D:DB80 for slot X.
  static void scan() {
    const uint8_t m = dp(0x33 + x());
    if (m && !(m & 0x80) && !(dp(0x09) & 1)) {
      const uint8_t y = (uint8_t)(4 * x() + 0x2C);
      for (int k = 8; k >= 0; k--) {
        dp(0x01) = (uint8_t)k;
        const uint8_t f = dp(0x29 + k), t = dp(0x1C + k);
        if ((f & 0x20) || !dp(0x10 + k) || (t >= 0x24 && t < 0x2B) || (t == 0x06 && f >= 0x02) || ram(0x03D9 + k))
          continue;
        dp(0xE4) = (uint8_t)k;
        g_cpu.X = (uint8_t)(4 * k + 4);
        g_cpu.Y = y;
        enter(fn_0D_EA35_M1X1);
        const bool met = g_cpu.flag_c;
        g_cpu.X = dp(0x9E);
        if (!met) continue;
        dp(0x33 + x()) = 0x80;
        g_cpu.X = dp(0x01);
        hit();
      }
    }
    g_cpu.X = dp(0x9E);
  }
  // $0D:DBEC for the slot in dp $01.
  static void hit() {
    watched(kTagFD4F, fn_0D_FD4F_M1X1);
    ram(0x1600) = 3;
    g_cpu.X = dp(0x01);
    const uint8_t used = dp(0x10 + x());
    bool counted = false;
    if (used & 0x80) {
      g_cpu.X = used & 0x0F;
      counted = dp(0x1C + x()) == 0x2D;
      if (!counted) g_cpu.X = dp(0x01);
    }
    if (!counted) {
      const uint8_t t = dp(0x1C + x());
      if (t == 0x02) return;
      if (t != 0x2D) {
        if (t == 0x08 || t == 0x0C || t >= 0x15) return;
        return mark();
      }
    }
    ram(0x014B) = 8;
    ram(0x0F4C) = 0x18;
    if (--ram(0x0283)) {
      if (ram(0x0283) == 1) {
        ram(0x03CA) = 0;
        ram(0x03CB) = 1;
      }
      return;
    }
    ram(0x0F4C) = 0xFF;
    g_cpu.A = 0xFF;
    enter(fn_0D_C5E1_M1X1);
    const uint8_t s = x();
    dp(0x5E + s) = 0xFF;
    ram(0x06CB) = 0;
    dp(0xA1 + s) = 0xFE;
    const uint8_t sel = ram(0x075F), t = rom_byte(0x0DDBDF + sel);
    dp(0x1C + s) = t;
    ram(0x02FC) = (uint8_t)(s + 1);
    if (t != 0x2D && dp(0xDB) != 0x21) {
      ram(0x0077) = (uint8_t)(s + 1);
      for (int k = 8; k >= 1; k--)
        if (dp(0x1C + k) == 0x2D) {
          dp(0x10 + k) = dp(0x1C + k) = 0;
          break;
        }
    }
    dp(0x29 + s) = sel < 3 ? 0x23 : 0x20;
    g_cpu.X = dp(0x01);
    side_record(0x09);
    if ((g_cpu.A & 0xFF) != 3) ram(0x1600) = 3;
  }
};

TEST_F(Prog4Scan, WindowCheckModel) {
  std::mt19937 rng(0xDAFC);
  const uint8_t types[] = {0x14, 0x05, 0x04, 0x0D, 0x0C, 0x0E, 0x02, 0x30, 0x31, 0x32, 0x33};
  int resets = 0, kept = 0;
  for (int n = 0; n < 3000; n++) {
    reset();
    slot(6);
    const uint8_t type = types[rng() % sizeof types];
    const uint8_t flags = (rng() & 1) ? 5 : (uint8_t)rng();
    // Positions near the window as often as far from it.
    const uint16_t ref = (uint16_t)rng();
    const uint16_t pos = (rng() & 1) ? (uint16_t)rng() : (uint16_t)(ref + (int)(rng() % 0x140) - 0x80);
    dp(0x1C + 6) = type;
    dp(0x29 + 6) = flags;
    dp(0x79 + 6) = (uint8_t)(pos >> 8);
    ram(0x021A + 6) = (uint8_t)pos;
    ram(0x071A) = (uint8_t)(ref >> 8);
    ram(0x071C) = (uint8_t)ref;
    ram(0x071B) = (uint8_t)((ref + 0xFF) >> 8);
    ram(0x071D) = (uint8_t)(ref + 0xFF);
    for (uint8_t k = 0; k < 4; k++) dp(k) = 0x99;
    ram(0x0257 + 6) = 0x77;
    const Ram want = built(window);
    returned(call(fn_0D_DAFC_M1X1), "window");
    ram_is(want, "window " + std::to_string(n));
    EXPECT_EQ(g_cpu.X, 6);
    if (type == 0x14) {
      EXPECT_EQ(dp(0x1C + 6), 0x14);
      for (uint8_t k = 0; k < 4; k++) EXPECT_EQ(dp(k), 0x99) << "type $14 writes nothing";
      continue;
    }
    const Window w = window_model(type, flags, pos, ram(0x071A), ram(0x071B), ram(0x071C), ram(0x071D));
    const std::string what = "type " + std::to_string(type) + " pos " + std::to_string(pos) + " ref " + std::to_string(ref);
    EXPECT_EQ(dp(0x00), w.b0) << what;
    EXPECT_EQ(dp(0x01), w.b1) << what;
    EXPECT_EQ(dp(0x02), w.b2) << what;
    EXPECT_EQ(dp(0x03), w.b3) << what;
    EXPECT_EQ(ram(0x0257 + 6), w.reset ? 0x20 : 0x77) << what;
    EXPECT_EQ(dp(0x1C + 6), w.reset ? 0 : type) << what;
    if (!w.reset) {
      EXPECT_EQ(g_cpu.Y, type) << what;
    }
    (w.reset ? resets : kept)++;
  }
  EXPECT_GT(resets, 500);
  EXPECT_GT(kept, 500);
}

TEST_F(Prog4Scan, WindowCheckEdges) {
  struct Case {
    const char* name;
    uint8_t type, flags;
    uint16_t pos;
    bool reset;
  } cases[] = {
      // Window of $1000 (lower $1000 - $48 - 1 for type 2, upper $1100 + $48).
      {"at the lower bound", 0x02, 0, 0x1000 - 0x49, false},
      {"one below", 0x02, 0, 0x1000 - 0x4A, true},
      {"type $0D: one below $071C + $39 - $49", 0x0D, 0, 0x0FEF, true},
      {"type 4: at $071C + $39 - $49", 0x04, 0, 0x0FF0, false},
      {"type $0C: one more taken", 0x0C, 0, 0x1000 - 0x49, false},
      {"type $0E: no borrow", 0x0E, 0, 0x1000 - 0x49, true},
      {"one below the upper bound", 0x02, 0, 0x1148 - 1, false},
      {"at the upper bound", 0x02, 0, 0x1148, true},
      {"at the upper bound, flag 5", 0x02, 5, 0x1148, false},
      {"at the upper bound, type $32", 0x32, 0, 0x1148, false},
      {"below the lower bound, flag 5", 0x02, 5, 0x0F00, true},
      {"below the lower bound, type $31", 0x31, 0, 0x0F00, true},
      {"$8000 past the lower bound", 0x02, 0, 0x1000 - 0x49 + 0x8000, true},
  };
  for (const Case& c : cases) {
    reset();
    slot(2);
    dp(0x1C + 2) = c.type;
    dp(0x29 + 2) = c.flags;
    dp(0x79 + 2) = (uint8_t)(c.pos >> 8);
    ram(0x021A + 2) = (uint8_t)c.pos;
    ram(0x071A) = 0x10;
    ram(0x071C) = 0x00;
    ram(0x071B) = 0x11;
    ram(0x071D) = 0x00;
    ram(0x0257 + 2) = 0x77;
    const Ram want = built(window);
    returned(call(fn_0D_DAFC_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0257 + 2), c.reset ? 0x20 : 0x77) << c.name;
  }
}

TEST_F(Prog4Scan, LoneReturnAndCounterStep) {
  g_cpu.A = 0x1234;
  g_cpu.X = 0x56;
  g_cpu.Y = 0x78;
  g_cpu.flag_c = 1;
  const Ram unchanged = ram_now();
  returned(call(fn_0D_DB62_M1X1), "lone RTS");
  ram_is(unchanged, "lone RTS");
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.X, 0x56);
  EXPECT_EQ(g_cpu.Y, 0x78);
  EXPECT_EQ(g_cpu.flag_c, 1);

  struct Case {
    uint8_t gate, count;
    uint8_t count_after, clear_after;
  } cases[] = {{0, 0x10, 0x10, 0x77}, {1, 0x10, 0x11, 0}, {0x80, 0xFF, 0x00, 0}};
  for (const Case& c : cases) {
    reset();
    ram(0x0EC4) = c.gate;
    ram(0x0201) = c.count;
    ram(0x0F4C) = 0x77;
    g_cpu.X = 3;
    g_cpu.Y = 4;
    Ram want = ram_now();
    if (c.gate) {
      want[0x0201]++;
      want[0x0F4C] = 0;
    }
    returned(call(bank_0D_DB63_M1X1), "counter");
    ram_is(want, "counter " + std::to_string(c.gate));
    EXPECT_EQ(ram(0x0201), c.count_after) << (int)c.gate;
    EXPECT_EQ(ram(0x0F4C), c.clear_after) << (int)c.gate;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x2D);
    EXPECT_FALSE(g_cpu.flag_n || g_cpu.flag_z);
    EXPECT_EQ(g_cpu.X, 3);
    EXPECT_EQ(g_cpu.Y, 4);
  }
}

// The current slot 2's box record ($0F9C + 4 * 2 + $2C), and slot k's
// ($0F9C + 4 k + 4) equal to it (a hit) or not.
void boxes(uint8_t k, bool hit) {
  g_ram[0x0FD0] = 0x30;
  g_ram[0x0FD2] = 0x40;
  g_ram[0x0F9C + 4 * k + 4] = hit ? 0x30 : 0x00;
  g_ram[0x0F9E + 4 * k + 4] = hit ? 0x40 : 0x00;
  // The other axis alike in both.
  g_ram[0x0FD1] = g_ram[0x0FD3] = g_ram[0x0F9D + 4 * k + 4] = g_ram[0x0F9F + 4 * k + 4] = 0x00;
}

TEST_F(Prog4Scan, ScanFilters) {
  struct Case {
    const char* name;
    uint8_t flags, used, type, busy;
    bool hit;
    Calls calls;
  } cases[] = {
      {"passes, hit", 0x00, 1, 0x02, 0, true, {{kTagFD4F, 5}}},
      {"passes, no hit", 0x00, 1, 0x02, 0, false, {}},
      {"flag bit 5", 0x20, 1, 0x02, 0, true, {}},
      {"not in use", 0x00, 0, 0x02, 0, true, {}},
      {"type $23", 0x00, 1, 0x23, 0, true, {{kTagFD4F, 5}}},
      {"type $24", 0x00, 1, 0x24, 0, true, {}},
      {"type $2A", 0x00, 1, 0x2A, 0, true, {}},
      {"type $2B", 0x00, 1, 0x2B, 0, true, {{kTagFD4F, 5}}},
      {"type 6, flags 1", 0x01, 1, 0x06, 0, true, {{kTagFD4F, 5}, {kTagE6E7, 5}}},
      {"type 6, flags 2", 0x02, 1, 0x06, 0, true, {}},
      {"$03D9 set", 0x00, 1, 0x02, 1, true, {}},
      {"every flag bit but 5", 0xDF, 1, 0x02, 0, true, {{kTagFD4F, 5}}},
  };
  for (const Case& c : cases) {
    reset();
    slot(2);
    dp(0x33 + 2) = 0x40;
    dp(0x29 + 5) = c.flags;
    dp(0x10 + 5) = c.used;
    dp(0x1C + 5) = c.type;
    ram(0x03D9 + 5) = c.busy;
    boxes(5, c.hit);
    g_cpu.Y = 0x99;
    const Ram want = built(scan);
    returned(call(bank_0D_DB80_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(calls(), c.calls) << c.name;
    EXPECT_EQ(dp(0x33 + 2), c.calls.empty() ? 0x40 : 0x80) << c.name;
    EXPECT_EQ(g_cpu.X, 2) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
  }
}

TEST_F(Prog4Scan, ScanVisitsEverySlotAndGoesOnAfterHits) {
  slot(2);
  dp(0x33 + 2) = 0x40;
  dp(0x09) = 0;
  for (uint8_t k = 0; k < 9; k++) {
    dp(0x10 + k) = 1;
    dp(0x1C + k) = 0x02;
    dp(0x29 + k) = 0;
    ram(0x03D9 + k) = 0;
    boxes(k, k == 8 || k == 2 || k == 0);
  }
  dp(0x1C + 2) = 0x15;  // the current slot's own hit returns at once in $DBEC
  ram(0x021A + 0) = 0x00;  // slot 0's side record leaves its position's low byte in dp $E4
  const Ram want = built(scan);
  returned(call(bank_0D_DB80_M1X1));
  ram_is(want, "every slot");
  EXPECT_EQ(calls(), (Calls{{kTagFD4F, 8}, {kTagFD4F, 2}, {kTagFD4F, 0}}));
  EXPECT_EQ(dp(0x33 + 2), 0x80);
  EXPECT_EQ(dp(0x01), 0) << "the last slot scanned";
  EXPECT_EQ(dp(0xE4), 0);
  EXPECT_EQ(g_cpu.X, 2);
}

TEST_F(Prog4Scan, ScanDoesNothing) {
  struct Case {
    const char* name;
    uint8_t mark, d09;
  } cases[] = {{"$33 = 0", 0x00, 0}, {"$33 bit 7", 0x81, 0}, {"dp $09 bit 0", 0x40, 1}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 4;
    dp(0x9E) = 2;
    dp(0x33 + 4) = c.mark;
    dp(0x09) = c.d09;
    for (uint8_t k = 0; k < 9; k++) {
      dp(0x10 + k) = 1;
      dp(0x1C + k) = 0x02;
    }
    g_cpu.Y = 0x99;
    const auto before = snapshot();
    const Ram want = ram_now();
    returned(call(bank_0D_DB80_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_TRUE(changed(before).empty()) << c.name;
    EXPECT_TRUE(calls().empty()) << c.name;
    EXPECT_EQ(g_cpu.X, 2) << c.name << ": X from dp $9E";
    EXPECT_EQ(g_cpu.Y, 0x99) << c.name;
  }
}

TEST_F(Prog4Scan, HitHandling) {
  struct Case {
    const char* name;
    uint8_t used, type, linked_type, count, sel, dbyte;
    // expected
    uint8_t count_after, cd_after, type_after, flags_after, kind_after, target_after;
    bool searched_slot6;  // slot 6 (type $2D) cleared by the search
    Calls calls;
  } cases[] = {
      {"type 2", 0x01, 0x02, 0x07, 5, 0, 0, 5, 0x77, 0x02, 0x07, 0x00, 0x77, false, {{kTagFD4F, 3}}},
      {"type 2, linked slot 5 of type $2D", 0x85, 0x02, 0x2D, 5, 0, 0, 4, 0x77, 0x02, 0x07, 0x00, 0x77, false,
       {{kTagFD4F, 3}}},
      {"type 2, linked slot of another type", 0x85, 0x02, 0x07, 5, 0, 0, 5, 0x77, 0x02, 0x07, 0x00, 0x77, false,
       {{kTagFD4F, 3}}},
      {"type 2, linked slot 5 of type $2D by the low nibble of $F5", 0xF5, 0x02, 0x2D, 5, 0, 0, 4, 0x77, 0x02, 0x07, 0x00,
       0x77, false, {{kTagFD4F, 3}}},
      {"type $2D, count 2 to 1", 0x01, 0x2D, 0x07, 2, 0, 0, 1, 0x01, 0x2D, 0x07, 0x00, 0x77, false, {{kTagFD4F, 3}}},
      {"type $2D, count 0 wraps", 0x01, 0x2D, 0x07, 0, 0, 0, 0xFF, 0x77, 0x2D, 0x07, 0x00, 0x77, false,
       {{kTagFD4F, 3}}},
      {"count 1: new type $2D, no search", 0x01, 0x2D, 0x07, 1, 1, 0, 0, 0x77, 0x2D, 0x23, 0x09, 0x77, false,
       {{kTagFD4F, 3}}},
      {"count 1: new type $0B, search", 0x01, 0x2D, 0x07, 1, 5, 0, 0, 0x77, 0x0B, 0x20, 0x09, 4, true, {{kTagFD4F, 3}}},
      {"count 1: dp $DB = $21, no search", 0x01, 0x2D, 0x07, 1, 5, 0x21, 0, 0x77, 0x0B, 0x20, 0x09, 0x77, false,
       {{kTagFD4F, 3}}},
      {"type 8", 0x01, 0x08, 0x07, 5, 0, 0, 5, 0x77, 0x08, 0x07, 0x00, 0x77, false, {{kTagFD4F, 3}}},
      {"type $0C", 0x01, 0x0C, 0x07, 5, 0, 0, 5, 0x77, 0x0C, 0x07, 0x00, 0x77, false, {{kTagFD4F, 3}}},
      {"type $15", 0x01, 0x15, 0x07, 5, 0, 0, 5, 0x77, 0x15, 0x07, 0x00, 0x77, false, {{kTagFD4F, 3}}},
      {"type 5: the mark", 0x01, 0x05, 0x07, 5, 0, 0, 5, 0x77, 0x05, 0x27, 0x06, 0x77, false,
       {{kTagFD4F, 3}, {kTagE6E7, 3}}},
  };
  for (const Case& c : cases) {
    reset();
    slot(3);
    dp(0x01) = 3;
    dp(0x10 + 3) = c.used;
    dp(0x1C + 3) = c.type;
    dp(0x1C + 5) = c.linked_type;
    dp(0x29 + 3) = 0x07;
    ram(0x0283) = c.count;
    ram(0x075F) = c.sel;
    dp(0xDB) = c.dbyte;
    ram(0x03CA) = ram(0x03CB) = 0x77;
    ram(0x0077) = 0x77;
    ram(0x02FC) = 0x77;
    ram(0x0110 + 3) = 0x00;
    // The search finds slot 6 (slot 1 of the same type is lower).
    dp(0x10 + 6) = dp(0x10 + 1) = 0x01;
    dp(0x1C + 6) = dp(0x1C + 1) = 0x2D;
    const Ram want = built(hit);
    returned(call(bank_0D_DBEC_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(calls(), c.calls) << c.name;
    EXPECT_EQ(ram(0x1600), 3) << c.name;
    EXPECT_EQ(ram(0x0283), c.count_after) << c.name;
    EXPECT_EQ(ram(0x03CA), c.cd_after == 0x01 ? 0 : 0x77) << c.name;
    EXPECT_EQ(ram(0x03CB), c.cd_after) << c.name;
    EXPECT_EQ(dp(0x1C + 3), c.type_after) << c.name;
    EXPECT_EQ(dp(0x29 + 3), c.flags_after) << c.name;
    EXPECT_EQ(ram(0x0110 + 3), c.kind_after) << c.name << ": the side record's kind";
    EXPECT_EQ(ram(0x0077), c.target_after) << c.name;
    EXPECT_EQ(dp(0x1C + 6), c.searched_slot6 ? 0 : 0x2D) << c.name;
    EXPECT_EQ(dp(0x10 + 6), c.searched_slot6 ? 0 : 1) << c.name;
    EXPECT_EQ(dp(0x1C + 1), 0x2D) << c.name << ": only the highest found";
    const bool retyped = c.count == 1;
    EXPECT_EQ(ram(0x02FC), retyped ? 4 : 0x77) << c.name;
    if (retyped) {
      EXPECT_EQ(dp(0x5E + 3), 0xFF) << c.name;
      EXPECT_EQ(dp(0xA1 + 3), 0xFE) << c.name;
      EXPECT_EQ(ram(0x0F4C), 0xFF) << c.name;
      EXPECT_EQ(ram(0x014B), 8) << c.name;
    }
  }
  // Linked slots 2 and 8 (bits 1 and 3 of the low nibble) of type $2D,
  // slot 0 of another type: the count steps only through the named slot.
  for (const uint8_t linked : {2, 8}) {
    reset();
    slot(3);
    dp(0x01) = 3;
    dp(0x10 + 3) = (uint8_t)(0x80 | linked);
    dp(0x1C + 3) = 0x02;
    dp(0x29 + 3) = 0x07;
    dp(0x1C + 0) = 0x07;
    dp(0x1C + linked) = 0x2D;
    ram(0x0283) = 5;
    const std::string what = "linked slot " + std::to_string(linked);
    const Ram want = built(hit);
    returned(call(bank_0D_DBEC_M1X1), what);
    ram_is(want, what);
    EXPECT_EQ(ram(0x0283), 4) << what;
    EXPECT_EQ(ram(0x0F4C), 0x18) << what;
    EXPECT_EQ(dp(0x1C + 3), 0x02) << what;
  }
}

TEST_F(Prog4Scan, SearchNeverClearsSlotZero) {
  slot(3);
  dp(0x01) = 3;
  for (uint8_t k = 1; k < 9; k++) dp(0x1C + k) = 0;  // no other slot of type $2D
  dp(0x10 + 3) = 1;  // in use, no linked slot
  dp(0xDB) = 0;
  dp(0x1C + 3) = 0x2D;
  dp(0x1C + 0) = 0x2D;
  dp(0x10 + 0) = 1;
  ram(0x0283) = 1;
  ram(0x075F) = 5;
  const Ram want = built(hit);
  returned(call(bank_0D_DBEC_M1X1));
  ram_is(want, "slot 0 of type $2D");
  EXPECT_EQ(dp(0x1C + 0), 0x2D);
  EXPECT_EQ(dp(0x10 + 0), 1);
  EXPECT_EQ(ram(0x0077), 4);
}

}  // namespace
