// Bank $05's five-slot sprite effect pool: the start beside an object, the
// three phases with their sprites and extra-bits bytes, the freeing state,
// and the loop's second entry, with expectations from the pool's
// description over stand-in tables patched into the image.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t bank_05_D2B1_M1X1(CpuState* cpu);
uint32_t fn_05_D300_M1X1(CpuState* cpu);
uint32_t fn_05_D330_M1X1(CpuState* cpu);
uint32_t bank_05_D339_M1X1(CpuState* cpu);
uint32_t bank_05_D374_M1X1(CpuState* cpu);
uint32_t bank_05_D3B4_M1X1(CpuState* cpu);
uint32_t bank_05_D458_M1X1(CpuState* cpu);

namespace {

using Ram = std::vector<uint8_t>;

// The pool's steps over a model of work RAM (the direct page at d), with
// the image's tables: the sprite offsets $D46D and the spread offsets
// $D3AC (top, left) and $D3B0 (bottom, right).
constexpr uint8_t kOffsets[5] = {0x40, 0x50, 0x60, 0x70, 0xF0};
constexpr uint8_t kNear[4] = {0x10, 0x20, 0x30, 0x7F}, kFar[4] = {0x04, 0x08, 0x0C, 0xF8};

using callee_model::put16;
using callee_model::w16;
void load(Ram& m, int x) {  // $D458
  m[0x0B3B] = m[0x0B34 + x];
  m[0x0B39] = m[0x0B2F + x];
  m[0x0B3A] = m[0x0B2A + x];
}
void one(Ram& m, int x, uint16_t y, bool large, uint16_t d) {  // $D339, $D374
  load(m, x);
  m[0x0801 + y] = (uint8_t)(m[0x0B3B] + (large ? 0 : 4));
  m[0x0802 + y] = large ? 0x60 : 0x26;
  m[0x0803 + y] = 0x25;
  const uint16_t h = (uint16_t)(w16(m, 0x0B39) + (large ? 0 : 4) - w16(m, (uint16_t)(d + 0x42)));
  put16(m, 0x0B39, h);
  m[0x0800 + y] = (uint8_t)h;
  m[0x0C00 + y] = (uint8_t)((large ? 2 : 0) | (h >> 8 ? 1 : 0));
  m[0x0B25 + x]++;
}
void spread(Ram& m, int x, uint16_t y, uint16_t d) {  // $D3B4
  m[(uint16_t)(d + 0xF1)] = (uint8_t)x;
  load(m, x);
  const uint8_t a = kNear[m[0x0B25 + x] & 3], b = kFar[m[0x0B25 + x] & 3];
  const uint8_t top = (uint8_t)(m[0x0B3B] + a), bottom = (uint8_t)(m[0x0B3B] + b + 8);
  for (int k = 0; k < 4; k++) {
    m[0x0801 + y + 4 * k] = k < 2 ? top : bottom;
    m[0x0802 + y + 4 * k] = 0x39;
    m[0x0803 + y + 4 * k] = 0x25;
  }
  const uint16_t origin = w16(m, (uint16_t)(d + 0x42));
  const uint16_t left = (uint16_t)(w16(m, 0x0B39) - origin + (0xFF00 | a));
  const uint16_t right = (uint16_t)(w16(m, 0x0B39) + 8 - origin + b);
  for (int k : {0, 8}) {
    m[0x0800 + y + k] = (uint8_t)left;
    m[0x0C00 + y + k] = left >> 8 ? 1 : 0;
    m[0x0804 + y + k] = (uint8_t)right;
    m[0x0C04 + y + k] = right >> 8 ? 1 : 0;
  }
  m[(uint16_t)(d + 0xEF)] = b;
  m[(uint16_t)(d + 0xF0)] = 0;
  put16(m, (uint16_t)(d + 0xED), right);
  m[0x0B25 + x]++;
}
void update(Ram& m, int from, uint16_t d) {  // $D300 from slot 0, $D330 after slot from - 1
  for (int x = from; x < 5; x++) {
    const uint8_t state = m[0x0B25 + x];
    if (!state) continue;
    const uint8_t k = state & 0x0C;
    m[(uint16_t)(d + 0xE4)] = k;
    if (k == 0x0C)
      m[0x0B25 + x] = 0;
    else if (k == 0x08)
      spread(m, x, kOffsets[x], d);
    else
      one(m, x, kOffsets[x], k == 0x04, d);
  }
}

class Pool : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x05D3AC, {0x10, 0x20, 0x30, 0x7F, 0x04, 0x08, 0x0C, 0xF8});
      img.put(0x05D46D, {0x40, 0x50, 0x60, 0x70, 0xF0});
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x05;
    g_cpu.D = 0;
  }
  static void slot(int i, uint8_t state, uint16_t x, uint8_t y) {
    ram(0x0B25 + i) = state;
    ram(0x0B2A + i) = (uint8_t)(x >> 8);
    ram(0x0B2F + i) = (uint8_t)x;
    ram(0x0B34 + i) = y;
  }
  // One update of the five slots in the given states (slot i at $0010,
  // $0040, $0080, $00C0, $00E0 and vertical $20 + $10 i), work RAM whole
  // against the model.
  void update_slots(std::initializer_list<uint8_t> states) {
    const uint16_t xs[5] = {0x0010, 0x0040, 0x0080, 0x00C0, 0x00E0};
    int i = 0;
    for (uint8_t s : states) {
      slot(i, s, xs[i], (uint8_t)(0x20 + 0x10 * i));
      i++;
    }
    set16(0x42, 0);
    g_cpu.DB = 0x03;
    g_cpu.X = 0x11;
    g_cpu.Y = 0x22;
    returned(call(fn_05_D300_M1X1, 3));
    Ram want = at_call();
    update(want, 0, 0);
    ram_is(want);
  }
  static void sprite(uint16_t at, uint8_t x, uint8_t y, uint8_t tile, uint8_t extra) {
    EXPECT_EQ(ram(0x0800 + at), x) << std::hex << at;
    EXPECT_EQ(ram(0x0801 + at), y) << std::hex << at;
    EXPECT_EQ(ram(0x0802 + at), tile) << std::hex << at;
    EXPECT_EQ(ram(0x0803 + at), 0x25) << std::hex << at;
    EXPECT_EQ(ram(0x0C00 + at), extra) << std::hex << at;
  }
};

// The start: the first free slot (slot 0 when all five are busy), 8 pixels
// to the side bit 7 of dp $5E + X picks, borrowing across the high byte.
TEST_F(Pool, StartBesideAnObject) {
  struct Case {
    uint8_t busy;  // bit i: slot i busy
    uint8_t side;
    uint16_t pos;
    int want_slot;
    uint16_t want_pos;
  } cases[] = {
      {0x00, 0x00, 0x0123, 0, 0x012B}, {0x03, 0x00, 0x0123, 2, 0x012B}, {0x1F, 0x7F, 0x00FC, 0, 0x0104},
      {0x0F, 0x80, 0x0104, 4, 0x00FC}, {0x00, 0xFF, 0x0003, 0, 0xFFFB},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 5; i++) slot(i, (c.busy >> i) & 1 ? 0x07 : 0x00, 0x5555, 0x55);
    g_cpu.D = 0x0200;
    const int obj = 3;
    ram(0x021A + obj) = (uint8_t)c.pos;
    ram(0x0279 + obj) = (uint8_t)(c.pos >> 8);
    ram(0x025E + obj) = c.side;
    ram(0x03B9) = 0xF8;
    g_cpu.X = obj;
    g_cpu.Y = 0x66;
    returned(call(bank_05_D2B1_M1X1, 3));
    Ram want = at_call();
    callee_model::effect_start(want, obj, 0x0200);
    ram_is(want, std::to_string(c.busy));
    const int s = c.want_slot;
    EXPECT_EQ(ram(0x0B25 + s), 0x01);
    EXPECT_EQ(ram(0x0B2F + s), (uint8_t)c.want_pos) << (int)c.busy;
    EXPECT_EQ(ram(0x0B2A + s), c.want_pos >> 8) << (int)c.busy;
    EXPECT_EQ(ram(0x0B34 + s), 0x04) << "8-bit sum";
    EXPECT_EQ(g_cpu.X, obj);
    EXPECT_EQ(g_cpu.Y, 0x66);
  }
}

// The three phases, each on both sides of the screen's page, and phase 3
// at two spread steps (the left offset always $FF00 + byte; the bottom
// pair's second addition with the carry clear).
TEST_F(Pool, PhasesDrawTheirSprites) {
  // Phase 1: centred by 4, extra-bits 1 off the screen's page; phase 2:
  // one large sprite, extra-bits 2 or 3.
  struct One {
    TrovikEntryFn fn;
    uint8_t state;
    uint16_t pos, origin;
    uint8_t x, y, tile, extra;
    uint16_t h;
  } ones[] = {
      {bank_05_D339_M1X1, 0x02, 0x0010, 0x0000, 0x14, 0x54, 0x26, 0, 0x0014},
      {bank_05_D339_M1X1, 0x02, 0x0010, 0x0020, 0xF4, 0x54, 0x26, 1, 0xFFF4},
      {bank_05_D339_M1X1, 0x02, 0x0100, 0x0000, 0x04, 0x54, 0x26, 1, 0x0104},
      {bank_05_D374_M1X1, 0x04, 0x0080, 0x0010, 0x70, 0x50, 0x60, 2, 0x0070},
      {bank_05_D374_M1X1, 0x04, 0x0005, 0x0010, 0xF5, 0x50, 0x60, 3, 0xFFF5},
  };
  for (const One& c : ones) {
    SetUp();
    slot(1, c.state, c.pos, 0x50);
    set16(0x42, c.origin);
    g_cpu.X = 1;
    g_cpu.Y = 0x20;
    returned(call(c.fn));
    Ram want = at_call();
    one(want, 1, 0x20, c.fn == bank_05_D374_M1X1, 0);
    ram_is(want, std::to_string(c.state) + " " + std::to_string(c.pos));
    sprite(0x20, c.x, c.y, c.tile, c.extra);
    EXPECT_EQ(ram16(0x0B39), c.h);
    EXPECT_EQ(ram(0x0B3B), 0x50);
    EXPECT_EQ(ram(0x0B26), c.state + 1);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  // Phase 3, steps 2 and 3.
  struct Case {
    uint8_t state;
    uint8_t top, bottom, lx, l_extra, rx, r_extra;
  } cases[] = {{0x0A, 0x70, 0x54, 0xB0, 1, 0x94, 0},
               {0x0B, 0xBF, 0x40, 0xFF, 1, 0x80, 1},
               {0xF6, 0x70, 0x54, 0xB0, 1, 0x94, 0}};  // only bits 0-1 give the step
  for (const Case& c : cases) {
    SetUp();
    slot(0, c.state, 0x0100, 0x40);
    set16(0x42, 0x0080);
    g_cpu.X = 0;
    g_cpu.Y = 0x30;
    returned(call(bank_05_D3B4_M1X1));
    Ram want = at_call();
    spread(want, 0, 0x30, 0);
    ram_is(want, std::to_string(c.state));
    sprite(0x30, c.lx, c.top, 0x39, c.l_extra);
    sprite(0x34, c.rx, c.top, 0x39, c.r_extra);
    sprite(0x38, c.lx, c.bottom, 0x39, c.l_extra);
    sprite(0x3C, c.rx, c.bottom, 0x39, c.r_extra);
    EXPECT_EQ(ram(0x0B25), c.state + 1);
    EXPECT_EQ(ram16(0x0B39), 0x0100) << "not written back";
    EXPECT_EQ(ram(0xF1), 0x00);
    EXPECT_EQ(g_cpu.X, 0);
  }
}

TEST_F(Pool, PositionLoad) {
  slot(3, 0x01, 0x5634, 0x12);
  g_cpu.X = 3;
  returned(call(bank_05_D458_M1X1));
  ram_is({{0x0B39, 0x34}, {0x0B3A, 0x56}, {0x0B3B, 0x12}});
  EXPECT_EQ(ram(0x0B39), 0x34);
  EXPECT_EQ(ram(0x0B3A), 0x56);
  EXPECT_EQ(ram(0x0B3B), 0x12);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// One update of the pool: each phase's slot drawn at its own entry and
// advanced, a state of 12 or more freed without drawing, a free slot left.
TEST_F(Pool, UpdateAdvancesEverySlot) {
  update_slots({0x01, 0x04, 0x08, 0x0E, 0x00});
  EXPECT_EQ(ram(0x0B25), 0x02);
  EXPECT_EQ(ram(0x0B26), 0x05);
  EXPECT_EQ(ram(0x0B27), 0x09);
  EXPECT_EQ(ram(0x0B28), 0x00);
  EXPECT_EQ(ram(0x0B29), 0x00);
  sprite(0x40, 0x14, 0x24, 0x26, 0);
  sprite(0x50, 0x40, 0x30, 0x60, 2);
  sprite(0x60, 0x90, 0x50, 0x39, 1);  // $80 - $100 + $10: left of the page
  sprite(0x64, 0x8C, 0x50, 0x39, 0);
  sprite(0x68, 0x90, 0x4C, 0x39, 1);
  sprite(0x6C, 0x8C, 0x4C, 0x39, 0);
  EXPECT_EQ(ram(0xE4), 0x0C) << "the last slot handled's masked state";
  EXPECT_EQ(g_cpu.X, 0x11);
  EXPECT_EQ(g_cpu.Y, 0x22);
  EXPECT_EQ(g_cpu.DB, 0x03);
}

// Only bits 2-3 of a state choose what the update does; its other bits,
// set or clear, go on with it.
TEST_F(Pool, OnlyBitsTwoAndThreeOfTheStateChoose) {
  update_slots({0xF1, 0x34, 0xC9, 0x5C, 0x00});
  EXPECT_EQ(ram(0x0B25), 0xF2);
  EXPECT_EQ(ram(0x0B26), 0x35);
  EXPECT_EQ(ram(0x0B27), 0xCA);
  EXPECT_EQ(ram(0x0B28), 0x00) << "bits 2-3 set: freed";
  sprite(0x40, 0x14, 0x24, 0x26, 0);  // phase 1
  sprite(0x50, 0x40, 0x30, 0x60, 2);  // phase 2
  EXPECT_EQ(ram(0x0862), 0x39) << "phase 3";
}

// The second entry with X = 4 leaves at once by the pushed Y, X and DB;
// with X = 2 it finishes slots 3 and 4.
TEST_F(Pool, NextSlotEntry) {
  for (uint8_t x : {4, 2}) {
    SetUp();
    for (int i = 0; i < 5; i++) slot(i, 0x04, 0x0040, 0x30);
    set16(0x42, 0);
    prog2_pushed_frame({0x03, 0x11, 0x22});  // PHB, PHX, PHY
    g_cpu.X = x;
    note_ram();
    EXPECT_EQ(fn_05_D330_M1X1(&g_cpu), 0u);
    Ram want = at_call();
    update(want, x + 1, 0);
    ram_is(want, std::to_string(x));
    EXPECT_EQ(g_cpu.S, 0x01F0);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(g_cpu.X, 0x11);
    EXPECT_EQ(g_cpu.Y, 0x22);
    EXPECT_EQ(g_cpu.DB, 0x03);
    if (x != 4) {
      EXPECT_EQ(ram(0x0B25 + 2), 0x04);
      EXPECT_EQ(ram(0x0B25 + 3), 0x05);
      EXPECT_EQ(ram(0x0B25 + 4), 0x05);
      sprite(0x70, 0x40, 0x30, 0x60, 2);
    }
  }
}

// A stop at the step to the next slot, on any pass, finishes there as the
// whole update.
TEST_F(Pool, ResumesAtTheNextSlotStep) {
  slot(0, 0x01, 0x0010, 0x20);
  slot(1, 0x05, 0x0140, 0x30);
  slot(2, 0x0A, 0x0080, 0x40);
  slot(3, 0x0C, 0x00C0, 0x50);
  slot(4, 0x09, 0x00E0, 0x60);
  set16(0x42, 0x0030);
  frame(3);
  EXPECT_GE(prog2_resume_check(fn_05_D300_M1X1, fn_05_D330_M1X1, 0x05D330, 3), 5);
}

}  // namespace
