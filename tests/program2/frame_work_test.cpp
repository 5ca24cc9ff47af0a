// The frame's game-work entry $8205, the pause request, sprite hiding, the
// Start branch and the next-game-state routine.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_03_85BE_M1X1(CpuState* cpu);
uint32_t fn_03_85F3_M1X1(CpuState* cpu);
uint32_t bank_03_85F8_M1X1(CpuState* cpu);
uint32_t fn_03_866C_M1X1(CpuState* cpu);

namespace {

class FrameWork : public Prog2 {};

TEST_F(FrameWork, FrameWorkLeavesOnlyForXOrYAtFullBrightnessAndClearsTheTimerOnAStartPress) {
  struct Case {
    const char* name;
    uint8_t ed6, b0, player, pad_lo1, pad_hi1, pad_lo2, pad_hi2, bright;
    bool left;
    uint8_t b0_after, ed6_after;
  } cases[] = {
      {"menu, no press", 0x80, 5, 0, 0, 0, 0, 0, 0x0F, false, 5, 0x80},
      {"menu, X on pad 1", 0x80, 5, 0, 0x40, 0, 0, 0, 0x0F, true, 5, 0x80},
      {"menu, Y on pad 2", 0x80, 5, 0, 0, 0, 0, 0x40, 0x0F, true, 5, 0x80},
      {"menu, press while dim", 0x80, 5, 0, 0x40, 0, 0, 0, 0x08, false, 5, 0x80},
      {"timer, A", 0x01, 5, 0, 0x80, 0, 0, 0, 0x0F, false, 0, 0},
      {"timer, Start on pad 2", 0x01, 5, 1, 0, 0, 0, 0x10, 0x0F, false, 0, 0},
      {"timer, pad 1 pressed for player 2", 0x01, 5, 1, 0x80, 0x90, 0, 0, 0x0F, false, 5, 1},
      {"timer out", 0x01, 0, 0, 0x80, 0, 0, 0, 0x0F, false, 0, 1},
      // Every other button with X and Y clear, then with them set; every
      // other button of the high byte with Start and B clear, then set.
      {"menu, every button but X and Y", 0x80, 5, 0, 0xBF, 0xBF, 0xBF, 0xBF, 0x0F, false, 5, 0x80},
      {"menu, every button on pad 2", 0x80, 5, 0, 0xBF, 0xBF, 0xFF, 0xFF, 0x0F, true, 5, 0x80},
      {"timer, every high-byte button but Start or B", 0x01, 5, 0, 0x7F, 0x6F, 0, 0, 0x0F, false, 5, 1},
      {"timer, every button of the high byte", 0x01, 5, 0, 0x7F, 0xFF, 0, 0, 0x0F, false, 0, 0},
      {"timer, B alone", 0x01, 5, 0, 0x00, 0x80, 0, 0, 0x0F, false, 0, 0},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0770) = 0;                        // the pause request returns at once
    ram(0x005C) = 0;                        // the wave table is made
    set16(0x0EEC, ram16(0x0EEC) & 0x01FE);  // its phase, which stays even and below $200
    ram(0x0ED6) = c.ed6;
    ram(0x07B0) = c.b0;
    ram(0x0753) = c.player;
    ram(0x0FFA) = c.pad_lo1;
    ram(0x0FF6) = c.pad_hi1;
    ram(0x0FFB) = c.pad_lo2;
    ram(0x0FF7) = c.pad_hi2;
    ram(0x1201) = c.bright;
    returned(call(fn_03_8205_M1X1, 3), c.name);
    // $05:E634, $8555 (which returns at once: $0770 is 0), $05:EE3A and,
    // with dp $5C clear, $04:88BF; then the frame's own cells.
    Ram want = at_call();
    callee_model::queued_transfer(want);
    callee_model::keep_maximum(want);
    callee_model::wave_table(want, image_);
    want[c.left ? kCnt80DE : kCnt825F] = 1;
    if (c.left) want[0x1602] = 0x80;
    want[0x07B0] = c.b0_after;
    want[0x0ED6] = c.ed6_after;
    ram_is(want, c.name);
  }
}

TEST_F(FrameWork, PauseRequestCases) {
  struct Case {
    const char* name;
    uint8_t mode, task, e67, bright, wait, dp0f, b7a, b75, f8a, player, start1, start2;
    bool request;
    uint8_t wait_after, f8a_after;
  } cases[] = {
      {"Start", 1, 3, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0x10, 0, true, 0x11, 0},
      {"Start on pad 2 for player 2", 1, 3, 0, 0x0F, 0, 0, 0, 0, 0, 1, 0, 0x10, true, 0x11, 0},
      {"pad 2 Start for player 1", 1, 3, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0x10, false, 0, 0},
      {"counting down despite Start", 1, 3, 0, 0x0F, 5, 0, 0, 0, 0, 0, 0x10, 0, false, 4, 0},
      {"other mode", 2, 3, 0, 0x0F, 5, 0, 0, 0, 0, 0, 0x10, 0, false, 5, 0},
      {"dim", 1, 3, 0, 0x0E, 0, 0, 0, 0, 0, 0, 0x10, 0, false, 0, 0},
      {"dp $0F = 3", 1, 3, 0, 0x0F, 0, 3, 0, 0, 0, 0, 0x10, 0, false, 0, 0},
      {"$0B75 = 2", 1, 3, 0, 0x0F, 0, 0, 0, 2, 3, 0, 0x10, 0, false, 0, 3},
      {"$0F8A counts down", 1, 3, 0, 0x0F, 0, 0, 0, 0, 3, 0, 0x10, 0, false, 0, 2},
      {"$0B75 = 1", 1, 3, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0x10, 0, false, 0, 0},
      {"every button but Start", 1, 3, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0xEF, 0, false, 0, 0},
      {"every button", 1, 3, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0xFF, 0, true, 0x11, 0},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0770) = c.mode;
    ram(0x0772) = c.task;
    ram(0x0E67) = c.e67;
    ram(0x1201) = c.bright;
    ram(0x0777) = c.wait;
    ram(0x000F) = c.dp0f;
    ram(0x0B7A) = c.b7a;
    ram(0x0B75) = c.b75;
    ram(0x0F8A) = c.f8a;
    ram(0x0753) = c.player;
    ram(0x0FF6) = c.start1;
    ram(0x0FF7) = c.start2;
    ram(0x0776) = 0;
    returned(call(fn_03_8555_M1X1), c.name);
    Ram want = at_call();
    want[0x0777] = c.wait_after;
    want[0x0F8A] = c.f8a_after;
    if (c.request) {
      want[0x1602] = 0xF1;
      want[0x1600] = 0x43;
      callee_model::window_box_setup(want);
    }
    ram_is(want, c.name);
  }
}

// The shared return $85BE on its own: one RTS, nothing changed.
TEST_F(FrameWork, LoneReturn) {
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  g_cpu.Y = 0x56;
  const std::vector<uint8_t> before = ram_now();
  returned(call(fn_03_85BE_M1X1));
  EXPECT_TRUE(changed_outside(before, {}).empty());
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0x56);
  EXPECT_EQ(cycles(), 6u);
}

class Sprites : public FrameWork {
 protected:
  void SetUp() override {
    FrameWork::SetUp();
    std::memset(&g_ram[0x0800], 0x11, 0x200);
    std::memset(&g_ram[0x0C00], 0x22, 0x200);
    ram(0x0096) = 0;
    ram(0x0E67) = 0;
  }
  // Entries first..last hidden: vertical position $F0 and the extra-bits
  // byte 0.
  static void hide(Ram& m, int first, int last) {
    for (int e = first; e <= last; e++) {
      m[0x0801 + 4 * e] = 0xF0;
      m[0x0C00 + 4 * e] = 0;
    }
  }
  static void row_values(Ram& m) {
    const uint8_t v[] = {0x90, 0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC, 0x58};
    for (int i = 0; i < 9; i++) m[0x0B62 + i] = v[i];
  }
  static int hidden(int first, int last) {
    int n = 0;
    for (int e = first; e <= last; e++) n += ram(0x0801 + 4 * e) == 0xF0 && ram(0x0C00 + 4 * e) == 0;
    return n;
  }
};

TEST_F(Sprites, HideAllCoversEveryEntryOnce) {
  returned(call(bank_03_85BF_M1X1, 3));
  EXPECT_EQ(hidden(0, 127), 128);
  Ram want = at_call();
  hide(want, 0, 127);
  ram_is(want, "every entry once, nothing beside");
}

TEST_F(Sprites, SetUpWithDp96HidesEntries16On) {
  ram(0x0096) = 1;
  returned(call(fn_03_85C3_M1X1));
  EXPECT_EQ(hidden(16, 127), 112);
  Ram want = at_call();
  row_values(want);
  hide(want, 16, 127);
  ram_is(want, "dp $96 set: entries 16-127");
  EXPECT_EQ(g_cpu.D, 0);
}

TEST_F(Sprites, SetUpWithoutDp96HidesAllOrTenByE67) {
  returned(call(fn_03_85C3_M1X1));
  Ram want = at_call();
  row_values(want);
  hide(want, 0, 127);
  ram_is(want, "all 128");
  SetUp();
  ram(0x0E67) = 1;
  returned(call(fn_03_85C3_M1X1));
  want = at_call();
  row_values(want);
  for (int e : {20, 21, 44, 45, 46, 47, 48, 49, 50, 51}) want[0x0801 + 4 * e] = 0xF0;
  ram_is(want, "$0E67 set: ten vertical positions, no byte at $0C00");
}

// The three hiding entries on their own, each as a caller enters it: work
// RAM whole against what their description stores, over a sprite table
// whose bytes are all distinct from $F0 and 0. $85F8 hides every entry
// whatever $0E67 holds; $85F3 hides every entry or, with $0E67 non-zero,
// goes on in $866C, which stores $F0 to ten vertical positions and nothing
// at $0C00.
TEST_F(Sprites, EachHidingEntryStoresWhatItsDescriptionSays) {
  enum Hide { kAll, kTen };
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t e67;
    Hide hide;
  } cases[] = {
      {"$85F8", bank_03_85F8_M1X1, 0, kAll},
      {"$85F8 with $0E67 set", bank_03_85F8_M1X1, 1, kAll},
      {"$85F3, $0E67 = 0", fn_03_85F3_M1X1, 0, kAll},
      {"$85F3, $0E67 = 1", fn_03_85F3_M1X1, 1, kTen},
      {"$85F3, $0E67 = $80", fn_03_85F3_M1X1, 0x80, kTen},
      {"$866C", fn_03_866C_M1X1, 0, kTen},
  };
  for (const Case& c : cases) {
    boot();
    for (uint32_t a = 0x0780; a < 0x0E80; a++) ram(a) = (uint8_t)(0x40 | (a & 0x3F));
    ram(0x0E67) = c.e67;
    g_cpu.D = 0x0B00;  // nothing here goes through the direct page
    std::vector<uint8_t> want = ram_now();
    if (c.hide == kAll) {
      for (uint32_t k = 0; k < 128; k++) {
        want[0x0801 + 4 * k] = 0xF0;
        want[0x0C00 + 4 * k] = 0;
      }
    } else {
      for (uint32_t a : {0x0851, 0x0855, 0x08B1, 0x08B5, 0x08B9, 0x08BD, 0x08C1, 0x08C5, 0x08C9, 0x08CD}) want[a] = 0xF0;
    }
    returned(call(c.fn), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ(g_cpu.D, 0x0B00) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
    EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name;
  }
}

TEST_F(FrameWork, StartBranchGoesToTheNextStateOrTheInterpreter) {
  struct Case {
    const char* name;
    int ff6, ff7;  // -1: the pattern's
    uint16_t counter;
    int v770 = -1;
  } cases[] = {
      {"the next game state (its stand-in) runs on the interpreter", -1, 0x10, kCnt87D3, 4},
      {"no Start: $871A on the interpreter", 0x20, -1, kCnt871A},
      // Every other button on both pads, then Start alone on pad 1.
      {"every button but Start", 0xEF, 0xEF, kCnt871A},
      {"Start alone on pad 1", 0x10, 0x00, kCnt87D3},
  };
  for (const Case& c : cases) {
    boot();
    if (c.ff6 >= 0) ram(0x0FF6) = (uint8_t)c.ff6;
    if (c.ff7 >= 0) ram(0x0FF7) = (uint8_t)c.ff7;
    if (c.v770 >= 0) ram(0x0770) = (uint8_t)c.v770;
    returned(call(fn_03_86D9_M1X1));
    ram_is({{c.counter, 1}}, c.name);
  }
}

}  // namespace
