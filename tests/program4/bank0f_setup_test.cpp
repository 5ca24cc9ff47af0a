// Bank $0F's game-state set-up from battery RAM, the button mapping and the
// sprite staging, from the routines' descriptions: the two mappings, the
// shared exit entered on its own, both set-up paths with the battery-RAM
// copy (and its own entry), and the move of a slot's entries to the front
// before the effect slots are drawn. Each run is compared, work RAM whole,
// with a model of the routine's steps.
#include "bank0f_fixture.h"

uint32_t fn_0F_D000_M1X1(CpuState* cpu);
uint32_t fn_0F_D04F_M1X1(CpuState* cpu);
uint32_t fn_0F_D051_M1X1(CpuState* cpu);
uint32_t fn_0F_D085_M1X1(CpuState* cpu);
uint32_t bank_0F_D0BB_M1X1(CpuState* cpu);
uint32_t bank_0F_D116_M1X1(CpuState* cpu);

namespace {

class GameState : public Bank0f {
 protected:
  static void set_sram(uint16_t a, uint8_t v) { cpu_write8(&g_cpu, 0x70, a, v); }
  static uint8_t sram(uint16_t a) { return cpu_read8(&g_cpu, 0x70, a); }
  // $D000's steps.
  static void mapping() {
    if (!sram(0x0006)) {
      ram(0x0FF4) |= ram(0x0FF8) & 0xC0;
      ram(0x0FF6) |= ram(0x0FFA) & 0xC0;
      return;
    }
    for (auto [p, q] : {std::pair<uint32_t, uint32_t>{0x0FF4, 0x0FF8}, {0x0FF6, 0x0FFA}}) {
      ram(p) |= (ram(p) & 0x80) >> 1;
      dp(0x00) = ram(q) & 0xC0;
      ram(p) = (uint8_t)((ram(p) & 0x7F) | dp(0x00));
    }
  }
  // $D085's steps.
  static void battery_copy() {
    for (int k = 0; k < 6; k++) ram(0x07C8 + k) = sram((uint16_t)(0x1FE8 + k));
  }
  // $D051's steps.
  static void set_up() {
    if (ram(0x0F03)) {
      ram(0x0760) = sram(0x0009);
      ram(0x075C) = ram(0x0E24);
      ram(0x075A) = 2;
      ram(0x075E) = ram(0x0F2B) = 0;
      for (int k = 0; k < 6; k++) ram(0x07CE + k) = 0;
      return;
    }
    ram(0x075F) = ram(0x0766) = g_ram[0x1FB00];
    ram(0x075C) = ram(0x0763) = g_ram[0x1FB01];
    const uint8_t v = g_ram[0x1FB02];
    ram(0x0760) = ram(0x0767) = v & 0x80 ? (uint8_t)(v + 1) : v;
    ram(0x075A) = g_ram[0x1FB03];
    ram(0x0F2B) = g_ram[0x1FB04];
    battery_copy();
  }
};

TEST_F(GameState, ButtonMappingByTheBatteryOption) {
  struct Case {
    uint8_t option, held_hi, held_lo, new_hi, new_lo;
    uint8_t want_held, want_new;
  } cases[] = {
      {0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00}, {0x01, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00},
      {0x01, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00}, {0x01, 0x0F, 0x40, 0x00, 0x00, 0x4F, 0x00},
      {0x00, 0x0F, 0x7F, 0x10, 0xC0, 0x4F, 0xD0}, {0x80, 0xC3, 0x80, 0xC0, 0x40, 0xC3, 0x40},
      {0x01, 0x40, 0x00, 0x81, 0x00, 0x40, 0x41},
      // Each mask over a byte and its complement, both ways round: every
      // bit it keeps or drops is seen set and clear in both pairs.
      {0x00, 0x55, 0xAA, 0xAA, 0x55, 0xD5, 0xEA}, {0x00, 0xAA, 0x55, 0x55, 0xAA, 0xEA, 0xD5},
      {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xC0, 0xFF}, {0x01, 0x55, 0xAA, 0xAA, 0x55, 0xD5, 0x6A},
      {0x01, 0xAA, 0x55, 0x55, 0xAA, 0x6A, 0xD5}, {0x01, 0xFF, 0x00, 0x00, 0xFF, 0x7F, 0xC0},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x7E;
    set_sram(0x0006, c.option);
    ram(0x0FF4) = c.held_hi;
    ram(0x0FF8) = c.held_lo;
    ram(0x0FF6) = c.new_hi;
    ram(0x0FFA) = c.new_lo;
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_D000_M1X1, mapping, "$D000");
    const std::string what = std::to_string(&c - cases);
    EXPECT_EQ(ram(0x0FF4), c.want_held) << what;
    EXPECT_EQ(ram(0x0FF6), c.want_new) << what;
    EXPECT_EQ(ram(0x0FF8), c.held_lo);
    EXPECT_EQ(ram(0x0FFA), c.new_lo);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    // The mapping's last shift moves out bit 0 of $0FF6 AND $80.
    if (c.option) {
      EXPECT_FALSE(g_cpu.flag_c) << what;
    }
    EXPECT_TRUE(changed_outside(before, {{0x0FF4, 0x0FF4}, {0x0FF6, 0x0FF6}, {0x0000, 0x0000}}).empty()) << what;
  }
}

// The exit alone pulls the caller's data bank from above a long return.
TEST_F(GameState, SharedExitPullsTheDataBank) {
  for (uint8_t db : {0x00, 0x80}) {
    enter();
    pushed_frame({db});
    const Ram before = ram_now();
    returned(fn_0F_D04F_M1X1(&g_cpu));
    ram_is(before, "$D04F writes no cell");
    EXPECT_EQ(g_cpu.DB, db);
    EXPECT_EQ(g_cpu.flag_n, db >> 7);
    EXPECT_EQ(g_cpu.flag_z, db == 0);
  }
}

class SetUpPaths : public GameState {
 protected:
  void arrange(uint8_t selector, uint8_t fb02) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.X = 0x5A;
    ram(0x0F03) = selector;
    ram(0x0E24) = 0x24;
    set_sram(0x0009, 0x99);
    for (int k = 0; k < 6; k++) set_sram((uint16_t)(0x1FE8 + k), (uint8_t)(0xA1 + k));
    const uint8_t record[5] = {0x31, 0x32, fb02, 0x34, 0x35};
    for (int k = 0; k < 5; k++) ram(0x1FB00 + k) = record[k];
    for (int a = 0x075A; a <= 0x0767; a++) ram(a) = 0xEE;
    for (int a = 0x07C8; a <= 0x07D3; a++) ram(a) = 0xEE;
    ram(0x0F2B) = 0xEE;
  }
};

TEST_F(SetUpPaths, FromBatteryRamAndFixedValues) {
  arrange(0x01, 0x00);
  const std::vector<uint8_t> before = ram_now();
  is_after(fn_0F_D051_M1X1, set_up, "first path");
  EXPECT_EQ(ram(0x0760), 0x99);
  EXPECT_EQ(ram(0x075C), 0x24);
  EXPECT_EQ(ram(0x075A), 0x02);
  EXPECT_EQ(ram(0x075E), 0x00);
  EXPECT_EQ(ram(0x0F2B), 0x00);
  for (int k = 0; k < 6; k++) EXPECT_EQ(ram(0x07CE + k), 0x00) << k;
  for (int k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), 0xEE) << "the copy is the other path's";
  EXPECT_TRUE(changed_outside(before, {{0x075A, 0x075A}, {0x075C, 0x075C}, {0x075E, 0x075E}, {0x0760, 0x0760},
                                       {0x07CE, 0x07D3}, {0x0F2B, 0x0F2B}})
                  .empty());
  EXPECT_EQ(g_cpu.X, 0x5A);
}

TEST_F(SetUpPaths, FromTheRecordAndTheSixBatteryBytes) {
  for (auto [fb02, want] : {std::pair<uint8_t, uint8_t>{0xFF, 0x00}, {0x80, 0x81}, {0x7F, 0x7F}, {0x00, 0x00}}) {
    arrange(0x00, fb02);
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_D051_M1X1, set_up, "second path");
    EXPECT_EQ(ram(0x075F), 0x31);
    EXPECT_EQ(ram(0x0766), 0x31);
    EXPECT_EQ(ram(0x075C), 0x32);
    EXPECT_EQ(ram(0x0763), 0x32);
    EXPECT_EQ(ram(0x0760), want) << (int)fb02;
    EXPECT_EQ(ram(0x0767), want) << (int)fb02;
    EXPECT_EQ(ram(0x075A), 0x34);
    EXPECT_EQ(ram(0x0F2B), 0x35);
    for (int k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), 0xA1 + k) << k;
    EXPECT_TRUE(changed_outside(before, {{0x075A, 0x075A}, {0x075C, 0x075C}, {0x075F, 0x0760}, {0x0763, 0x0763},
                                         {0x0766, 0x0767}, {0x07C8, 0x07CD}, {0x0F2B, 0x0F2B}})
                    .empty());
    EXPECT_EQ(g_cpu.X, 0x5A);
  }
}

TEST_F(SetUpPaths, BatteryCopyOnItsOwn) {
  arrange(0x00, 0x00);
  const std::vector<uint8_t> before = ram_now();
  is_after(fn_0F_D085_M1X1, battery_copy, "$D085");
  for (int k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), 0xA1 + k) << k;
  EXPECT_TRUE(changed_outside(before, {{0x07C8, 0x07CD}}).empty());
  EXPECT_EQ(g_cpu.X, 0x5A);
}

// The second path runs into the copy's code: a stop at $D085 resumed there
// ends as the whole run.
TEST_F(SetUpPaths, ResumesAtTheCopy) {
  arrange(0x00, 0x80);
  resumes_as_whole(fn_0F_D051_M1X1, 0x0FD085, fn_0F_D085_M1X1, "D085");
}

class Staging : public Bank0f {
 protected:
  // Object slot 1 with its entries at $0B47; effect slots by mask.
  void arrange(uint8_t move, uint8_t offset, uint16_t active) {
    enter();
    frame_kind = 2;
    g_cpu.X = 1;
    g_cpu.Y = 0x66;
    ram(0x0369) = move;
    ram(0x0B47) = offset;
    for (int n = 0; n < 256; n++) {
      ram(0x0900 + n) = (uint8_t)(n * 3 + 0x11);
      ram(0x0D00 + n) = (uint8_t)(0x80 | n);
    }
    for (int k = 0; k < 13; k++) {
      ram(0x0300 + k) = (active >> k) & 1;
      ram(0x0327 + k) = 2;
    }
  }
  // $D0BB's steps for the slot in X, $D116 entered directly.
  static void staging() {
    const uint8_t slot = (uint8_t)g_cpu.X;
    if (ram(0x0369)) {
      uint8_t y = ram(0x0B46 + slot);
      for (int x = 0; x < 0x20; x++, y++) {
        ram(0x0800 + x) = ram(0x0900 + y);
        if ((y & 3) == 1 && ram(0x0800 + x) >= 0xF0) {
          ram(0x0800 + x) = 0xF0;
          ram(0x0D00 + y) = 0;
        }
        ram(0x0C00 + x) = ram(0x0D00 + y);
        ram(0x0D00 + y) = 0;
        ram(0x0900 + y) = 0xF0;
      }
    }
    dp(0xE7) = 0;
    for (uint8_t x = 0; x < 13; x++)
      if (ram(0x0300 + x)) {
        g_cpu.X = x;
        enter_near(bank_0F_D116_M1X1);
        dp(0xE7) = (uint8_t)(dp(0xE7) + 0x20);
      }
  }
};

TEST_F(Staging, SlotEntriesMovedToTheFront) {
  for (uint8_t offset : {0x10, 0xF0}) {
    arrange(1, offset, 0);
    ram(0x0900 + (uint8_t)(offset + 1)) = 0xF5;   // hidden: arrives as $F0, extra cleared
    ram(0x0900 + (uint8_t)(offset + 5)) = 0xEF;   // below the limit: as it is
    ram(0x0900 + (uint8_t)(offset + 2)) = 0xFA;   // not a vertical position
    ram(0x0900 + (uint8_t)(offset + 13)) = 0xF8;  // the fourth entry's: hidden as well
    std::vector<uint8_t> src(32), extra(32);
    for (int k = 0; k < 32; k++) {
      src[k] = ram(0x0900 + (uint8_t)(offset + k));
      extra[k] = ram(0x0D00 + (uint8_t)(offset + k));
    }
    is_after(bank_0F_D0BB_M1X1, staging, "$D0BB");
    for (int k = 0; k < 32; k++) {
      const bool hidden = (k & 3) == 1 && src[k] >= 0xF0;
      EXPECT_EQ(ram(0x0800 + k), hidden ? 0xF0 : src[k]) << std::hex << (int)offset << " " << k;
      EXPECT_EQ(ram(0x0C00 + k), hidden ? 0 : extra[k]) << std::hex << (int)offset << " " << k;
      EXPECT_EQ(ram(0x0900 + (uint8_t)(offset + k)), 0xF0);
      EXPECT_EQ(ram(0x0D00 + (uint8_t)(offset + k)), 0x00);
    }
    EXPECT_EQ(ram(0x0800 + 1), 0xF0);
    EXPECT_EQ(ram(0x0800 + 5), 0xEF);
    EXPECT_EQ(ram(0x0800 + 2), 0xFA);
    EXPECT_EQ(ram(0x0800 + 13), 0xF0);
    EXPECT_EQ(g_cpu.X, 1);
    EXPECT_EQ(g_cpu.Y, 0x66);
    EXPECT_EQ(dp(0xE7), 0x00);
  }
}

// Without the move only the effect slots: each active one drawn at the
// next offset ($20 on per drawn slot, wrapping after $E0).
TEST_F(Staging, ActiveEffectSlotsAtGrowingOffsets) {
  for (uint16_t active : {0x0000, 0x0005, 0x1FFF}) {
    arrange(0, 0x10, active);
    for (int k = 0; k < 13; k++) ram(0x031A + k) = (uint8_t)(0x40 + 3 * k);
    const std::vector<uint8_t> before = ram_now();
    is_after(bank_0F_D0BB_M1X1, staging, "$D0BB");
    // Each offset holds the left column of the last slot drawn there.
    uint8_t e7 = 0;
    std::map<uint8_t, int> last;
    for (int k = 0; k < 13; k++) {
      const bool drawn = (active >> k) & 1;
      EXPECT_EQ(ram(0x0327 + k), drawn ? 1 : 2) << std::hex << active << " slot " << k;
      if (drawn) {
        last[e7] = k;
        e7 = (uint8_t)(e7 + 0x20);
      }
    }
    for (auto [at, k] : last) EXPECT_EQ(ram(0x0900 + at), 0x40 + 3 * k) << "the slot's left column at its offset";
    EXPECT_EQ(dp(0xE7), e7);
    if (!active) {
      EXPECT_TRUE(changed_outside(before, {{0x00E7, 0x00E7}}).empty());
    }
    EXPECT_EQ(g_cpu.X, 1);
    EXPECT_EQ(g_cpu.Y, 0x66);
  }
}

}  // namespace
