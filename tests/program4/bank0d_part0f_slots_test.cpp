// Program 4's two-axis zone look-up ($0D:FE15-$FEAD), its zone-code slot
// entries ($0D:FDB2-$FDE7) and the slot fill entries ($0D:FD29-$FD84),
// each entry called, against models and edge cases written from their
// descriptions: work RAM compared whole, the registers and flags they
// leave.
#include <random>

#include "bank0f800_fixture.h"
#include "callee_models.h"

uint32_t fn_0D_FE15_M1X1(CpuState* cpu);
uint32_t fn_0D_FE34_M1X1(CpuState* cpu);
uint32_t fn_0D_FE78_M1X1(CpuState* cpu);
uint32_t fn_0D_FEAD_M1X1(CpuState* cpu);
uint32_t fn_0D_FDB2_M1X1(CpuState* cpu);
uint32_t bank_0D_FDB9_M1X1(CpuState* cpu);
uint32_t bank_0D_FDC3_M1X1(CpuState* cpu);
uint32_t bank_0D_FDCD_M1X1(CpuState* cpu);
uint32_t bank_0D_FDDA_M1X1(CpuState* cpu);
uint32_t fn_0D_FDE1_M1X1(CpuState* cpu);
uint32_t bank_0D_FDE7_M1X1(CpuState* cpu);
uint32_t fn_0D_FD29_M1X1(CpuState* cpu);
uint32_t bank_0D_FD30_M1X1(CpuState* cpu);
uint32_t bank_0D_FD39_M1X1(CpuState* cpu);
uint32_t fn_0D_FD40_M1X1(CpuState* cpu);
uint32_t bank_0D_FD46_M1X1(CpuState* cpu);
uint32_t fn_0D_FD4F_M1X1(CpuState* cpu);
uint32_t bank_0D_FD56_M1X1(CpuState* cpu);
uint32_t fn_0D_FD62_M1X1(CpuState* cpu);
uint32_t fn_0D_FD6E_M1X1(CpuState* cpu);
uint32_t fn_0D_FD84_M1X1(CpuState* cpu);

namespace {

// ---- the zone look-up -----------------------------------------------------------

class ZoneLookUp : public Window0f800 {
 protected:
  using Axis = prog4_model::ZoneAxis;
  Axis axis(Ram& m, uint8_t x, bool first) const { return prog4_model::zone_axis(m, image_, x, first); }
  Axis both(Ram& m, uint8_t x) const { return prog4_model::zone_both(m, image_, x); }
  // Object x's two coordinates and the first axis's two references.
  static void place(uint8_t x, uint16_t first, uint16_t second, uint16_t ref1, uint16_t ref0) {
    ram(0x0219 + x) = (uint8_t)first;
    dp(0x78 + x) = (uint8_t)(first >> 8);
    ram(0x0237 + x) = (uint8_t)second;
    dp(0xBB + x) = (uint8_t)(second >> 8);
    ram(0x071D) = (uint8_t)ref1;
    ram(0x071B) = (uint8_t)(ref1 >> 8);
    ram(0x071C) = (uint8_t)ref0;
    ram(0x071A) = (uint8_t)(ref0 >> 8);
  }
};

// The edge cases of the first axis ($FE34) and the second ($FE78), the
// expected index into each result table written from the description.
TEST_F(ZoneLookUp, EdgeCasesOfBothAxes) {
  const uint16_t r1 = (uint16_t)(0x0100 | rom(0x0DFE77)), r0 = (uint16_t)(0x0100 | rom(0x0DFE76));
  struct Case {
    const char* what;
    bool first;
    uint16_t obj, ref1, ref0;  // the object's coordinate on the axis; the first axis's references
    int index;                 // into $FE21 / $FE6A; -1: both passes found 0; -2: [$FE31 + 1]
    uint8_t y;
    bool near;                 // $FEAD ran: dp $05 and $06 hold the base and the limit
  } cases[] = {
      {"first: equal, fine zone 0 on pass 1", true, 0x0100, 0x0100, 0x0000, 0, 1, true},
      {"first: one below, fall-back $FE31 + 1", true, 0x0101, 0x0100, 0x0000, -2, 1, false},
      {"first: limit $38 is not near", true, 0x0100, 0x0138, 0x0000, -1, 0xFF, true},
      {"first: $37 near, zone 6", true, 0x0100, 0x0137, 0x0000, 6, 1, true},
      {"first: pass 0 equal, base 8", true, 0x0200, 0x0500, 0x0200, 8, 0, true},
      {"first: pass 0 $30 above, zone 8 + 6", true, 0x0200, 0x0500, 0x0230, 14, 0, true},
      {"second: equal, fine zone 0", false, r1, 0, 0, 0, 1, true},
      {"second: limit $20 is not near", false, (uint16_t)(r1 - 0x20), 0, 0, -1, 0xFF, true},
      {"second: $17 near, zone 2", false, (uint16_t)(r1 - 0x17), 0, 0, 2, 1, true},
      {"second: one below pass 1, pass 0 below too", false, (uint16_t)(r1 + 1), 0, 0, -1, 0xFF, false},
      {"second: pass 0 equal, base 4", false, r0, 0, 0, 4, 0, true},
      {"second: pass 0 $18 above, zone 4 + 3", false, (uint16_t)(r0 - 0x18), 0, 0, 7, 0, true},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 0x03;
    dp(0x9E) = 0x44;
    if (c.first) place(x, c.obj, 0x0000, c.ref1, c.ref0);
    else place(x, 0x0000, c.obj, 0x0000, 0x0000);
    dp(0x05) = dp(0x06) = 0xEE;
    Ram want = ram_now();
    const Axis m = axis(want, x, c.first);
    g_cpu.X = x;
    g_cpu.Y = 0x5A;
    returned(call(c.first ? fn_0D_FE34_M1X1 : fn_0D_FE78_M1X1), c.what);
    ram_is(want, c.what);
    // The description's index, then the model's agreement with it.
    const uint32_t table = c.first ? 0x0DFE21 : 0x0DFE6A;
    const uint8_t want_a = c.index >= 0 ? rom(table + c.index) : c.index == -2 ? rom(table + rom(0x0DFE31 + 1)) : 0;
    EXPECT_EQ(g_cpu.A & 0xFF, want_a) << c.what;
    EXPECT_EQ(m.a, want_a) << c.what;
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    EXPECT_EQ(g_cpu.X, x) << c.what << ": X as on entry";
    EXPECT_EQ(dp(0x04), x) << c.what;
    EXPECT_EQ(dp(0x06), c.near ? (c.first ? 0x38 : 0x20) : 0xEE) << c.what;
    EXPECT_EQ(dp(0x05), c.near ? (c.first ? 0x08 : 0x04) : 0xEE) << c.what;
  }
}

// One below the reference takes the fall-back $FE31 + Y (or $FE73 + Y)
// without $FEAD; a table byte patched there shows the index read.
TEST_F(ZoneLookUp, ReferenceBelowTakesTheFirstFallBack) {
  boot_own([](Bank0dImage& img) {
    img.put(0x0DFE31, {0x09, 0x0A, 0x0B});  // pass 1 reads $FE32 = $0A below, $FE33 = $0B above
    img.put(0x0DFE21 + 0x0A, {0x5A});
    img.put(0x0DFE73, {0x05, 0x06, 0x07});  // pass 1 reads $FE74 = $06
    img.put(0x0DFE6A + 0x06, {0x6C});
  });
  place(2, 0x0101, (uint16_t)(0x0101 + rom(0x0DFE77)), 0x0100, 0x0000);
  dp(0x06) = 0xEE;
  g_cpu.X = 2;
  Ram want = ram_now();
  axis(want, 2, true);
  returned(call(fn_0D_FE34_M1X1), "$FE34");
  ram_is(want, "$FE34");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x5A);
  EXPECT_EQ(g_cpu.Y, 1);
  EXPECT_EQ(dp(0x06), 0xEE) << "no $FEAD";
  EXPECT_EQ(dp(0x07), 0xFF);
  g_cpu.X = 2;
  want = ram_now();
  axis(want, 2, false);
  returned(call(fn_0D_FE78_M1X1), "$FE78");
  ram_is(want, "$FE78");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x6C);
  EXPECT_EQ(g_cpu.Y, 1);
  EXPECT_EQ(dp(0x06), 0xEE) << "no $FEAD";
}

// $FE15 against the model over seeded positions near and far from the
// references: A, dp $00 (the first axis's byte >> 4), X as on entry, Y
// and work RAM; and both passes of the first axis finding 0 store 0 to
// dp $00.
TEST_F(ZoneLookUp, BothAxesSeeded) {
  std::mt19937 rng(0xFE15);
  for (int k = 0; k < 300; k++) {
    reset();
    if (k % 3 == 1) g_cpu.D = 0x0400;
    const uint8_t x = (uint8_t)(k % 5 == 0 ? rng() : rng() % 0x20);
    auto near = [&](uint16_t ref) { return (uint16_t)(ref + (int)(rng() % 0x90) - 0x48); };
    const uint16_t ref1 = (uint16_t)rng(), ref0 = (uint16_t)rng();
    const uint16_t r1 = (uint16_t)(0x0100 | rom(0x0DFE77)), r0 = (uint16_t)(0x0100 | rom(0x0DFE76));
    const uint16_t first = rng() % 4 == 0 ? (uint16_t)rng() : near(rng() & 1 ? ref1 : ref0);
    const uint16_t second = rng() % 4 == 0 ? (uint16_t)rng() : near(rng() & 1 ? r1 : r0);
    place(x, first, second, ref1, ref0);
    for (int o = 0; o < 8; o++) dp(o) = (uint8_t)rng();
    Ram want = ram_now();
    const Axis m = both(want, x);
    g_cpu.X = x;
    returned(call(fn_0D_FE15_M1X1), "seed " + std::to_string(k));
    ram_is(want, "seed " + std::to_string(k));
    EXPECT_EQ(g_cpu.A & 0xFF, m.a) << k;
    EXPECT_EQ(g_cpu.Y, m.y) << k;
    EXPECT_EQ(g_cpu.X, x) << k;
  }
  reset();
  // Pass 1's reference far above the object, pass 0's below: the
  // fall-backs $FE33 and $FE31, both $00.
  ASSERT_EQ(rom(0x0DFE21 + rom(0x0DFE33)), 0);
  ASSERT_EQ(rom(0x0DFE21 + rom(0x0DFE31)), 0);
  place(1, 0x0200, 0x0000, 0x0400, 0x0000);
  dp(0x00) = 0xEE;
  g_cpu.X = 1;
  returned(call(fn_0D_FE15_M1X1), "nothing on the first axis");
  EXPECT_EQ(dp(0x00), 0x00);
}

// ---- the zone-code slot entries ---------------------------------------------------

// Each entry's object and slot from its description, the zone code of
// $FE15's two bytes into the slot's three cells, A, X from dp $9E and Y
// the slot, work RAM otherwise as $FE15 leaves it.
TEST_F(ZoneLookUp, ZoneCodeEntries) {
  struct Entry {
    const char* what;
    TrovikEntryFn fn;
    int offset;  // -1..-3: the byte at $FDD7, $FDD8, $FDD9; else added to X
    bool from_object_0;
    uint8_t slot;
  } entries[] = {
      {"$FDB2", fn_0D_FDB2_M1X1, 0, true, 0},       {"$FDB9", bank_0D_FDB9_M1X1, -1, false, 2},
      {"$FDC3", bank_0D_FDC3_M1X1, -2, false, 3},   {"$FDCD", bank_0D_FDCD_M1X1, -3, false, 6},
      {"$FDE1", fn_0D_FDE1_M1X1, 0x01, false, 1},   {"$FDE7", bank_0D_FDE7_M1X1, 0x0D, false, 4},
  };
  std::mt19937 rng(0xFDB2);
  for (const Entry& e : entries)
    for (uint8_t x : {0x00, 0x05, 0xF5, 0xFF}) {
      reset();
      const std::string what = std::string(e.what) + " X " + std::to_string(x);
      const uint8_t add = e.offset < 0 ? rom(0x0DFDD7 + (-e.offset - 1)) : (uint8_t)e.offset;
      const uint8_t obj = e.from_object_0 ? 0 : (uint8_t)(x + add);
      // Every object near the references, so that the codes differ.
      for (int o = 0; o < 0x100; o++) {
        ram(0x0219 + o) = (uint8_t)(0x20 + (rng() % 0x40));
        dp(0x78 + o) = 0x01;
        ram(0x0237 + o) = (uint8_t)(rom(0x0DFE77) - rng() % 0x28);
        dp(0xBB + o) = 0x01;
      }
      place(obj, (uint16_t)(0x0100 | ram(0x0219 + obj)), (uint16_t)(0x0100 | ram(0x0237 + obj)), 0x0150, 0x0100);
      dp(0x9E) = 0x2C;
      Ram want = ram_now();
      const Axis m = both(want, obj);
      const uint8_t code = (uint8_t)(m.a << 4 | dpm(want, 0x00));
      dpm(want, 0x00) = code;
      want[0x03D0 + e.slot] = code;
      want[0x0E08 + e.slot] = (code >> 2) & 1;
      want[0x0E00 + e.slot] = code >> 3;
      g_cpu.X = x;
      g_cpu.Y = 0x77;
      returned(call(e.fn), what);
      ram_is(want, what);
      EXPECT_EQ(g_cpu.A & 0xFF, code >> 3) << what;
      EXPECT_EQ(g_cpu.X, 0x2C) << what;
      EXPECT_EQ(g_cpu.Y, e.slot) << what;
      EXPECT_EQ(g_cpu.flag_z, 0) << what << ": n and z from X";
      EXPECT_EQ(g_cpu.flag_n, 0) << what;
    }
}

// The worked code: first-axis byte $A7 and second-axis byte $3C give $CA;
// both 0 give 0 in all three cells. $FDE1 with X = $FF works on object 0,
// $FDE7 with X = $F5 on object 2.
TEST_F(ZoneLookUp, ZoneCodeValues) {
  for (bool zero : {false, true}) {
    // Pass 1 of each axis equal to its reference: zone 0 of each table.
    boot_own([&](Bank0dImage& img) {
      img.put(0x0DFE21, {(uint8_t)(zero ? 0x00 : 0xA7)});
      img.put(0x0DFE6A, {(uint8_t)(zero ? 0x00 : 0x3C)});
    });
    struct Use {
      TrovikEntryFn fn;
      uint8_t x, obj, slot;
    } uses[] = {{fn_0D_FDE1_M1X1, 0xFF, 0x00, 1}, {bank_0D_FDE7_M1X1, 0xF5, 0x02, 4}};
    for (auto [fn, x, obj, slot] : uses) {
      reset();
      // Pass 0 of each axis, where pass 1 found 0, below its reference:
      // the fall-backs $FE31 and $FE73, both $00.
      place(obj, 0x0100, (uint16_t)(0x0100 | rom(0x0DFE77)), 0x0100, 0x0000);
      dp(0x9E) = 0x09;
      g_cpu.X = x;
      const uint8_t want = zero ? 0x00 : 0xCA;
      Ram model = ram_now();
      both(model, obj);
      dpm(model, 0x00) = want;
      model[0x03D0 + slot] = want;
      model[0x0E08 + slot] = 0x00;
      model[0x0E00 + slot] = want >> 3;
      returned(call(fn), "worked code");
      ram_is(model, "worked code " + std::to_string(slot));
      EXPECT_EQ(ram(0x03D0 + slot), want) << (int)slot;
      EXPECT_EQ(ram(0x0E08 + slot), 0x00) << (int)slot;
      EXPECT_EQ(ram(0x0E00 + slot), zero ? 0x00 : 0x19) << (int)slot;
      EXPECT_EQ(g_cpu.A & 0xFF, zero ? 0x00 : 0x19) << (int)slot;
      EXPECT_EQ(dp(0x00), want);
      EXPECT_EQ(g_cpu.X, 0x09);
      EXPECT_EQ(g_cpu.Y, slot);
    }
  }
}

// $FDDA: X + the byte at $FDD7 + Y in A and X, the carry its carry out;
// Y and every cell unchanged; only the row of Y is read.
TEST_F(ZoneLookUp, SlotOffsetAdd) {
  boot_own([](Bank0dImage& img) { img.put(0x0DFDD7, {0x11, 0x80, 0x03}); });
  struct Case {
    uint8_t x, y, sum, c;
  } cases[] = {{0x10, 0, 0x21, 0}, {0x90, 1, 0x10, 1}, {0x7F, 1, 0xFF, 0}, {0xFE, 2, 0x01, 1}};
  for (const Case& c : cases) {
    reset();
    const Ram before = ram_now();
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    g_cpu.flag_c = 1 - c.c;
    returned(call(bank_0D_FDDA_M1X1), "$FDDA");
    ram_is(before, "$FDDA");
    EXPECT_EQ(g_cpu.X, c.sum) << (int)c.y;
    EXPECT_EQ(g_cpu.A & 0xFF, c.sum) << (int)c.y;
    EXPECT_EQ(g_cpu.flag_c, c.c) << (int)c.y;
    EXPECT_EQ(g_cpu.Y, c.y);
  }
}

// ---- the slot fill entries ---------------------------------------------------------

class SlotFillEntries : public Window0f800 {
 protected:
  // The fill of slot s from object o as $FD6E (head) or $FD84 describe it;
  // returns the word stored at $0E87 + 2s.
  static uint16_t fill(Ram& m, uint8_t o, uint8_t s, bool head) {
    bool full = true;
    if (head) {
      m[0x03B8 + s] = m[0x0237 + o];
      if (dpm(m, 0x0E) != 0 && m[0x0219] == 0) {
        m[0x0219] = 0x28;
        full = false;
      }
    }
    if (full) {
      const uint16_t d = (uint16_t)((dpm(m, 0x78 + o) << 8 | m[0x0219 + o]) - (m[0x071A] << 8 | m[0x071C]));
      m[0x03AD + s] = (uint8_t)d;
      m[0x03C1 + s] = (uint8_t)(d >> 8);
    }
    dpm(m, 0xE4) = m[0x0219 + o];
    dpm(m, 0xE5) = m[0x0078 + o];
    const uint16_t w = (uint16_t)((dpm(m, 0xE5) << 8 | dpm(m, 0xE4)) - (dpm(m, 0x43) << 8 | dpm(m, 0x42)));
    m[0x0E87 + 2 * s] = (uint8_t)w;
    m[0x0E88 + 2 * s] = (uint8_t)(w >> 8);
    return w;
  }
  struct Pick {
    uint8_t o, s;
  };
  struct Entry {
    const char* what;
    TrovikEntryFn fn;
    bool reload;  // X from dp $9E on return
  };
  // The fills an entry makes, from its description's table.
  std::vector<Pick> picks(TrovikEntryFn fn, uint8_t x, uint8_t a, uint8_t y, uint8_t r9e) const {
    const uint8_t o0 = rom(0x0DFDD7), o1 = rom(0x0DFDD8), o2 = rom(0x0DFDD9);
    if (fn == fn_0D_FD29_M1X1) return {{0, 0}};
    if (fn == bank_0D_FD30_M1X1) return {{(uint8_t)(x + o1), 3}};
    if (fn == bank_0D_FD39_M1X1) return {{(uint8_t)(x + o0), 2}};
    if (fn == bank_0D_FD46_M1X1) return {{(uint8_t)(x + o2), 6}};
    if (fn == fn_0D_FD4F_M1X1) return {{(uint8_t)(x + 1), 1}};
    if (fn == bank_0D_FD56_M1X1) return {{(uint8_t)(x + 0x0D), 4}, {(uint8_t)(r9e + 0x0F), 5}};
    if (fn == fn_0D_FD62_M1X1) return {{(uint8_t)(a + x), y}};
    return {{x, y}};  // $FD40, $FD6E, $FD84
  }
  // Distinct coordinates for every object and the references.
  static void objects(std::mt19937& rng) {
    for (int o = 0; o < 0x100; o++) {
      ram(0x0219 + o) = (uint8_t)rng();
      dp(0x78 + o) = (uint8_t)rng();
      ram(0x0237 + o) = (uint8_t)rng();
    }
    ram(0x071C) = (uint8_t)rng();
    ram(0x071A) = (uint8_t)rng();
    dp(0x42) = (uint8_t)rng();
    dp(0x43) = (uint8_t)rng();
  }
  // Runs fn from the state set up with X, A, Y and dp $9E, against the
  // model: work RAM whole, X, Y, A and the carry of the last fill, n and z.
  void run_and_match(const Entry& e, uint8_t x, uint8_t a, uint8_t y, const std::string& what) {
    const uint8_t r9e = dp(0x9E);
    Ram want = ram_now();
    const bool head = e.fn != fn_0D_FD84_M1X1;
    const std::vector<Pick> p = picks(e.fn, x, a, y, r9e);
    uint16_t w = 0;
    for (const Pick& k : p) w = fill(want, k.o, k.s, head);
    if (e.fn == fn_0D_FD62_M1X1 || e.fn == fn_0D_FD4F_M1X1) dpm(want, 0x00) = x;
    if (e.fn == bank_0D_FD56_M1X1) dpm(want, 0x00) = (uint8_t)(r9e + 2);
    g_cpu.X = x;
    g_cpu.A = a;
    g_cpu.Y = y;
    returned(call(e.fn), what);
    ram_is(want, what);
    const uint8_t want_y = p.back().s;
    const uint8_t want_x = e.reload ? r9e : x;
    EXPECT_EQ(g_cpu.X, want_x) << what;
    EXPECT_EQ(g_cpu.Y, want_y) << what;
    EXPECT_EQ(g_cpu.A, w) << what << ": A and its hidden high byte the word";
    const uint16_t coord = (uint16_t)(want[0x0078 + p.back().o] << 8 | want[0x0219 + p.back().o]);
    EXPECT_EQ(g_cpu.flag_c, coord >= (uint16_t)(dp(0x43) << 8 | dp(0x42)) ? 1 : 0) << what;
    const uint8_t nz = e.reload ? want_x : want_y;
    EXPECT_EQ(g_cpu.flag_z, nz == 0 ? 1 : 0) << what;
    EXPECT_EQ(g_cpu.flag_n, nz >> 7) << what;
    EXPECT_EQ(g_cpu.flag_m, 1) << what;
  }
  // fn run from the current registers against the model, as above.
  void run(TrovikEntryFn fn, const std::string& what) {
    for (const Entry& e : kEntries)
      if (e.fn == fn) return run_and_match(e, (uint8_t)g_cpu.X, (uint8_t)g_cpu.A, (uint8_t)g_cpu.Y, what);
    ADD_FAILURE() << what << ": not a fill entry";
  }
  static constexpr Entry kEntries[] = {
      {"$FD29", fn_0D_FD29_M1X1, true},   {"$FD30", bank_0D_FD30_M1X1, true}, {"$FD39", bank_0D_FD39_M1X1, true},
      {"$FD40", fn_0D_FD40_M1X1, true},   {"$FD46", bank_0D_FD46_M1X1, true}, {"$FD4F", fn_0D_FD4F_M1X1, true},
      {"$FD56", bank_0D_FD56_M1X1, true}, {"$FD62", fn_0D_FD62_M1X1, true},   {"$FD6E", fn_0D_FD6E_M1X1, false},
      {"$FD84", fn_0D_FD84_M1X1, false},
  };
};

// Every entry over seeded objects, slots, the switch dp $0E and object
// 0's low byte $0219 (0 or not), D at 0 and off it.
TEST_F(SlotFillEntries, EveryEntrySeeded) {
  std::mt19937 rng(0xFD29);
  for (const Entry& e : kEntries)
    for (int k = 0; k < 40; k++) {
      reset();
      if (k % 4 == 3) g_cpu.D = 0x0400;
      objects(rng);
      dp(0x0E) = k % 3 == 0 ? 0 : (uint8_t)(rng() | 1);
      if (k % 2) ram(0x0219) = 0;
      dp(0x9E) = (uint8_t)rng();
      const uint8_t x = (uint8_t)rng(), a = (uint8_t)rng(), y = (uint8_t)(rng() % 7);
      run_and_match(e, x, a, y, std::string(e.what) + " seed " + std::to_string(k));
    }
}

// The edge list, item by item, with literal expectations (each run also
// against the model, work RAM whole).
TEST_F(SlotFillEntries, EdgeCases) {
  auto base = [](uint8_t sw) {
    reset();
    dp(0x0E) = sw;
    ram(0x071C) = 0x01;
    ram(0x071A) = 0x00;
    dp(0x42) = 0x10;
    dp(0x43) = 0x00;
    for (int s = 0; s < 7; s++) ram(0x03AD + s) = ram(0x03C1 + s) = 0xEE;
  };
  // $FD29 and $FDB2 ignore X: slot 0 from object 0, X = dp $9E on return.
  base(0);
  ram(0x0219) = 0x34;
  dp(0x78) = 0x01;
  ram(0x0237) = 0x5A;
  ram(0x0219 + 5) = 0x99;
  dp(0x9E) = 0x07;
  g_cpu.X = 5;
  run(fn_0D_FD29_M1X1, "$FD29");
  EXPECT_EQ(ram(0x03B8), 0x5A);
  EXPECT_EQ(ram(0x03AD), 0x33);
  EXPECT_EQ(ram(0x03C1), 0x01);
  EXPECT_EQ(ram16(0x0E87), 0x0124);
  EXPECT_EQ(g_cpu.X, 0x07);
  EXPECT_EQ(g_cpu.Y, 0x00);
  g_cpu.X = 5;
  returned(call(fn_0D_FDB2_M1X1), "$FDB2");
  EXPECT_EQ(g_cpu.X, 0x07);
  EXPECT_EQ(g_cpu.Y, 0x00);

  // dp $0E set and $0219 = 0: $0219 becomes $28, $03AD and $03C1 stay, the
  // word from the new low byte (object 0).
  base(1);
  ram(0x0219) = 0x00;
  dp(0x78) = 0x02;
  g_cpu.X = 0;
  g_cpu.Y = 3;
  run(fn_0D_FD6E_M1X1, "$FD6E short path");
  EXPECT_EQ(ram(0x0219), 0x28);
  EXPECT_EQ(ram(0x03AD + 3), 0xEE);
  EXPECT_EQ(ram(0x03C1 + 3), 0xEE);
  EXPECT_EQ(ram16(0x0E87 + 6), 0x0218);
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_cpu.Y, 3);

  // X not 0: the test reads $0219 itself. $0219 = 0 with $0219 + X not 0
  // takes the short path; $0219 not 0 with $0219 + X = 0 the full one.
  for (bool zero_at_0 : {true, false}) {
    base(1);
    ram(0x0219) = zero_at_0 ? 0x00 : 0x40;
    ram(0x0219 + 4) = zero_at_0 ? 0x40 : 0x00;
    dp(0x78 + 4) = 0x01;
    g_cpu.X = 4;
    g_cpu.Y = 2;
    run(fn_0D_FD6E_M1X1, "$FD6E with X 4");
    EXPECT_EQ(ram(0x0219), zero_at_0 ? 0x28 : 0x40) << zero_at_0;
    EXPECT_EQ(ram(0x03AD + 2), zero_at_0 ? 0xEE : 0xFF) << zero_at_0;
    EXPECT_EQ(ram(0x03C1 + 2), zero_at_0 ? 0xEE : 0x00) << zero_at_0;
    EXPECT_EQ(ram16(0x0E87 + 4), zero_at_0 ? 0x0130 : 0x00F0) << zero_at_0;
  }

  // The borrow of the low byte reaches the high byte: $0100 - $0001.
  base(0);
  ram(0x0219 + 2) = 0x00;
  dp(0x78 + 2) = 0x01;
  g_cpu.X = 2;
  g_cpu.Y = 5;
  const uint8_t second = ram(0x03B8 + 5);
  run(fn_0D_FD84_M1X1, "$FD84");
  EXPECT_EQ(ram(0x03AD + 5), 0xFF);
  EXPECT_EQ(ram(0x03C1 + 5), 0x00);
  EXPECT_EQ(ram(0x03B8 + 5), second) << "$FD84 does not copy the second axis";

  // Slot 6 ($FD46) writes the word at $0E93-$0E94, Y 6 again on return;
  // the object is X + [$FDD9].
  base(0);
  const uint8_t o6 = (uint8_t)(0x10 + rom(0x0DFDD9));
  ram(0x0219 + o6) = 0x80;
  dp(0x78 + o6) = 0x03;
  ram(0x0237 + o6) = 0x66;
  set16(0x0E91, 0xEEEE);
  set16(0x0E95, 0xEEEE);
  g_cpu.X = 0x10;
  run(bank_0D_FD46_M1X1, "$FD46");
  EXPECT_EQ(ram16(0x0E93), 0x0370);
  EXPECT_EQ(ram16(0x0E91), 0xEEEE);
  EXPECT_EQ(ram16(0x0E95), 0xEEEE);
  EXPECT_EQ(ram(0x03B8 + 6), 0x66);
  EXPECT_EQ(ram(0x03AD + 6), 0x7F);
  EXPECT_EQ(ram(0x03C1 + 6), 0x03);
  EXPECT_EQ(g_cpu.Y, 6);

  // The slot and the offset $FD30 and $FD39 choose.
  struct Pair {
    TrovikEntryFn fn;
    uint32_t offset_at;
    uint8_t slot;
  } pairs[] = {{bank_0D_FD30_M1X1, 0x0DFDD8, 3}, {bank_0D_FD39_M1X1, 0x0DFDD7, 2}};
  for (const Pair& p : pairs) {
    base(0);
    const uint8_t o = (uint8_t)(0x20 + rom(p.offset_at));
    ram(0x0219 + o) = 0x11;
    dp(0x78 + o) = 0x02;
    ram(0x0237 + o) = 0x77;
    g_cpu.X = 0x20;
    const Ram b = ram_now();
    run(p.fn, "slot " + std::to_string(p.slot));
    for (int s = 0; s < 7; s++) {
      EXPECT_EQ(ram(0x03B8 + s), s == p.slot ? 0x77 : b[0x03B8 + s]) << (int)p.slot << " " << s;
      EXPECT_EQ(ram16(0x0E87 + 2 * s), s == p.slot ? 0x0201 : w16(b, 0x0E87 + 2 * s)) << (int)p.slot << " " << s;
    }
    EXPECT_EQ(ram(0x03AD + p.slot), 0x10);
    EXPECT_EQ(ram(0x03C1 + p.slot), 0x02);
    EXPECT_EQ(g_cpu.Y, p.slot);
  }

  // $FD62 wraps: A = $0D with X = $F8 fills from object $05.
  base(0);
  ram(0x0237 + 5) = 0x55;
  dp(0x9E) = 0x01;
  g_cpu.A = 0x0D;
  g_cpu.X = 0xF8;
  g_cpu.Y = 6;
  run(fn_0D_FD62_M1X1, "$FD62");
  EXPECT_EQ(ram(0x03B8 + 6), 0x55);
  EXPECT_EQ(dp(0x00), 0xF8);
  EXPECT_EQ(g_cpu.X, 0x01);

  // $FD56: slot 4 from object X + $0D, slot 5 from dp $9E + $0F whatever
  // X was; dp $00 ends dp $9E + 2.
  base(0);
  for (int o = 0; o < 0x40; o++) ram(0x0237 + o) = (uint8_t)(0x80 + o);
  dp(0x9E) = 0x03;
  g_cpu.X = 0x20;
  run(bank_0D_FD56_M1X1, "$FD56");
  EXPECT_EQ(ram(0x03B8 + 4), 0x80 + 0x2D);
  EXPECT_EQ(ram(0x03B8 + 5), 0x80 + 0x12);
  EXPECT_EQ(dp(0x00), 0x05);
  EXPECT_EQ(g_cpu.X, 0x03);
  EXPECT_EQ(g_cpu.Y, 5);

  // dp $0E = 0: $0219 neither tested nor changed (0 stays 0, full path).
  base(0);
  ram(0x0219) = 0x00;
  dp(0x78) = 0x01;
  g_cpu.X = 0;
  g_cpu.Y = 1;
  run(fn_0D_FD40_M1X1, "$FD40");
  EXPECT_EQ(ram(0x0219), 0x00);
  EXPECT_EQ(ram(0x03AD + 1), 0xFF);
  EXPECT_EQ(ram(0x03C1 + 1), 0x00);
  // $FD4F: slot 1 from object X + 1, dp $00 = X.
  base(0);
  ram(0x0237 + 0x31) = 0x3C;
  g_cpu.X = 0x30;
  run(fn_0D_FD4F_M1X1, "$FD4F");
  EXPECT_EQ(ram(0x03B8 + 1), 0x3C);
  EXPECT_EQ(dp(0x00), 0x30);
  EXPECT_EQ(g_cpu.Y, 1);
}

// A deadline at the fill tail $FD96: $FD6E's short path yields there after
// its stores ($03B8 + Y and $0219 = $28), before the word; so does $FD84's
// full path after the two difference bytes. The interpreter resuming at
// $FD96 ends as the uninterrupted run.
TEST_F(SlotFillEntries, YieldAtTheFillTail) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t sw;
  } cases[] = {{"$FD6E short path", fn_0D_FD6E_M1X1, 1}, {"$FD84", fn_0D_FD84_M1X1, 0}};
  for (const Case& c : cases) {
    reset();
    dp(0x0E) = c.sw;
    ram(0x0219) = 0x00;
    dp(0x78) = 0x02;
    ram(0x0237) = 0x5A;
    ram(0x071C) = 0x01;
    dp(0x42) = 0x10;
    set16(0x0E87 + 6, 0xEEEE);
    ram(0x071A) = 0x00;
    g_cpu.X = 0;
    g_cpu.Y = 3;
    g_cpu.master_cycles = 16;
    const CpuState cpu0 = g_cpu;
    const Ram ram0 = ram_now();
    const std::map<uint32_t, Stop> s = stops(c.fn);
    ASSERT_TRUE(s.count(0x0DFD96)) << c.what;
    returned(call(c.fn), std::string(c.what) + ", whole");
    CpuState want = g_cpu;
    const Ram want_ram = ram_now();
    const Stop& at = s.at(0x0DFD96);
    if (c.sw) {
      EXPECT_EQ(at.ram[0x03B8 + 3], 0x5A) << c.what;
      EXPECT_EQ(at.ram[0x0219], 0x28) << c.what;
    } else {
      EXPECT_EQ(at.ram[0x03AD + 3], 0xFF) << c.what;
      EXPECT_EQ(at.ram[0x03C1 + 3], 0x01) << c.what;
    }
    EXPECT_EQ(at.ram[0x0E87 + 6] | at.ram[0x0E88 + 6] << 8, 0xEEEE) << c.what << ": the word not yet";
    std::memcpy(g_ram, at.ram.data(), at.ram.size());
    g_cpu = at.cpu;
    g_trovik_stack_top = 0;
    no_deadline();
    EXPECT_EQ(interp_tier_dispatch(&g_cpu, 0x0DFD96), 0u) << c.what;
    ram_is(want_ram, std::string(c.what) + ", resumed");
    EXPECT_EQ(g_cpu.S, 0x01F0) << c.what;
    EXPECT_EQ(g_cpu.A, want.A) << c.what;
    EXPECT_EQ(g_cpu.X, want.X) << c.what;
    EXPECT_EQ(g_cpu.Y, want.Y) << c.what;
    EXPECT_EQ(p_now(), cpu_mirrors_to_p(&want)) << c.what;
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
  }
}

}  // namespace
