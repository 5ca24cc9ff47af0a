// Program 2 on the machine: the sprite group's picture selectors $03:FBA2
// (with $FC13 and $FC41), $FC60 and the comparison $FC99. The value table
// $F62E holds $40 + i at entry i (part0f_fixture.h).
#include "part0f_fixture.h"

namespace {

class PictureSelect : public Part0f {
 protected:
  // The step table $FC4C: steps 0-9 for $0754 clear, then ten bytes that
  // count as zero or not.
  void SetUp() override {
    boot_with([](Prog2Image& img) {
      img.put(0x03FC4C, {0x03, 0x01, 0x02, 0x05, 0x04, 0x07, 0x06, 0x09, 0x08, 0x1F});
      img.put(0x03FC56, {0x00, 0x11, 0x12, 0x00, 0x14, 0x15, 0x16, 0x00, 0x18, 0x19});
    });
  }
};

TEST_F(PictureSelect, ModeAndStateCellsPickTheIndex) {
  struct Case {
    const char* name;
    uint8_t mode, a0, c0704, c0714, c078a, dp0a, dp5d, c0700, dp46, c0754;
    uint8_t step, countdown;
    uint8_t y;       // the final table index
    uint8_t a;       // the picture number
    uint8_t step_after, countdown_after;
    uint8_t limit;   // the step limit the animated paths leave in dp $00; 0: not written
  } cases[] = {
      // Still pictures: $070D reset, the countdown untouched.
      {"mode 3, dp $A0 = 0", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 5, 0x45, 0, 4, 0},
      {"mode 3, dp $A0 = 0, second half", 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 13, 0x4D, 0, 4, 0},
      {"mode 1, $0704 = 0, $0714 set", 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 4, 6, 0x46, 0, 4, 0},
      {"mode 1, $0704 = 0", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0x40, 0, 4, 0},
      {"other mode, $0714 set", 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 4, 6, 0x46, 0, 4, 0},
      {"other mode, dp $5D | dp $0C = 0", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 2, 0x42, 0, 4, 0},
      {"other mode, $0700 = 9, dp $46 & $0202 = 0", 7, 0, 0, 0, 0, 0, 1, 9, 0, 0, 1, 4, 3, 0x43, 0, 4, 0},
      // The current step's picture ($FC13's code): $070D kept.
      {"mode 2", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0x4C, 1, 0, 0},
      {"mode 2, second half", 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 12, 0x54, 1, 0, 0},
      {"mode 1, nothing animates", 1, 0, 1, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 1, 0x41, 0, 0, 0},
      // Animated: the current step's picture, then the next step when the
      // countdown has run out (reloaded from $070C = 6).
      {"mode 3 animated, step 1 wraps at 2", 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 0x4D, 0, 6, 2},
      {"mode 3 animated, countdown running", 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 5, 0x4D, 1, 4, 2},
      {"mode 1, $078A set: limit 3", 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0x49, 2, 6, 3},
      {"mode 1, bit 7 of dp $0A", 1, 0, 1, 0, 0, 0x80, 0, 0, 0, 0, 2, 0, 1, 0x51, 0, 6, 3},
      {"mode 1, step 1: animated", 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x49, 2, 6, 3},
      {"other mode, $0700 = 8", 0, 0, 0, 0, 0, 0, 1, 8, 0, 0, 0, 0, 4, 0x44, 1, 6, 3},
      {"other mode, $0700 = 9, dp $46 & $0202 set", 0, 0, 0, 0, 0, 0, 1, 9, 1, 0, 2, 0, 4, 0x54, 0, 6, 3},
      {"other mode, second half", 0, 0, 0, 0, 0, 0, 1, 8, 0, 1, 0, 0, 12, 0x4C, 1, 6, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0028) = c.mode;
    ram(0x00A0) = c.a0;
    ram(0x0704) = c.c0704;
    ram(0x0714) = c.c0714;
    ram(0x078A) = c.c078a;
    ram(0x000A) = c.dp0a;
    ram(0x005D) = c.dp5d;
    ram(0x000C) = 0;
    ram(0x0700) = c.c0700;
    ram(0x0046) = c.dp46;
    ram(0x0202) = 1;
    ram(0x0754) = c.c0754;
    ram(0x070D) = c.step;
    ram(0x0789) = c.countdown;
    ram(0x070C) = 6;
    ram(0x0000) = 0xEE;
    returned(call(fn_03_FBA2_M1X1), c.name);
    EXPECT_EQ(a8(), c.a) << c.name;
    EXPECT_EQ(y8(), c.y) << c.name;
    // The step, the countdown and, on the animated paths, the limit in dp
    // $00; nothing else.
    ram_is({{0x070D, c.step_after}, {0x0789, c.countdown_after}, {0x0000, c.limit ? c.limit : (uint8_t)0xEE}},
           c.name);
  }
}

TEST_F(PictureSelect, StepPictureAndSecondHalf) {
  // $FC13: step x 8 plus the entry at Y, with bit 5 of the step as carry.
  struct Case {
    uint8_t step, y, a;
  } cases[] = {{0, 3, 0x43}, {2, 1, 0x51}, {0x21, 0, 0x49}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x070D) = c.step;
      g_cpu.Y = c.y;
      returned(call(fn_03_FC13_M1X1));
      EXPECT_EQ(a8(), c.a) << "step " << (int)c.step;
      ram_is(at_call(), "$FC13 writes nothing");
    }
  });
  // $FC41: Y + 8 only with $0754 set; A is $0754 or the new Y.
  for (uint8_t half : {0, 1, 0x80}) {
    SetUp();
    ram(0x0754) = half;
    g_cpu.Y = 5;
    returned(call(fn_03_FC41_M1X1));
    EXPECT_EQ(y8(), half ? 13 : 5);
    EXPECT_EQ(a8(), half ? 13 : 0);
    ram_is(at_call(), "$FC41 writes nothing");
  }
}

TEST_F(PictureSelect, TenStepCycle) {
  struct Case {
    const char* name;
    uint8_t step, dp09, half;
    uint8_t step_after, c070b_after;
    uint8_t a;
  } cases[] = {
      {"step 9, dp $09 = 4: wraps, $070B cleared", 9, 0x04, 0, 0, 0, 0x03 * 8 + 0x4F},
      {"step 9, dp $09 = 5: no advance", 9, 0x05, 0, 9, 0xAA, (0x1F * 8 + 0x4F + 0) & 0xFF},
      {"step 2 to 3", 2, 0x00, 0, 3, 0xAA, 0x05 * 8 + 0x4F},
      {"second half, byte 10 + 2 set", 1, 0x00, 1, 2, 0xAA, 0x49},
      {"second half, byte 10 + 3 zero", 2, 0x00, 1, 3, 0xAA, 0x41},
      {"second half, step 9 to 0: byte 10 zero", 9, 0x08, 1, 0, 0, 0x41},
      // dp $09's low two bits alone.
      {"step 2, dp $09 $FC: to 3", 2, 0xFC, 0, 3, 0xAA, 0x05 * 8 + 0x4F},
      {"step 2, dp $09 $03: no advance", 2, 0x03, 0, 2, 0xAA, 0x02 * 8 + 0x4F},
      {"step 2, dp $09 $02: no advance", 2, 0x02, 0, 2, 0xAA, 0x02 * 8 + 0x4F},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x070D) = c.step;
      ram(0x0009) = c.dp09;
      ram(0x0754) = c.half;
      ram(0x070B) = 0xAA;
      returned(call(fn_03_FC60_M1X1), c.name);
      ram_is({{0x070D, c.step_after}, {0x070B, c.c070b_after}}, c.name);
      EXPECT_EQ(a8(), c.a) << c.name;
    }
  });
}

TEST_F(PictureSelect, ComparisonWritesNothing) {
  struct Case {
    const char* name;
    uint8_t dp0f, picture;
    uint8_t a;
    bool z;
  } cases[] = {
      {"dp $0F = $0B", 0x0B, 0x00, 0x0B, true},
      {"$50", 0x00, 0x50, 0x50, true},
      {"$B8", 0x00, 0xB8, 0xB8, true},
      {"$C0", 0x00, 0xC0, 0xC0, true},
      {"$C8", 0x00, 0xC8, 0xC8, true},
      {"$00", 0x00, 0x00, 0x00, false},
      {"$C9", 0x00, 0xC9, 0xC9, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x000F) = c.dp0f;
    ram(0x06D5) = c.picture;
    ram(0x0B45) = 0x38;
    returned(call(fn_03_FC99_M1X1), c.name);
    EXPECT_EQ(a8(), c.a) << c.name;
    EXPECT_EQ(g_cpu.flag_z, c.z) << c.name;
    EXPECT_EQ(y8(), 0x38) << c.name;
    ram_is(at_call(), c.name);
  }
}

TEST_F(PictureSelect, ResumeInsideTheSelector) {
  // The mode-2 path runs $FC13's code inline.
  ram(0x0028) = 2;
  ram(0x070D) = 1;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_FBA2_M1X1, fn_03_FC13_M1X1, 0x03FC13), 0);
}

}  // namespace
