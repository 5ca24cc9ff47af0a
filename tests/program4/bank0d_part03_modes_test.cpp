// Program 4's mode-step dispatcher and step 0, game state 7, the level
// start and the life loss ($0D:9A4C-$0D:A025) on the machine. The tables
// hold the listing's stand-in bytes.
#include "callee_models.h"

uint32_t fn_0D_9A4C_M1X1(CpuState* cpu);
uint32_t fn_0D_9ED1_M1X1(CpuState* cpu);
uint32_t fn_0D_9F7E_M1X1(CpuState* cpu);
uint32_t fn_0D_9FC6_M1X1(CpuState* cpu);
uint32_t fn_0D_9FD4_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCnt98C3 = 0x1F40, kCntC34C = 0x1F42, kCnt9FEC = 0x1F43 };
enum : uint8_t { kTag89BD = 0x89, kTagBCE2 = 0xBC, kTagB7C9 = 0xB7, kTagB542 = 0xB5 };

class Prog4Modes : public Bank0d {
 protected:
  void SetUp() override {
    boot([](Bank0dImage& img) {
      img.count_calls(0x0E98C3, kCnt98C3);
      img.count_calls(0x0EC34C, kCntC34C);
      img.counter(0x0D9FEC, kCnt9FEC);
      // A logger: the dispatcher's case reads the A and carry step 1 hands
      // on, which the game-state dispatcher's own run changes.
      img.logger(0x0D89BD, kTag89BD);
      img.log_calls(0x0DBCE2, kTagBCE2);
      img.log_calls(0x0DB7C9, kTagB7C9);
      img.log_calls(0x0DB542, kTagB542);
    });
  }
  // Mode step 0 in m.
  static void step_zero(Ram& m) {
    for (uint16_t a : {0x073C, 0x0722, 0x0F06, 0x0B78}) m[a] = 0;
    m[0x1602] = 0x0A;
    m[0x0774]++;
    m[0x0772]++;
  }
  // $0D:A026 in m: the blocks $075A-$0760 and $0761-$0767 exchanged and
  // bit 0 of $0753 flipped, unless $077A is 0 or bit 7 of $0761 is set.
  static void exchange(Ram& m) {
    if (!m[0x077A] || (m[0x0761] & 0x80)) return;
    for (int k = 0; k < 7; k++) std::swap(m[0x075A + k], m[0x0761 + k]);
    m[0x0753] ^= 0x01;
  }
  // $0D:9F7E's cells: one life fewer, the flags and steps, and with a life
  // left the restart point, the exchange and the area selected again.
  void life_lost(Ram& m, bool last, uint8_t restart) const {
    m[0x075A]--;
    m[0x0E7F] = m[0x0E67] = 1;
    m[0x0722] = m[0x0772] = 0;
    m[0x0770] = last ? 3 : 1;
    if (last) return;
    m[0x075B] = restart;
    exchange(m);
    prog4_model::area_select(m, image_);
    m[kCntC34C] = 1;
    m[0x0754] = 1;
    m[0x0757]++;
    m[0x0747] = m[0x0756] = 0;
    dpm(m, 0x0F) = 0;
  }
};

TEST_F(Prog4Modes, ModeStepDispatcher) {
  // Step 0.
  ram(0x0772) = 0;
  for (uint16_t a : {0x073C, 0x0722, 0x0F06, 0x0B78}) ram(a) = 0x5A;
  ram(0x0774) = 0x41;
  Ram want = ram_now();
  step_zero(want);
  EXPECT_EQ(want[0x0774], 0x42);
  returned(call(fn_0D_9FC6_M1X1), "step 0");
  ram_is(want, "step 0");
  // Step 1: the game-state dispatcher with A = X = 2 and the carry clear.
  reset();
  ram(0x0772) = 1;
  g_cpu.flag_c = 1;
  want = ram_now();
  logged(want, {{kTag89BD, 2}});
  returned(call(fn_0D_9FC6_M1X1), "step 1");
  ram_is(want, "step 1");
  EXPECT_EQ((uint8_t)g_cpu.A, 2);
  EXPECT_EQ(g_cpu.flag_c, 0);
  // Step 2 on the interpreter.
  reset();
  ram(0x0772) = 2;
  want = ram_now();
  want[kCnt9FEC] = 1;
  returned(call(fn_0D_9FC6_M1X1), "step 2");
  ram_is(want, "step 2");
  // Bit 7 of the step goes to the carry and out of the index.
  reset();
  ram(0x0772) = 0x80;
  want = ram_now();
  step_zero(want);  // index 0 again
  returned(call(fn_0D_9FC6_M1X1), "step $80");
  ram_is(want, "step $80");
}

// Mode step 0 entered on its own (its dispatch row): the four cells
// cleared, $0A for port 2, $0774 and the mode step on (8-bit, wrapping),
// nothing else.
TEST_F(Prog4Modes, StepZeroOnItsOwn) {
  for (uint8_t step : {0x00, 0xFF}) {
    reset();
    ram(0x0772) = step;
    for (uint16_t a : {0x073C, 0x0722, 0x0F06, 0x0B78}) ram(a) = 0x5A;
    ram(0x0774) = 0xFF;
    ram(0x1602) = 0x00;
    Ram want = ram_now();
    step_zero(want);
    EXPECT_EQ(want[0x0774], 0x00);
    EXPECT_EQ(want[0x0772], (uint8_t)(step + 1));
    returned(call(fn_0D_9FD4_M1X1), "step 0");
    ram_is(want, "step 0 from " + std::to_string(step));
  }
}

TEST_F(Prog4Modes, GameState7) {
  struct Case {
    uint8_t mode, once;
    uint8_t request, once_after, state_after, step_after, b0;
  } cases[] = {
      {3, 0, 0x1E, 0, 0x10, 0x02, 0x20},
      {0, 0, 0x1D, 1, 0x11, 0x01, 0x00},
      {0, 1, 0x77, 1, 0x11, 0x01, 0x00},
      {1, 0, 0x1D, 1, 0x11, 0x01, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0770) = c.mode;
    ram(0x0F07) = c.once;
    ram(0x0773) = 0x77;
    ram(0x073C) = 0x10;
    ram(0x0772) = 0x01;
    ram(0x0774) = 0x66;
    ram(0x07B0) = 0x5B;
    Ram want = ram_now();
    want[0x0773] = c.request;
    want[0x0F07] = c.once_after;
    want[0x073C] = c.state_after;
    want[0x0772] = c.step_after;
    if (c.mode == 3) {
      want[0x07B0] = c.b0;
    } else {
      want[0x0774] = 0x00;
    }
    returned(call(fn_0D_9A4C_M1X1), "state 7");
    ram_is(want, "state 7, mode " + std::to_string(c.mode) + ", once " + std::to_string(c.once));
  }
}

TEST_F(Prog4Modes, LifeLoss) {
  struct Case {
    const char* name;
    uint8_t lives, world, level, scroll_hi;
    bool last;
    uint8_t restart;
  } cases[] = {
      {"no life left", 0x00, 0x02, 0x03, 0x0F, true, 0},
      {"$81 counts as none", 0x81, 0x02, 0x03, 0x0F, true, 0},
      {"one left: $9F64 + 5, low nibble", 0x01, 0x02, 0x03, 0x0F, false, 0x0A},
      {"$9F64 + 4, high nibble", 0x02, 0x02, 0x00, 0x0F, false, 0x09},
      {"$9F64 + 1, high nibble (bit 1 only)", 0x02, 0x00, 0x02, 0x0F, false, 0x03},
      {"nibble equal to $071A stays", 0x02, 0x02, 0x03, 0x0A, false, 0x0A},
      {"nibble above $071A gives 0", 0x02, 0x02, 0x03, 0x09, false, 0x00},
      {"level $FD, bit 1 clear: $9F64 + 4, low nibble", 0x02, 0x02, 0xFD, 0x0F, false, 0x08},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x075A) = c.lives;
    ram(0x075F) = c.world;
    ram(0x075C) = c.level;
    ram(0x071A) = c.scroll_hi;
    ram(0x0722) = 0x33;
    ram(0x0772) = 0x05;
    ram(0x0757) = 0x04;
    ram(0x0747) = 0x12;
    ram(0x0756) = 0x02;
    ram(0x075B) = 0x44;
    dp(0x0F) = 0x06;
    Ram want = ram_now();
    life_lost(want, c.last, c.restart);
    returned(call(fn_0D_9F7E_M1X1), c.name);
    ram_is(want, c.name);
  }
  // With the exchange allowed the play cells, the restart point among them,
  // go to the second block after the restart point is chosen.
  reset();
  ram(0x075A) = 0x02;
  ram(0x075F) = 0x02;
  ram(0x075C) = 0x03;
  ram(0x071A) = 0x0F;
  ram(0x077A) = 1;
  ram(0x0761) = 0x05;
  ram(0x0753) = 0x00;
  Ram want = ram_now();
  life_lost(want, false, 0x0A);
  returned(call(fn_0D_9F7E_M1X1), "exchange");
  ram_is(want, "exchange");
  EXPECT_EQ(ram(0x0761), 0x01) << "the lives, one fewer";
  EXPECT_EQ(ram(0x0762), 0x0A) << "the restart point";
  EXPECT_EQ(ram(0x075A), 0x05);
  EXPECT_EQ(ram(0x0753), 0x01);
  EXPECT_EQ(ram(0x0770), 1);
}

TEST_F(Prog4Modes, LevelStart) {
  struct Case {
    const char* name;
    uint8_t row, x0, timer_row, deaths, objects, d5c;
    uint8_t x219, x237, x256;
  } cases[] = {
      {"row 0", 0, 5, 0, 1, 0, 0, 0x11, 0x36, 0x46},
      {"row 1 keeps $0710", 1, 3, 2, 0, 1, 1, 0x12, 0x34, 0x44},
      {"row 2 takes $9EBA", 2, 5, 2, 1, 1, 0, 0x23, 0x33, 0x43},
      {"row 3 takes $9EBB", 3, 0, 1, 3, 0, 2, 0x24, 0x32, 0x42},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0752) = c.row;
    ram(0x0710) = c.x0;
    ram(0x0715) = c.timer_row;
    ram(0x0757) = c.deaths;
    ram(0x0758) = c.objects;
    dp(0x5C) = c.d5c;
    ram(0x071A) = 0x07;
    ram(0x0480) = 0x10;
    ram(0x075B) = 0x09;
    ram(0x07E9) = 0x08;
    ram(0x07EA) = 0x08;
    ram(0x07EB) = 0x08;
    ram(0x07AF) = 0x55;
    ram(0x0398) = 0;  // $0D:B7C9's list of slots empty
    for (uint8_t a : {0x00, 0x01, 0x02, 0x28, 0x44, 0x78, 0xBB}) dp(a) = 0x5C;
    ram(0x070A) = ram(0x0202) = ram(0x0704) = 0x5D;
    Ram want = ram_now();
    dpm(want, 0x78) = 0x07;
    want[0x070A] = 0x28;
    want[0x0202] = 1;
    dpm(want, 0xBB) = 1;
    dpm(want, 0x28) = c.objects ? 3 : 0;
    want[0x0480] = 0x0F;
    want[0x075B] = 0;
    want[0x0704] = c.d5c == 0 ? 1 : 0;
    want[0x0219] = c.x219;
    want[0x0237] = c.x237;
    want[0x0256] = c.x256;
    // $0D:E9A9 with X = 0, Y = $0752: the box of slot 0 in $0F9C-$0F9F.
    dpm(want, 0x00) = 0;
    dpm(want, 0x02) = want[0x03B8 + c.row];
    dpm(want, 0x01) = want[0x03AD + c.row];
    const uint8_t k = (uint8_t)(4 * want[0x048F]);
    want[0x0F9C] = (uint8_t)(dpm(want, 0x01) + rom(0x0DE8FE + k));
    want[0x0F9E] = (uint8_t)(dpm(want, 0x01) + rom(0x0DE900 + k));
    want[0x0F9D] = (uint8_t)(dpm(want, 0x02) + rom(0x0DE8FF + k));
    want[0x0F9F] = (uint8_t)(dpm(want, 0x02) + rom(0x0DE901 + k));
    want[kCnt98C3] = 1;
    if (c.timer_row != 0 && c.deaths != 0) {
      const uint8_t hundreds[] = {0x05, 0x06, 0x04, 0x07};
      want[0x07E9] = hundreds[c.timer_row];
      want[0x07EA] = 0;
      want[0x07EB] = 1;
      want[0x0757] = 0;
      want[0x07AF] = 0;
    }
    // $0E:98C3's colour and palette; the slot set-ups as their own models
    // have them: $0D:BCE2 (slot 0), $0D:B7C9 (slot 9 from element $0D) and
    // $0D:B542 with X as the calls before it leave it (9 after $0D:B7C9,
    // else the 0 that $0D:E9A9 hands back), logged as they run.
    fixed_colour(want);
    std::vector<std::pair<uint8_t, uint8_t>> want_calls;
    if (c.objects) {
      prog4_model::slot_place(want, 0);
      dpm(want, 0x44) = 0xF0;
      prog4_model::slot_copy(want, 9, 0);
      want_calls.insert(want_calls.end(), {{kTagBCE2, 0}, {kTagB7C9, 9}});
    }
    if (c.d5c == 0) {
      const uint8_t x = c.objects ? 9 : 0;
      prog4_model::slot_rearm(want, image_, x, false);
      want_calls.push_back({kTagB542, x});
    }
    logged(want, want_calls);
    dpm(want, 0x0F) = 7;
    returned(call(fn_0D_9ED1_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(calls(), want_calls) << c.name;
  }
}

}  // namespace
