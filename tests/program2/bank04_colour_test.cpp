// Bank $04's fixed colour and sprite palette set-up on the machine.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_04_9A7D_M1X1(CpuState* cpu);
uint32_t fn_04_9A88_M1X1(CpuState* cpu);
uint32_t fn_04_9AB7_M0X0(CpuState* cpu);
uint32_t fn_04_9AF9_M0X0(CpuState* cpu);

namespace {

const uint16_t kColours[8] = {0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x1234, 0x4210, 0x0C63};
uint16_t sprite_colour(int palette, int c) { return (uint16_t)(0x1000 * (palette + 1) + c); }

class Colour : public Prog2 {
 protected:
  void SetUp() override { start(kColours); }
  // The machine with the colour table's eight words.
  void start(const uint16_t (&colours)[8]) {
    boot([&](Prog2Image& img) {
      for (int n = 0; n < 8; n++) img.word(0x0499ED + 2 * n, colours[n]);
      // Where a number with bit 7 reads, past the palettes: a word of its own.
      img.word(0x0499ED + 0x100, 0x1234);
      for (int p = 0; p < 4; p++)
        for (int c = 0; c < 16; c++) img.word(0x0499FD + 32 * p + 2 * c, sprite_colour(p, c));
    });
    ram(0x0EE3) = ram(0x1000) = ram(0x1001) = 0xFF;
    // The choices the set-up reads: the table colour number, the sprite
    // palette by pair and its request.
    ram(0x0743) = ram(0x0744) = ram(0xBA) = ram(0x075A) = 0;
    ram(0x0254) = ram(0x0753) = ram(0x0756) = 0;
    ram(0x1200) = 0;
  }
  uint32_t run(TrovikEntryFn fn) {
    g_cpu.X = 0x5A;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    return call(fn, 3);
  }
  static std::vector<uint8_t> coldata() { return {ram(0x0EE0), ram(0x0EE1), ram(0x0EE2), ram(0x0EE3)}; }
  static int sprite_palette() {
    for (int p = 0; p < 4; p++) {
      bool all = true;
      for (int c = 0; c < 16; c++) all &= ram16(0x11E0 + 2 * c) == sprite_colour(p, c);
      if (all) return p;
    }
    return -1;
  }
};

TEST_F(Colour, TableColourOrTheFixedOne) {
  struct Case {
    uint8_t e743, e744, ba, e75a;
    std::vector<uint8_t> bytes;  // $0EE0-$0EE3
    int e745 = -1, e75b = -1;    // the bytes above $0744 and $075A, when set
  } cases[] = {
      {0x00, 0x03, 0x00, 0x00, {0x20, 0x5F, 0x80, 0x00}},  // $0743 zero: the table, whatever the rest
      {0x01, 0x01, 0x00, 0x00, {0x2A, 0x51, 0x94, 0x00}},  // $522A
      {0x01, 0x09, 0x00, 0x00, {0x2A, 0x51, 0x94, 0x00}},
      {0x01, 0x04, 0x00, 0x00, {0x20, 0x40, 0x9F, 0x00}},  // bit 2 of $0744
      {0x01, 0x01, 0x00, 0x80, {0x3F, 0x5F, 0x9F, 0x00}},  // bit 7 of the lives cell
      {0x00, 0x00, 0x02, 0x00, {0x3F, 0x40, 0x80, 0x00}},  // the number from dp $BA
      {0x00, 0x05, 0x00, 0x00, {0x34, 0x51, 0x84, 0x00}},
      // The three tests look at their bits alone, whatever the others and
      // the bytes above the cells hold; a number with bit 4 reads past the
      // eight colours.
      {0x12, 0x50, 0x00, 0x54, {0x2A, 0x51, 0x94, 0x00}, 0x09, 0x7E},
      {0xED, 0xA2, 0x00, 0x2B, {0x2A, 0x51, 0x94, 0x00}, 0xF6, 0x81},
      {0x00, 0x10, 0x00, 0x00, {0x28, 0x40, 0x84, 0x00}},
      // Numbers with bits 3, 5, 6 or 7 alone read past the eight colours
      // too (the sprite palettes' words $1000, $2008 and $4008, the word
      // past them); with $0743 zero their bits count as well.
      {0x00, 0x08, 0x00, 0x00, {0x20, 0x40, 0x84, 0x00}},
      {0x00, 0x20, 0x00, 0x00, {0x28, 0x40, 0x88, 0x00}},
      {0x00, 0x40, 0x00, 0x00, {0x28, 0x40, 0x90, 0x00}},
      {0x00, 0x80, 0x00, 0x00, {0x34, 0x51, 0x84, 0x00}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Any one bit of $0743 alone allows the fixed colour.
  for (int b = 1; b < 8; b++) all.push_back({(uint8_t)(1 << b), 0x01, 0x00, 0x00, {0x2A, 0x51, 0x94, 0x00}});
  both_carries([&] {
    for (const Case& c : all) {
      SetUp();
      ram(0x0743) = c.e743;
      ram(0x0744) = c.e744;
      ram(0xBA) = c.ba;
      ram(0x075A) = c.e75a;
      if (c.e745 >= 0) ram(0x0745) = (uint8_t)c.e745;
      if (c.e75b >= 0) ram(0x075B) = (uint8_t)c.e75b;
      returned(run(fn_04_9A88_M1X1));
      Ram want = at_call();
      callee_model::fixed_colour(want, image_);
      ram_is(want, "case " + std::to_string(&c - all.data()));
      EXPECT_EQ(coldata(), c.bytes) << (int)c.e743 << " " << (int)c.e744 << " " << (int)c.ba << " "
                                    << (int)c.e75a;
      EXPECT_EQ(ram16(0x1000), 0) << "colour 0 ends black";
      EXPECT_EQ(g_cpu.X, 0x5A);
      EXPECT_EQ(g_cpu.DB, 0x03);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
      EXPECT_TRUE(writes().empty()) << "the vertical-blank code writes COLDATA, not this";
    }
  });
}

// Bit 15 of a table colour belongs to no field.
TEST_F(Colour, TheColoursTopBitIsNoField) {
  struct Case {
    uint16_t colour;
    std::vector<uint8_t> bytes;
  } cases[] = {{0xFFFF, {0x3F, 0x5F, 0x9F, 0x00}}, {0x8000, {0x20, 0x40, 0x80, 0x00}}};
  for (const Case& c : cases) {
    uint16_t colours[8];
    std::copy(std::begin(kColours), std::end(kColours), colours);
    colours[6] = c.colour;
    start(colours);
    ram(0x0744) = 6;
    returned(run(fn_04_9A88_M1X1));
    Ram want = at_call();
    callee_model::fixed_colour(want, image_);
    ram_is(want, "colour " + std::to_string(c.colour));
    EXPECT_EQ(coldata(), c.bytes) << std::hex << c.colour;
  }
}

TEST_F(Colour, SpritePaletteByPairAndItsUploadRequest) {
  struct Case {
    uint8_t e254, e753, e756;
    int palette;  // -1: none copied
  } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 2, 2}, {0, 1, 2, 3}, {0, 1, 1, 1}, {0, 0, 3, 0}, {1, 1, 2, -1}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0254) = c.e254;
      ram(0x0753) = c.e753;
      ram(0x0756) = c.e756;
      ram(0x1200) = 1;
      returned(run(fn_04_9A88_M1X1));
      Ram want = at_call();
      callee_model::fixed_colour(want, image_);
      ram_is(want, "case " + std::to_string(&c - cases));
      EXPECT_EQ(sprite_palette(), c.palette) << (int)c.e254 << " " << (int)c.e753 << " " << (int)c.e756;
      EXPECT_EQ(ram(0x1200), c.palette < 0 ? 1 : 2) << "incremented, not set";
      EXPECT_EQ(ram(0x11DE), at_call()[0x11DE]) << "only colours 240-255";
      EXPECT_EQ(coldata()[3], 0) << "the colour bytes come first on every path";
    }
  });
}

// $9AB7, which the set-up's body carries after pushing DB and X: stopped
// there on each way to it, the entry finishes as the uninterrupted run.
TEST_F(Colour, ColourFieldsEntryResumesAsTheWholeSetUp) {
  // Both ways to it: $0743 zero, and bit 2 of $0744.
  for (uint8_t e743 : {0x00, 0x01}) {
    SetUp();
    ram(0x0743) = e743;
    ram(0x0744) = e743 ? 0x04 : 0x01;
    g_cpu.X = 0x5A;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    frame(3);
    EXPECT_GT(prog2_resume_check(fn_04_9A88_M1X1, fn_04_9AB7_M0X0, 0x049AB7, 2), 0) << (int)e743;
  }
}

// The palette copy $9AF9 on its own (16-bit registers, the data bank and
// X pushed as $9A88 pushes them): the palette by the pair and $0753, no
// colour bytes, the request incremented; $0254 set: nothing but the exit.
// $9AB7 entered by its own row, with 16-bit registers, the colour's offset
// in Y and the data bank and X byte that $9A88 pushed above the JSL frame:
// the COLDATA bytes of the table colour ($0EE3 zero, $1000 left zero), then
// the sprite palette of $0753 and $0756 with the request counted (none
// with $0254 set), and the pushed X and data bank back at the RTL. Work RAM
// whole against the model.
TEST_F(Colour, ColourFieldsOnTheirOwn) {
  struct Case {
    const char* name;
    uint16_t y;
    uint8_t e254, e753, e756;
    int palette;  // -1: none copied
  } cases[] = {
      {"colour 5, palette 0", 10, 0, 0, 0, 0},
      {"colour 1, second of the second pair", 2, 0, 1, 2, 3},
      {"colour 7, first of the second pair", 14, 0, 0, 2, 2},
      {"colour 4, $0756 other than 2", 8, 0, 1, 3, 1},
      {"colour 3, no palette", 6, 1, 1, 2, -1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0254) = c.e254;
      ram(0x0753) = c.e753;
      ram(0x0756) = c.e756;
      ram(0x1200) = 4;
      for (int k = 0; k < 32; k++) ram(0x11E0 + k) = 0x77;
      std::vector<uint8_t> want = ram_now();
      const uint16_t colour = kColours[c.y / 2];
      want[0x0EE0] = (uint8_t)((colour & 0x1F) | 0x20);
      want[0x0EE1] = (uint8_t)(((colour >> 5) & 0x1F) | 0x40);
      want[0x0EE2] = (uint8_t)(((colour >> 10) & 0x1F) | 0x80);
      want[0x0EE3] = 0;
      want[0x1000] = want[0x1001] = 0;
      if (c.palette >= 0) {
        for (int k = 0; k < 16; k++) {
          want[0x11E0 + 2 * k] = (uint8_t)sprite_colour(c.palette, k);
          want[0x11E1 + 2 * k] = (uint8_t)(sprite_colour(c.palette, k) >> 8);
        }
        want[0x1200] = 5;
      }
      g_cpu.PB = 0x04;
      g_cpu.DB = 0x04;
      prog2_pushed_frame({0x7E, 0x5A});
      g_cpu.flag_m = g_cpu.flag_x = 0;
      g_cpu.Y = c.y;
      returned(fn_04_9AB7_M0X0(&g_cpu), c.name);
      for (uint32_t a : work_ram_differs_from(want))
        ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $"
                      << (int)want[a];
      EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
      EXPECT_EQ(g_cpu.X, 0x5A) << c.name;
      EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name;
    }
  });
}

TEST_F(Colour, PaletteCopyOnItsOwn) {
  struct Case {
    uint8_t e254, e753, e756;
    int palette;
  } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 2, 2}, {0, 1, 2, 3}, {1, 1, 2, -1}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0254) = c.e254;
      ram(0x0753) = c.e753;
      ram(0x0756) = c.e756;
      ram(0x1200) = 3;
      g_cpu.flag_m = g_cpu.flag_x = 0;
      g_cpu.X = 0x1111;
      g_cpu.Y = 0x2222;
      cpu_mirrors_to_p(&g_cpu);
      g_cpu.PB = g_cpu.DB = 0x04;
      prog2_pushed_frame({0x03, 0x5A});
      note_ram();
      returned(fn_04_9AF9_M0X0(&g_cpu));
      EXPECT_EQ(sprite_palette(), c.palette) << (int)c.e254 << " " << (int)c.e753 << " " << (int)c.e756;
      // The sprite palette by $0753 and the pair, and the request on; with
      // $0254 set nothing.
      Ram want = at_call();
      if (!c.e254) {
        for (uint32_t i = 0; i < 32; i++)
          want[0x11E0 + i] = (uint8_t)(sprite_colour(c.palette, (int)i / 2) >> (8 * (i & 1)));
        want[0x1200]++;
      }
      ram_is(want, "case " + std::to_string(&c - cases));
      EXPECT_EQ(ram(0x0EE3), 0xFF) << "no colour bytes";
      EXPECT_EQ(g_cpu.X, 0x5A);
      EXPECT_EQ(g_cpu.DB, 0x03);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
    }
  });
}

TEST_F(Colour, GateHoldsTheStateOrRunsTheSetUp) {
  ram(0x0E22) = 0x07;
  ram(0x073C) = 0x0A;
  const std::vector<uint8_t> before = ram_now();
  returned(run(fn_04_9A7D_M1X1));
  EXPECT_EQ(changed_outside(before, {}), std::vector<uint32_t>{}) << "nothing but the frame's stack bytes";
  EXPECT_EQ(g_cpu.A & 0xFF, 0x07);
  EXPECT_EQ(g_cpu.X, 0x5A);
  EXPECT_EQ(g_cpu.Y, 0x34);
  EXPECT_EQ(g_cpu.DB, 0x03);
  EXPECT_EQ(ram(0x073C), 0x0A);
  EXPECT_EQ(ram(0x0EE3), 0xFF) << "nothing written";
  ram(0x0E22) = 0;
  ram(0x0744) = 0x03;
  returned(run(fn_04_9A7D_M1X1));
  Ram want = at_call();
  callee_model::fixed_colour(want, image_);
  want[0x073C]++;
  ram_is(want, "the set-up and the state on");
  EXPECT_EQ(ram(0x073C), 0x0B);
  EXPECT_EQ(coldata(), (std::vector<uint8_t>{0x20, 0x5F, 0x80, 0x00}));
  EXPECT_EQ(sprite_palette(), 0);
  EXPECT_EQ(g_cpu.X, 0x5A);
  EXPECT_EQ(g_cpu.DB, 0x03);
}

}  // namespace
