// Bank $05's window box phases: the opening step $E0B3, the countdown
// $E1AF with its long jump out of the program, the closing step and
// tear-down $E11D, and the fill that runs on through bank $80.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t bank_05_E0B3_M1X1(CpuState* cpu);
uint32_t bank_05_E11D_M1X1(CpuState* cpu);
uint32_t bank_05_E1AF_M1X1(CpuState* cpu);

namespace {

using Ram = std::vector<uint8_t>;
using callee_model::put16;
using callee_model::w16;

// The three phases' steps over a model of work RAM (the direct page at 0):
// buffer A redrawn from the rectangle, the box sprites of $05:DFFD.
void redraw(Ram& m) {
  for (uint32_t i = 0; i < 0x200; i += 2) put16(m, 0x1F000 + i, 0x00FF);
  const uint16_t right = w16(m, 0x0B6F);
  const uint16_t w = (uint16_t)((right << 8 | right >> 8) | w16(m, 0x0B6D));
  for (uint16_t x = w16(m, 0x0B71); x != w16(m, 0x0B73); x += 2) put16(m, 0x1F000 + x, w);
}
bool no_steps(const Ram& m) { return m[0x0B6B] == 0 || m[0x0B6B] & 0x80; }
void resize_cells(Ram& m, int by) {  // by -1 opens, +1 closes
  put16(m, 0x0B6B, (uint16_t)(w16(m, 0x0B6B) - 1));
  put16(m, 0x0B6D, (uint16_t)(w16(m, 0x0B6D) + 2 * by));
  put16(m, 0x0B6F, (uint16_t)(w16(m, 0x0B6F) - 2 * by));
  put16(m, 0x0B71, (uint16_t)(w16(m, 0x0B71) + 4 * by));
  put16(m, 0x0B73, (uint16_t)(w16(m, 0x0B73) - 4 * by));
}
void resize(Ram& m, int by) {
  resize_cells(m, by);
  redraw(m);
}
void opening(Ram& m, const std::vector<uint8_t>& rom) {  // $E0B3
  if (no_steps(m))
    m[0x0B75]++;
  else
    resize(m, -1);
  callee_model::box_sprites(m, rom);
}
void closing(Ram& m, const std::vector<uint8_t>& rom) {  // $E11D
  if (!no_steps(m)) {
    resize(m, +1);
    callee_model::box_sprites(m, rom);
    return;
  }
  m[0x0B75] = 0;
  m[0x1201] = 0x0F;
  m[0x0776] = 0;
  m[0x1206] ^= 0x03;
  m[0x1207] ^= 0x10;
  callee_model::closing_transfer(m);
  callee_model::hide_sprites(m);
  m[0x1203] &= 0xF7;
}
void countdown(Ram& m, const std::vector<uint8_t>& rom) {  // $E1AF; $00:80DE counts
  if (--m[0x0F8A] == 0) {
    m[0x0B75]++;
    m[0x0B6B] = m[0x0F8A] = 0x10;
    if (m[0x0B77] == 2) {
      m[kCnt80DE]++;
      return;
    }
  }
  callee_model::box_sprites(m, rom);
}

class BoxPhases : public Prog2 {
 protected:
  // The box sprites' tables: no cells, the marker rows and tiles; $00:80DE
  // counts its calls and returns through the caller's return address.
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x05DFA9, {0x48, 0x58, 0x68, 0xE0, 0xE1});
      img.put(0x05DFAE, {0xFF});
      img.counter(0x0080DE, kCnt80DE, false);
    });
    g_cpu.PB = g_cpu.DB = 0x05;
  }
  // The rectangle (left, right, first and past-the-last line offsets), the
  // steps left, buffer A and the sprite buffer's marker entry marked.
  static void box(uint16_t steps, uint16_t left, uint16_t right, uint16_t first, uint16_t last) {
    set16(0x0B6B, steps);
    set16(0x0B6D, left);
    set16(0x0B6F, right);
    set16(0x0B71, first);
    set16(0x0B73, last);
    for (uint32_t i = 0; i < 0x200; i += 2) set16(0x1F000 + i, 0x5A5A);
    ram(0x0800) = 0xEE;
  }
  static uint16_t line(uint32_t offset) { return ram16(0x1F000 + offset); }
  // Buffer A: word w on the lines from first up to last, $00FF elsewhere.
  static void window_lines(uint16_t first, uint16_t last, uint16_t w) {
    for (uint16_t i = 0; i < 0x200; i += 2) EXPECT_EQ(line(i), i >= first && i < last ? w : 0x00FF) << std::hex << i;
  }
  static bool sprites_drawn() { return ram(0x0800) == 0x4C; }
  void is_model(void (*phase)(Ram&, const std::vector<uint8_t>&), const std::string& what) const {
    Ram want = at_call();
    phase(want, image_);
    ram_is(want, what);
  }
};

TEST_F(BoxPhases, OpeningStep) {
  box(0x0010, 0x0064, 0x00A4, 0x00C4, 0x00D0);
  ram(0x0B75) = 3;
  returned(call(bank_05_E0B3_M1X1), "a step");
  is_model(opening, "a step");
  EXPECT_EQ(ram16(0x0B6B), 0x000F);
  EXPECT_EQ(ram16(0x0B6D), 0x0062);
  EXPECT_EQ(ram16(0x0B6F), 0x00A6);
  EXPECT_EQ(ram16(0x0B71), 0x00C0);
  EXPECT_EQ(ram16(0x0B73), 0x00D4);
  window_lines(0x00C0, 0x00D4, 0xA662);
  EXPECT_EQ(ram(0x0B75), 3);
  EXPECT_TRUE(sprites_drawn());
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  // No steps left (0, or bit 7 set): the phase counter on, the box kept.
  for (uint16_t steps : {0x0000, 0x0080}) {
    box(steps, 0x0064, 0x00A4, 0x00C4, 0x00D0);
    ram(0x0B75) = 3;
    returned(call(bank_05_E0B3_M1X1), "no steps");
    is_model(opening, "no steps");
    EXPECT_EQ(ram(0x0B75), 4);
    EXPECT_EQ(ram16(0x0B6D), 0x0064);
    EXPECT_EQ(line(0x00C4), 0x5A5A);
    EXPECT_TRUE(sprites_drawn());
  }
  // A right position from $100 on: its high byte lands in the left one.
  box(0x0001, 0x0064, 0x0105, 0x00C4, 0x00D0);
  returned(call(bank_05_E0B3_M1X1), "right past $FF");
  is_model(opening, "right past $FF");
  window_lines(0x00C0, 0x00D4, 0x0763);
}

TEST_F(BoxPhases, ClosingStepAndTearDown) {
  box(0x0010, 0x0044, 0x00C4, 0x0084, 0x0110);
  returned(call(bank_05_E11D_M1X1), "a step");
  is_model(closing, "a step");
  EXPECT_EQ(ram16(0x0B6B), 0x000F);
  EXPECT_EQ(ram16(0x0B6D), 0x0046);
  EXPECT_EQ(ram16(0x0B6F), 0x00C2);
  EXPECT_EQ(ram16(0x0B71), 0x0088);
  EXPECT_EQ(ram16(0x0B73), 0x010C);
  window_lines(0x0088, 0x010C, 0xC246);
  EXPECT_TRUE(sprites_drawn());
  // No steps left: brightness full, the window bits toggled, the request,
  // every sprite hidden with its extra bits cleared, channel 3 off; the
  // box is not redrawn. The window bits' cells with every bit flipped too:
  // the toggles and the clear touch their own bits alone.
  for (uint16_t steps : {0x0000, 0x0081})
    for (uint8_t flip : {0x00, 0xFF}) {
      box(steps, 0x0064, 0x00A4, 0x00C4, 0x00D0);
      ram(0x0B75) = 5;
      ram(0x1201) = 0x03;
      ram(0x0776) = 0x44;
      ram(0x1206) = (uint8_t)(0x42 ^ flip);
      ram(0x1207) = (uint8_t)(0x11 ^ flip);
      ram(0x1203) = (uint8_t)(0xFF ^ flip);
      ram(0x0B76) = 0x01;
      for (int k = 0; k < 128; k++) {
        ram(0x0801 + 4 * k) = 0x20;
        ram(0x0C00 + 4 * k) = 0x03;
      }
      returned(call(bank_05_E11D_M1X1), "tear-down");
      is_model(closing, "tear-down");
      EXPECT_EQ(ram(0x0B75), 0);
      EXPECT_EQ(ram(0x1201), 0x0F);
      EXPECT_EQ(ram(0x0776), 0);
      EXPECT_EQ(ram(0x1206), (uint8_t)(0x41 ^ flip));
      EXPECT_EQ(ram(0x1207), (uint8_t)(0x01 ^ flip));
      EXPECT_EQ(ram(0x1203), (uint8_t)(0xF7 & (0xFF ^ flip)));
      EXPECT_EQ(ram(0x0B76), 0x02) << "the transfer request of $05:DDF3";
      for (int k = 0; k < 128; k++) {
        EXPECT_EQ(ram(0x0801 + 4 * k), 0xF0) << k;
        EXPECT_EQ(ram(0x0C00 + 4 * k), 0x00) << k;
      }
      EXPECT_EQ(ram(0x0800), 0xEE) << "no redraw";
      EXPECT_EQ(line(0x00C4), 0x5A5A);
    }
}

TEST_F(BoxPhases, CountdownAndTheLongJumpOut) {
  struct Case {
    const char* what;
    uint8_t f8a, marker;
    uint8_t f8a_after, b75_after;
    uint16_t steps_after;
    bool drawn, left;
  } cases[] = {
      {"counting", 0x02, 0x02, 0x01, 0x07, 0x0003, true, false},
      {"0 counts as 256", 0x00, 0x02, 0xFF, 0x07, 0x0003, true, false},
      {"expired", 0x01, 0x00, 0x10, 0x08, 0x0010, true, false},
      {"expired, marker 2: out to $00:80DE", 0x01, 0x02, 0x10, 0x08, 0x0010, false, true},
  };
  for (const Case& c : cases) {
    box(0x0003, 0x0064, 0x00A4, 0x00C4, 0x00D0);
    ram(0x0F8A) = c.f8a;
    ram(0x0B77) = c.marker;
    ram(0x0B75) = 0x07;
    ram(kCnt80DE) = 0;
    returned(call(bank_05_E1AF_M1X1), c.what);
    is_model(countdown, c.what);
    EXPECT_EQ(ram(0x0F8A), c.f8a_after) << c.what;
    EXPECT_EQ(ram(0x0B75), c.b75_after) << c.what;
    EXPECT_EQ(ram16(0x0B6B), c.steps_after) << c.what;
    EXPECT_EQ(sprites_drawn(), c.drawn) << c.what;
    EXPECT_EQ(ram(kCnt80DE), c.left ? 1 : 0) << c.what;
  }
}

// A closing step from start $00C8, end $00CC leaves the start past the end:
// the fill runs on, X counting up, its stores going through the bus at
// $7F:F000 + X, from X = $1000 on in bank $80 (low work RAM, then the
// registers), until X meets the end word, which the fill itself rewrites
// at $80:0B72-$0B75. Positions $90 and $02 make the word $0290, the bytes
// of the return address on the stack, so the routine still returns.
// Work RAM whole against the fill on the model (the end word read again
// at each pass, as the loop does), the sprites drawn after it, and the
// byte its store to WMDATA $2180 puts at the WMADD set before; every
// register write is the fill's, in order. Channel 1, which the fill's
// $420B store starts, moves one byte to a B-bus address nothing answers.
TEST_F(BoxPhases, AFillFromPastItsEndRunsThroughBank80) {
  box(0x0001, 0x008E, 0x0004, 0x00C8, 0x00CC);
  for (uint32_t a = 0x1F0CC; a < 0x20000; a++) ram(a) = 0x77;
  ram(0x10000) = 0x77;
  ram(0x1234) = ram(0x1235) = 0x77;
  const std::pair<uint16_t, uint8_t> set_up[] = {{0x4310, 0x00}, {0x4311, 0xFF}, {0x4312, 0x00}, {0x4313, 0x00},
                                                 {0x4314, 0x7E}, {0x4315, 0x01}, {0x4316, 0x00}, {0x2181, 0x00},
                                                 {0x2182, 0x80}, {0x2183, 0x01}};  // WMADD $7F:8000
  for (auto [reg, v] : set_up) cpu_write8(&g_cpu, 0x00, reg, v);
  IoWriteLog::start();
  returned(call(bank_05_E11D_M1X1), "the wrapping fill");
  IoWriteLog::stop();
  Ram want = at_call();
  resize_cells(want, +1);
  for (uint32_t i = 0; i < 0x200; i += 2) put16(want, 0x1F000 + i, 0x00FF);
  const uint16_t right = w16(want, 0x0B6F), word = (uint16_t)((right << 8 | right >> 8) | w16(want, 0x0B6D));
  Writes regs;
  uint32_t wmadd = 0x18000;
  for (uint16_t x = w16(want, 0x0B71); x != w16(want, 0x0B73); x += 2) {
    const uint32_t at = 0x7FF000u + x;
    const uint16_t off = (uint16_t)at;
    const uint8_t bytes[2] = {(uint8_t)word, (uint8_t)(word >> 8)};
    for (uint16_t k = 0; k < 2; k++) {
      const uint16_t a = (uint16_t)(off + k);
      if (at >> 16 == 0x7F) {
        want[0x10000 + a] = bytes[k];
      } else if (a < 0x2000) {
        want[a] = bytes[k];
      } else if (a < 0x6000) {
        regs.emplace_back(a, bytes[k]);
        if (a == 0x2180) want[wmadd++ & 0x1FFFF] = bytes[k];
      }
    }
  }
  callee_model::box_sprites(want, image_);
  ram_is(want, "the wrapping fill");
  EXPECT_EQ(IoWriteLog::writes(), regs);
  EXPECT_EQ(ram16(0x0B73), 0x9002) << "the end word as the fill through $80:0B72-$0B75 left it";
  for (uint32_t i = 0x0C8; i < 0x1000; i += 2) EXPECT_EQ(line(i), i >= 0xCC ? 0x0290 : 0x00FF) << std::hex << i;
  EXPECT_EQ(ram(0x1234), 0x90);
  EXPECT_EQ(ram(0x1235), 0x02);
  EXPECT_EQ(ram(0x10000), 0x77) << "bank $7F below $F000 untouched";
  const Writes& w = IoWriteLog::writes();
  auto wrote = [&](uint16_t reg, uint8_t v) { return std::find(w.begin(), w.end(), std::make_pair(reg, v)) != w.end(); };
  EXPECT_TRUE(wrote(0x2100, 0x90));
  EXPECT_TRUE(wrote(0x4201, 0x02));
  EXPECT_TRUE(sprites_drawn());
}

}  // namespace
