// Program 4, $0D:E800-$0D:EFFF on the machine: the box overlap test, the
// position difference, the box builder and the slot byte leaves, and the
// entry rules of the range. Each run is compared, work RAM whole, with a
// model of the routine's steps, its callees of other routines entered
// directly.
#include <random>

#include "bank0d_fixture.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/program_module.h"
#include "tests/common/work_ram_diff.h"

uint32_t fn_0D_EA30_M1X1(CpuState* cpu);
uint32_t fn_0D_EA33_M1X1(CpuState* cpu);
uint32_t fn_0D_EA35_M1X1(CpuState* cpu);
uint32_t fn_0D_EA5A_M1X1(CpuState* cpu);
uint32_t fn_0D_E828_M1X1(CpuState* cpu);
uint32_t fn_0D_E836_M1X1(CpuState* cpu);
uint32_t fn_0D_E844_M1X1(CpuState* cpu);
uint32_t bank_0D_E878_M1X1(CpuState* cpu);
uint32_t fn_0D_E9A9_M1X1(CpuState* cpu);
uint32_t fn_0D_EA30(CpuState* cpu);
uint32_t fn_0D_C5E1_M1X1(CpuState* cpu);
uint32_t fn_0D_CE10_M1X1(CpuState* cpu);
uint32_t bank_0F_E0AC_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kBoxes = 0x0F9C;

// The decision of one axis as the overlap test's table gives it.
bool axis_overlaps(uint8_t la, uint8_t ha, uint8_t lb, uint8_t hb) {
  if (lb >= la) return lb == la || lb <= ha || (hb < lb && hb >= la);
  if (lb < ha) return ha < la || hb >= la;
  if (lb == ha) return true;
  return hb < lb || hb >= la;
}

// The model of the range's routines.
class BoxModel : public Bank0d {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  // $0D:EA35 for boxes X and Y: dp $06 = Y, dp $07 counted down per axis
  // that overlaps.
  static void overlap() {
    const uint8_t bx = x(), by = (uint8_t)g_cpu.Y;
    int axes = 0;
    while (axes < 2 && axis_overlaps(ram(kBoxes + bx + axes), ram(kBoxes + bx + axes + 2), ram(kBoxes + by + axes),
                                     ram(kBoxes + by + axes + 2)))
      axes++;
    dp(0x06) = by;
    dp(0x07) = (uint8_t)(1 - axes);
  }
  // $0D:E828: dp $00 the low byte of the position difference.
  static void difference() { dp(0x00) = (uint8_t)(ram(0x021A + x()) - ram(0x0219)); }
  // $0D:E836 (the counted $0D:C5E1 entered directly).
  static void settle() {
    enter_watched(fn_0D_C5E1_M1X1);
    ram(kCntC5E1)++;
    ram(0x0238 + x()) = (uint8_t)((ram(0x0238 + x()) & 0xF0) | 0x08);
  }
  // $0D:E9A9 for entry X from coordinate pair Y.
  void build() {
    const uint8_t n = x(), y = (uint8_t)g_cpu.Y;
    dp(0x00) = n;
    dp(0x02) = ram(0x03B8 + y);
    dp(0x01) = ram(0x03AD + y);
    const uint16_t box = (uint16_t)(kBoxes + (uint8_t)(4 * n));
    const uint32_t shape = 0x0DE8FE + 4 * (ram(0x048F + n) & 0x3F);
    ram(box + 0) = (uint8_t)(dp(0x01) + rom(shape + 0));
    ram(box + 2) = (uint8_t)(dp(0x01) + rom(shape + 2));
    ram(box + 1) = (uint8_t)(dp(0x02) + rom(shape + 1));
    ram(box + 3) = (uint8_t)(dp(0x02) + rom(shape + 3));
  }
  // $E932/$E93B/$E989: entry X + add from pair y, then clamped.
  void place(uint8_t add, uint8_t y) {
    g_cpu.X = (uint8_t)(x() + add);
    g_cpu.Y = y;
    build();
    const uint8_t n = x();
    const uint16_t box = (uint16_t)(kBoxes + (uint8_t)(4 * n));
    const uint16_t edge = (uint16_t)((ram(0x071A) << 8 | ram(0x071C)) + 0x80);
    dp(0x02) = (uint8_t)edge;
    dp(0x01) = (uint8_t)(edge >> 8);
    if ((uint16_t)(dp(0x78 + n) << 8 | ram(0x0219 + n)) >= edge) {
      if (!(ram(box + 2) & 0x80)) {
        if (!(ram(box) & 0x80)) ram(box) = 0xFF;
        ram(box + 2) = 0xFF;
      }
    } else if ((ram(box) & 0x80) && ram(box) >= 0xA0) {
      if (ram(box + 2) & 0x80) ram(box + 2) = 0x00;
      ram(box) = 0x00;
    }
  }
  // $0D:E948 for slot X.
  void side() {
    dp(0x00) = 0x48;
    const uint16_t d = (uint16_t)((dp(0x79 + x()) << 8 | ram(0x021A + x())) - (ram(0x071A) << 8 | ram(0x071C)));
    dp(0x01) = (uint8_t)d;
    const uint8_t code = (uint8_t)((!(d & 0x8000) && d ? 0x48 : 0x44) & ram(0x03D1));
    ram(0x03D9 + x()) = code;
    if (x() == 9 || !code) return place(1, 1);
    for (int k = 0; k < 4; k++) ram(0x0FA0 + (uint8_t)(4 * x()) + k) = 0xFF;
  }
  // $0D:E800 for slot X.
  void reaction() {
    if (x() != 9 && (dp(0x29 + x()) & 0x80)) {
      ram(0x1600) = 0x01;
      enter_long(bank_0F_E0AC_M1X1, 0x0F);
    }
    if (dp(0x1C + x()) != 0x05) {
      dp(0x5E + x()) = (uint8_t)-dp(0x5E + x());
      dp(0x47 + x()) ^= 3;
      return;
    }
    dp(0x00) = 0;
    dp(0xA1 + x()) = 0xFA;
    dp(0x29 + x()) |= 0x01;
    const uint8_t y = ram(0x06CC) ? (uint8_t)(dp(0x00) & ram(0x07B9 + x())) : 0;
    ram(0x0792 + x()) = rom(0x0DCDA9 + y);
    ram(0x020F + x()) = ram(0x07B8 + x()) | 0xC0;
    dp(0x5E + x()) = dp(0x09) & 0x40 ? 0xFC : 0x04;
    difference();
    uint8_t side = 1;
    if (!((dp(0x79 + x()) - dp(0x78) - (ram(0x021A + x()) < ram(0x0219))) & 0x80)) {
      side = 2;
      if (!ram(0x07A2 + x())) dp(0x5E + x()) = 0xF8;
    }
    dp(0x47 + x()) = side;
    g_cpu.Y = side;
    enter(fn_0D_CE10_M1X1);
  }
};

using Bank0dBoxOverlap = BoxModel;

TEST_F(Bank0dBoxOverlap, SweptAgainstTheAxisTable) {
  std::mt19937 rng(0xEA35);
  for (int n = 0; n < 600; n++) {
    reset();
    for (int k = 0; k < 0x104; k++) ram(kBoxes + k) = (uint8_t)rng();
    // Small bounds too, so that equal and touching bounds come up often.
    if (n % 2)
      for (int k = 0; k < 0x104; k++) ram(kBoxes + k) &= 0x07;
    const uint8_t x = (uint8_t)(4 * (rng() % 64)), y = (uint8_t)(4 * (rng() % 64));
    g_cpu.X = x;
    g_cpu.Y = y;
    int axes = 0;
    while (axes < 2 && axis_overlaps(ram(kBoxes + x + axes), ram(kBoxes + x + axes + 2), ram(kBoxes + y + axes),
                                     ram(kBoxes + y + axes + 2)))
      axes++;
    const Ram want = built(overlap);
    returned(call(fn_0D_EA35_M1X1), "overlap");
    ram_is(want, "overlap " + std::to_string(n));
    EXPECT_EQ(g_cpu.flag_c, axes == 2 ? 1 : 0) << n;
    EXPECT_EQ(g_cpu.X, x + axes) << n;
    EXPECT_EQ(g_cpu.Y, y) << n;
    EXPECT_EQ(ram(0x06), y) << n;
    EXPECT_EQ(ram(0x07), (uint8_t)(1 - axes)) << n;
  }
}

TEST_F(Bank0dBoxOverlap, EdgeCases) {
  struct Case {
    const char* what;
    uint8_t a[4], b[4];  // low 1, low 2, high 1, high 2
    bool hit;
    uint8_t x_after, d07;
  } cases[] = {
      {"equal boxes", {10, 20, 30, 40}, {10, 20, 30, 40}, true, 2, 0xFF},
      {"b wholly above a on axis 1", {10, 20, 30, 40}, {31, 20, 50, 40}, false, 0, 1},
      {"b touches a's top on axis 1", {10, 20, 30, 40}, {30, 20, 50, 40}, true, 2, 0xFF},
      {"b touches a's bottom on axis 1", {10, 20, 30, 40}, {2, 20, 10, 40}, true, 2, 0xFF},
      {"b starts below a and ends inside", {10, 20, 30, 40}, {5, 20, 15, 40}, true, 2, 0xFF},
      {"b wholly below a on axis 1", {10, 20, 30, 40}, {2, 20, 9, 40}, false, 0, 1},
      {"a miss on axis 2", {10, 20, 30, 40}, {10, 41, 30, 60}, false, 1, 0},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0; k < 4; k++) {
      ram(kBoxes + 8 + k) = c.a[k];
      ram(kBoxes + 16 + k) = c.b[k];
    }
    g_cpu.X = 8;
    g_cpu.Y = 16;
    const Ram want = built(overlap);
    returned(call(fn_0D_EA35_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.flag_c, c.hit ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.X, 8 + c.x_after) << c.what;
    EXPECT_EQ(g_cpu.Y, 16) << c.what;
    EXPECT_EQ(ram(0x07), c.d07) << c.what;
  }
}

TEST_F(Bank0dBoxOverlap, ObjectZerosBoxAndTheSlotCopy) {
  for (int k = 0; k < 4; k++) {
    ram(kBoxes + k) = (uint8_t)(0x10 * (k + 1));
    ram(kBoxes + 12 + k) = (uint8_t)(0x10 * (k + 1));
  }
  g_cpu.X = 0x55;
  g_cpu.Y = 12;  // slot 2
  Ram want = built([] {
    g_cpu.X = 0;
    overlap();
  });
  returned(call(fn_0D_EA33_M1X1), "$EA33");
  ram_is(want, "$EA33");
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.X, 2) << "X starts at 0";
  ram(0x9E) = 0;
  g_cpu.X = 0x33;
  want = ram_now();
  returned(call(fn_0D_EA30_M1X1), "$EA30");
  ram_is(want, "$EA30");
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

// The mid-axis entry called on its own, where the test goes once b's low
// bound lies below both of a's bounds: the rest of that axis, then the
// next one as the whole test takes it; only dp $07 changes.
TEST_F(Bank0dBoxOverlap, MidAxisEntryOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t a[4], b[4];  // low 1, low 2, high 1, high 2
    int axis;            // the axis entered on
    bool hit;
    uint8_t x_after, d07;
  } cases[] = {
      {"b's high bound in a, axis 2 overlapping", {0x20, 0x20, 0x60, 0x60}, {0x10, 0x30, 0x30, 0x50}, 0, true, 2, 0xFF},
      {"b's high bound below a", {0x20, 0x20, 0x60, 0x60}, {0x10, 0x30, 0x18, 0x50}, 0, false, 0, 1},
      {"a wraps, then a miss on axis 2", {0x60, 0x20, 0x20, 0x60}, {0x10, 0x70, 0x12, 0x80}, 0, false, 1, 0},
      {"entered on axis 2, overlapping", {0x00, 0x20, 0x00, 0x60}, {0x00, 0x10, 0x00, 0x40}, 1, true, 2, 0xFF},
      {"entered on axis 2, b below a", {0x00, 0x20, 0x00, 0x60}, {0x00, 0x10, 0x00, 0x18}, 1, false, 1, 0},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0; k < 4; k++) {
      ram(kBoxes + 8 + k) = c.a[k];
      ram(kBoxes + 16 + k) = c.b[k];
    }
    ram(0x06) = 16;
    ram(0x07) = (uint8_t)(1 - c.axis);
    g_cpu.X = (uint16_t)(8 + c.axis);
    g_cpu.Y = (uint16_t)(16 + c.axis);
    std::vector<uint8_t> want = work_ram_now();
    want[0x07] = c.d07;
    returned(call(fn_0D_EA5A_M1X1), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.hit ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.X, 8 + c.x_after) << c.what;
    EXPECT_EQ(g_cpu.Y, 16) << c.what;
    EXPECT_EQ(g_cpu.flag_z, 0) << c.what;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.what;
  }
}

TEST_F(Bank0dBoxOverlap, DeadlinesStopAtTheSecondAxisAndAtTheMidLoopEntry) {
  // Axis 1: lb < la < ha with hb inside (through $EA5A's code); axis 2 equal.
  const uint8_t a[4] = {10, 20, 30, 40}, b[4] = {5, 20, 15, 40};
  for (int k = 0; k < 4; k++) {
    ram(kBoxes + 8 + k) = a[k];
    ram(kBoxes + 16 + k) = b[k];
  }
  g_cpu.X = 8;
  g_cpu.Y = 16;
  std::map<uint32_t, Stop> s = stops(fn_0D_EA35_M1X1);
  ASSERT_TRUE(s.count(0x0DEA5A));
  EXPECT_EQ(s.at(0x0DEA5A).cpu.X, 8);
  ASSERT_TRUE(s.count(0x0DEA3B));
  EXPECT_EQ(s.at(0x0DEA3B).ram[0x07], 0);
  EXPECT_EQ(s.at(0x0DEA3B).cpu.X, 9);
  EXPECT_EQ(s.at(0x0DEA3B).cpu.Y, 17);
  // Called through $EA33 no stop falls at $EA35.
  g_cpu.Y = 16;
  EXPECT_FALSE(stops(fn_0D_EA33_M1X1).count(0x0DEA35));
}

TEST_F(Bank0dBoxOverlap, EntryRules) {
  // A deadline passed at entry: the yield at PB:entry with the name popped,
  // after a mirror-bank dispatch too.
  for (uint8_t pb : {0x0D, 0x8D}) {
    reset();
    g_cpu.PB = pb;
    g_cpu.X = 0x44;
    frame();
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(1);
    g_cpu.master_cycles = std::max<uint64_t>(g_cpu.master_cycles, 2);
    EXPECT_EQ(fn_0D_EA33_M1X1(&g_cpu), 0x40000000u);
    EXPECT_EQ(g_br.unwind_pc24, (uint32_t)pb << 16 | 0xEA33);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_STREQ(g_last_trovik_func, "(none)");
    EXPECT_EQ(g_cpu.X, 0x44) << "nothing ran";
  }
  // 16-bit indexes: only the M1X1 variant exists, so the alias hands the
  // routine to the interpreter, whose LDX then loads both bytes.
  SetUp();
  dp(0x9E) = 0x34;
  dp(0x9F) = 0x12;
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x0DEA30), nullptr);
  returned(call(fn_0D_EA30), "alias, x = 0");
  EXPECT_EQ(g_cpu.X, 0x1234);
}

using Bank0dSlotLeaves = BoxModel;

TEST_F(Bank0dSlotLeaves, PositionDifference) {
  struct Case {
    uint16_t slot, obj;
    uint8_t d00, a;
    bool c, z, n;
  } cases[] = {{0x0123, 0x0123, 0x00, 0x00, true, true, false},
               {0x0100, 0x00FF, 0x01, 0x00, true, true, false},
               {0x00FF, 0x0100, 0xFF, 0xFF, false, false, true},
               {0x0280, 0x0010, 0x70, 0x02, true, false, false}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 3;  // slot 3: entry 4
    ram(0x021A + 3) = (uint8_t)c.slot;
    ram(0x79 + 3) = (uint8_t)(c.slot >> 8);
    ram(0x0219) = (uint8_t)c.obj;
    ram(0x78) = (uint8_t)(c.obj >> 8);
    const Ram want = built(difference);
    returned(call(fn_0D_E828_M1X1), "difference");
    ram_is(want, "difference");
    EXPECT_EQ(ram(0x00), c.d00) << std::hex << c.slot << " " << c.obj;
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << std::hex << c.slot << " " << c.obj;
    EXPECT_EQ(g_cpu.flag_c, c.c ? 1 : 0) << std::hex << c.slot << " " << c.obj;
    EXPECT_EQ(g_cpu.flag_z, c.z ? 1 : 0) << std::hex << c.slot << " " << c.obj;
    EXPECT_EQ(g_cpu.flag_n, c.n ? 1 : 0) << std::hex << c.slot << " " << c.obj;
    EXPECT_EQ(g_cpu.X, 3);
  }
}

TEST_F(Bank0dSlotLeaves, WindowTest) {
  struct Case {
    uint8_t v, a;
    bool c, z;
  } cases[] = {{0x05, 0x43, false, false}, {0x06, 0x44, true, true}, {0xC1, 0xFF, true, false},
               {0xC2, 0x00, false, false}, {0x00, 0x3E, false, false}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 7;
    ram(0x0238 + 7) = c.v;
    const Ram want = ram_now();
    returned(call(fn_0D_E844_M1X1), "window");
    ram_is(want, "window");
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << (int)c.v;
    EXPECT_EQ(g_cpu.flag_c, c.c ? 1 : 0) << (int)c.v;
    EXPECT_EQ(g_cpu.flag_z, c.z ? 1 : 0) << (int)c.v;
  }
}

TEST_F(Bank0dSlotLeaves, ByteLeavesAfterTheirCallees) {
  // $A7 and its complement $58: every bit the mask keeps or drops both ways.
  for (auto [v, after] : {std::pair<uint8_t, uint8_t>{0xA7, 0xA8}, {0x0F, 0x08}, {0x58, 0x58}}) {
    reset();
    g_cpu.X = 2;
    ram(0x0238 + 2) = v;
    const Ram want = built(settle);
    returned(call(fn_0D_E836_M1X1), "$E836");
    ram_is(want, "$E836");
    EXPECT_EQ(ram(kCntC5E1), 1);
    EXPECT_EQ(ram(0x0238 + 2), after) << (int)v;
    EXPECT_EQ((uint8_t)g_cpu.A, after);
    EXPECT_EQ(g_cpu.flag_z, 0);
  }
  SetUp();
  g_cpu.X = 5;
  Ram want = ram_now();
  logged(want, {{kTagDC98, 5}});
  want[0xA1 + 5] = 0xFC;
  returned(call(bank_0D_E878_M1X1), "$E878");
  ram_is(want, "$E878");
  EXPECT_EQ(calls(), (std::vector<std::pair<uint8_t, uint8_t>>{{kTagDC98, 5}}));
  EXPECT_EQ(ram(0xA1 + 5), 0xFC);
  EXPECT_EQ(g_cpu.flag_n, 1);
  // A deadline after the callee: the call made, the cell not yet written.
  SetUp();
  g_cpu.X = 2;
  ram(0x0238 + 2) = 0xA7;
  std::map<uint32_t, Stop> s = stops(fn_0D_E836_M1X1);
  ASSERT_TRUE(s.count(0x0DE839));
  EXPECT_EQ(s.at(0x0DE839).ram[kCntC5E1], 1);
  EXPECT_EQ(s.at(0x0DE839).ram[0x0238 + 2], 0xA7);
  g_cpu.X = 5;
  const uint8_t a1 = dp(0xA1 + 5);
  s = stops(bank_0D_E878_M1X1);
  ASSERT_TRUE(s.count(0x0DE87B));
  EXPECT_EQ(s.at(0x0DE87B).ram[kCallLog], 2) << "the call made";
  EXPECT_EQ(s.at(0x0DE87B).ram[0xA1 + 5], a1);
}

TEST_F(Bank0dSlotLeaves, BoxBuilder) {
  const uint8_t shape1[4] = {0x1C, 0x1F, 0x22, 0x25};  // the listing's shape 1
  struct Case {
    uint8_t x, shape, c1, c2;
    uint16_t box;
  } cases[] = {{1, 0x41, 0x20, 0x30, kBoxes + 4},  // bits 6-7 of the shape number ignored
               {1, 0x01, 0x20, 0x30, kBoxes + 4},
               {0x40, 0x01, 0x20, 0x30, kBoxes},  // 4 x $40 wraps to the box at $0F9C
               {2, 0x01, 0xF8, 0xED, kBoxes + 8}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = c.x;
    g_cpu.Y = 9;
    ram(0x048F + c.x) = c.shape;
    ram(0x03AD + 9) = c.c1;
    ram(0x03B8 + 9) = c.c2;
    const Ram want = built([this] { build(); });
    returned(call(fn_0D_E9A9_M1X1), "builder");
    ram_is(want, "builder");
    EXPECT_EQ(ram(c.box + 0), (uint8_t)(c.c1 + shape1[0])) << (int)c.x;
    EXPECT_EQ(ram(c.box + 1), (uint8_t)(c.c2 + shape1[1])) << (int)c.x;
    EXPECT_EQ(ram(c.box + 2), (uint8_t)(c.c1 + shape1[2])) << (int)c.x;
    EXPECT_EQ(ram(c.box + 3), (uint8_t)(c.c2 + shape1[3])) << (int)c.x;
    EXPECT_EQ(g_cpu.X, c.x);
    EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * c.x));
    EXPECT_EQ(ram(0x00), c.x);
    EXPECT_EQ(ram(0x01), c.c1);
    EXPECT_EQ(ram(0x02), c.c2);
  }
  // A coordinate of $F8 and an offset of $10 wrap to $08.
  boot([](Bank0dImage& img) { img.put(0x0DE8FE, {0x10}); });
  g_cpu.X = 1;
  g_cpu.Y = 0;
  ram(0x048F + 1) = 0x00;  // shape 0
  ram(0x03AD) = 0xF8;
  const Ram want = built([this] { build(); });
  returned(call(fn_0D_E9A9_M1X1), "wrap");
  ram_is(want, "wrap");
  EXPECT_EQ(ram(kBoxes + 4), 0x08);
}

}  // namespace

uint32_t bank_0D_E932_M1X1(CpuState* cpu);
uint32_t bank_0D_E93B_M1X1(CpuState* cpu);
uint32_t fn_0D_E948_M1X1(CpuState* cpu);
uint32_t fn_0D_E989_M1X1(CpuState* cpu);

namespace {

class Bank0dBoxPlacement : public BoxModel {
 protected:
  static void base(uint16_t b) {
    ram(0x071C) = (uint8_t)b;
    ram(0x071A) = (uint8_t)(b >> 8);
  }
  static void position(uint8_t entry, uint16_t p) {
    ram(0x0219 + entry) = (uint8_t)p;
    ram(0x78 + entry) = (uint8_t)(p >> 8);
  }
};

TEST_F(Bank0dBoxPlacement, ClampAgainstTheBasePoint) {
  // The entry's bounds come from the builder with shape 0: low = c + $10,
  // high = c + $12; the cases pick c through the low bound they want and
  // patch the high offset so that both are free.
  struct Case {
    const char* what;
    uint16_t base, pos;
    uint8_t lo, hi;
    uint8_t lo_after, hi_after;
  } cases[] = {
      {"past: high $10 becomes $FF, low $F0 stays", 0x0100, 0x0180, 0xF0, 0x10, 0xF0, 0xFF},
      {"past: both below $80", 0x0100, 0x0180, 0x10, 0x10, 0xFF, 0xFF},
      {"past: high $80 keeps both", 0x0100, 0x0180, 0x10, 0x80, 0x10, 0x80},
      {"before: low $F8 becomes $00, high $08 stays", 0x0100, 0x017F, 0xF8, 0x08, 0x00, 0x08},
      {"before: both", 0x0100, 0x017F, 0xF8, 0x90, 0x00, 0x00},
      {"before: low $9F keeps both", 0x0100, 0x017F, 0x9F, 0x90, 0x9F, 0x90},
      {"base $FFF0 wraps to $0070", 0xFFF0, 0x0070, 0x10, 0x10, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    boot([&](Bank0dImage& img) { img.put(0x0DE8FE, {0x00, 0x00, (uint8_t)(c.hi - c.lo), 0x00}); });
    ram(0x9E) = 0x21;
    // $E989 with slot 3: entry 4, pair 1.
    g_cpu.X = 3;
    ram(0x048F + 4) = 0x00;  // shape 0
    ram(0x03AD + 1) = c.lo;
    base(c.base);
    position(4, c.pos);
    const Ram want = built([this] { place(1, 1); });
    returned(call(fn_0D_E989_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(kBoxes + 16), c.lo_after) << c.what;
    EXPECT_EQ(ram(kBoxes + 18), c.hi_after) << c.what;
    EXPECT_EQ(g_cpu.X, 0x21) << c.what;
    EXPECT_EQ(g_cpu.Y, 16) << c.what;
  }
}

TEST_F(Bank0dBoxPlacement, EntriesAndPairs) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t add, pair;
  } cases[] = {{bank_0D_E932_M1X1, 0x0B, 2}, {bank_0D_E93B_M1X1, 0x0D, 6}, {fn_0D_E989_M1X1, 0x01, 1}};
  for (const Case& c : cases) {
    reset();
    ram(0x9E) = 0x07;
    g_cpu.X = 2;
    for (int k = 0; k < 8; k++) ram(0x03AD + k) = (uint8_t)(0x20 + k);
    base(0x0000);
    const uint8_t n = (uint8_t)(2 + c.add);
    ram(0x048F + n) = 0x00;  // shape 0: low bound c + $10
    position(n, 0x0000);  // before base + $80: low bounds below $A0 stay
    const Ram want = built([&] { place(c.add, c.pair); });
    returned(call(c.fn), "placement");
    ram_is(want, "placement " + std::to_string(c.add));
    EXPECT_EQ(ram(kBoxes + 4 * n), 0x20 + c.pair + 0x10) << (int)c.add;
    EXPECT_EQ(g_cpu.X, 0x07) << (int)c.add;
    EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * n)) << (int)c.add;
  }
  // A deadline after the builder returns: built, not clamped.
  SetUp();
  ram(0x9E) = 0x07;
  g_cpu.X = 3;
  ram(0x048F + 4) = 0x00;
  ram(0x03AD + 1) = 0xF8;
  base(0x0100);
  position(4, 0x0180);
  std::map<uint32_t, Stop> s = stops(fn_0D_E989_M1X1);
  ASSERT_TRUE(s.count(0x0DE993));
  EXPECT_EQ(s.at(0x0DE993).ram[kBoxes + 16], 0x08) << "$F8 + $10, before the clamp";
  const Ram want = built([this] { place(1, 1); });
  returned(call(fn_0D_E989_M1X1), "clamped");
  ram_is(want, "clamped");
  EXPECT_EQ(ram(kBoxes + 16), 0xFF);
}

TEST_F(Bank0dBoxPlacement, SideCodeAndFill) {
  struct Case {
    uint8_t x;
    uint16_t pos, basept;
    uint8_t mask;
    uint8_t code;
    bool built;
  } cases[] = {
      {3, 0x0100, 0x0100, 0xFF, 0x44, false},  // at the base point: $44
      {3, 0x0101, 0x0100, 0xFF, 0x48, false},
      {3, 0x00FF, 0x0100, 0xFF, 0x44, false},
      {3, 0x0101, 0x0100, 0x00, 0x00, true},  // a code of 0: built
      {9, 0x0101, 0x0100, 0xFF, 0x48, true},  // slot 9 always built
      {8, 0x0101, 0x0100, 0xFF, 0x48, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x9E) = 0x31;
    g_cpu.X = c.x;
    ram(0x021A + c.x) = (uint8_t)c.pos;
    ram(0x79 + c.x) = (uint8_t)(c.pos >> 8);
    base(c.basept);
    ram(0x03D1) = c.mask;
    const Ram want = built([this] { side(); });
    returned(call(fn_0D_E948_M1X1), "side");
    ram_is(want, "side " + std::to_string(c.x) + " " + std::to_string(c.pos));
    EXPECT_EQ(ram(0x03D9 + c.x), c.code) << (int)c.x << " " << c.pos;
    const uint16_t box = kBoxes + 4 * (c.x + 1);
    if (c.built) {
      EXPECT_EQ(g_cpu.X, 0x31) << (int)c.x;
      EXPECT_NE(ram(box + 1), 0xFF) << (int)c.x;
    } else {
      for (int k = 0; k < 4; k++) EXPECT_EQ(ram(box + k), 0xFF) << (int)c.x;
      EXPECT_EQ(g_cpu.X, c.x) << "the fill path keeps X";
      EXPECT_EQ(g_cpu.Y, 4 * c.x);
      EXPECT_EQ((uint8_t)g_cpu.A, 0xFF);
      EXPECT_EQ(ram(0x00), 0x48);
      EXPECT_EQ(ram(0x01), (uint8_t)(c.pos - c.basept));
    }
  }
}

}  // namespace

uint32_t bank_0D_E800_M1X1(CpuState* cpu);

namespace {

using Calls = std::vector<std::pair<uint8_t, uint8_t>>;

// The slot reaction: marker request, kind-5 restart through the code of
// $CDCF and $CE10, or reversal. $0F:E0AC logs its calls; the real $BF06 and
// $BEA0 step the slot (element X + 1) on its second and first axis.
class Bank0dSlotReaction : public BoxModel {
 protected:
  // Element X + 1's first position (dp $78, $0219, $0401 + X + 1).
  static uint32_t first(uint8_t x) {
    return (uint32_t)(dp(0x79 + x) << 16 | ram(0x021A + x) << 8 | ram(0x0402 + x));
  }
  static void slot(uint8_t x, uint8_t kind, uint8_t state, bool below) {
    g_cpu.X = x;
    dp(0x9E) = x;
    dp(0x1C + x) = kind;
    dp(0x29 + x) = state;
    dp(0x5E + x) = 0x04;
    dp(0x47 + x) = 0x01;
    ram(0x0219) = 0x00;
    dp(0x78) = 0x01;  // object 0 at $0100
    ram(0x021A + x) = 0x00;
    dp(0x79 + x) = below ? 0x00 : 0x01;
    // Element X + 1's fraction and second-axis speed, the steps' inputs.
    ram(0x0402 + x) = 0x00;
    ram(0x043D + x) = 0x00;
    ram(0x07B8 + x) = 0x00;
  }
};

TEST_F(Bank0dSlotReaction, Paths) {
  struct Case {
    const char* what;
    uint8_t x, kind, state;
    bool below;
    uint8_t d09, v7a2, v76a, v6cc;
    Calls calls;
    uint8_t d5e, d47, d29, v1600;
    uint32_t first_after;  // $BEA0's step by the raised (4.4) speed, or none
    uint8_t rise;          // $BF06's increment on the second-axis speed, or 0
  } cases[] = {
      {"kind 5 below object 0, dp $09 bit 6", 3, 5, 0x80, true, 0x40, 0, 0, 0, {{kTagE0AC, 3}}, 0xFC, 1, 0x81, 1,
       0xFFFFF0, 0},  // $FC + 3: -1/16
      {"kind 5 at object 0, $07A2 zero", 3, 5, 0x80, false, 0x00, 0, 0, 1, {{kTagE0AC, 3}}, 0xF8, 2, 0x81, 1,
       0x00FFB0, 0},  // $F8 + 3: -5/16
      {"kind 5 at object 0, $07A2 set", 3, 5, 0x80, false, 0x40, 1, 0, 0, {{kTagE0AC, 3}}, 0xFC, 2, 0x81, 1, 0x00FFF0,
       0},
      {"kind 5, state 2: the side from dp $09", 3, 5, 0x02, false, 0x01, 0, 1, 0, {}, 0xEE, 2, 0x00, 0, 0x010000, 0},
      {"kind 5, bit 5", 3, 5, 0x20, false, 0x00, 0, 0, 0, {}, 0xF8, 2, 0x21, 0, 0x00FF80, 0x3D},  // $F8: -1/2
      {"kind 7: the reversal", 3, 7, 0x00, false, 0x00, 0, 0, 0, {}, 0xFC, 2, 0x00, 0, 0x010000, 0},
      {"slot 9, bit 7: no marker", 9, 7, 0x80, false, 0x00, 0, 0, 0, {}, 0xFC, 2, 0x80, 0, 0x010000, 0},
      // Every bit of dp $09 but bit 6: the start speed $04.
      {"kind 5 below object 0, dp $09 $BF", 3, 5, 0x80, true, 0xBF, 0, 0, 0, {{kTagE0AC, 3}}, 0x04, 1, 0x81, 1,
       0x000060, 0},  // $04 + 2: 6/16
  };
  for (const Case& c : cases) {
    reset();
    slot(c.x, c.kind, c.state, c.below);
    dp(0x09) = c.d09;
    ram(0x07A2 + c.x) = c.v7a2;
    ram(0x076A) = c.v76a;
    ram(0x06CC) = c.v6cc;
    ram(0x07B9 + c.x) = 0xFF;  // dp $00 is cleared first: index 0 either way
    effects_free();
    const uint8_t v1600 = ram(0x1600);
    const Ram want = built([this] { reaction(); });
    returned(call(bank_0D_E800_M1X1), c.what);
    ram_is(want, c.what);
    calls_and_spawn(c.calls, c.what);
    EXPECT_EQ(dp(0x5E + c.x), c.d5e) << c.what;
    EXPECT_EQ(dp(0x47 + c.x), c.d47) << c.what;
    EXPECT_EQ(dp(0x29 + c.x), c.d29) << c.what;
    EXPECT_EQ(ram(0x1600), c.v1600 ? c.v1600 : v1600) << c.what;
    EXPECT_EQ(first(c.x), c.first_after) << c.what;
    EXPECT_EQ(ram(0x043D + c.x), c.rise) << c.what;
    if (c.kind == 5) {
      EXPECT_EQ(dp(0xA1 + c.x), 0xFA) << c.what;
      EXPECT_EQ(ram(0x0792 + c.x), rom(0x0DCDA9)) << c.what;
      EXPECT_EQ(ram(0x020F + c.x), 0xC0) << c.what;
    }
  }
}

TEST_F(Bank0dSlotReaction, DeadlineAtTheRestart) {
  slot(3, 5, 0x00, false);
  dp(0x00) = 0x77;
  const uint8_t a1 = dp(0xA1 + 3);
  std::map<uint32_t, Stop> s = stops(bank_0D_E800_M1X1);
  ASSERT_TRUE(s.count(0x0DCDCF));
  EXPECT_EQ(s.at(0x0DCDCF).ram[0x00], 0x00);
  EXPECT_EQ(s.at(0x0DCDCF).cpu.Y, 0xFA);
  EXPECT_EQ(s.at(0x0DCDCF).ram[0xA1 + 3], a1) << "not yet written";
}

}  // namespace
