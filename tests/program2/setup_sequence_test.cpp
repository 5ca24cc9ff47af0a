// Program 2, bank $03 on the machine: the set-up sequence $C2D7 with its
// RTS $C33A, the object buffer clearing $C33B and $C354, and the video
// load $C366. Bank $04's fill and load run translated, so video memory is
// checked after the transfers.
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_C2D7_M1X1(CpuState* cpu);
uint32_t fn_03_C33A_M1X1(CpuState* cpu);
uint32_t fn_03_C33B_M1X1(CpuState* cpu);
uint32_t bank_03_C354_M1X1(CpuState* cpu);
uint32_t fn_03_C366_M1X1(CpuState* cpu);

namespace {

class SetUpSequence : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x078000, {0x11, 0x22});
      img.put(0x07BFFE, {0x33, 0x44});
    });
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
    // No entry hidden before the run (the pattern holds $F0 at some).
    for (uint32_t a = 0x0801; a < 0x0A00; a += 4)
      if (ram(a) == 0xF0) ram(a) = 0xF1;
  }
  // Models of the runs, from the routines' descriptions.
  // $03:C33B.
  static void clear(Ram& m) {
    for (uint32_t x = 0; x < 0x100; x += 4) {
      m[0x0801 + x] = m[0x0901 + x] = 0xF0;
      m[0x0C00 + x] = m[0x0D00 + x] = 0;
    }
  }
  // $03:C354.
  static void hide_eight(Ram& m) {
    for (uint32_t y = 0xD0; y != 0xF0; y += 4) m[0x0801 + y] = 0xF0;
  }
  // $03:C366 (bank $04's load writes only video memory).
  static void load(Ram& m) {
    for (uint32_t a : {0x0BA5u, 0x0F06u, 0x0ED1u, 0x0E40u, 0x0E41u, 0x0E42u, 0x0EDCu}) m[a] = 0;
    if (m[0x0E66]) {
      m[0x0E66] = 0;
    } else {
      m[0x03B8] = m[0x0237];
      m[0x03AD] = m[0x0219];
    }
    m[0x0E] = 0;
  }
  // $03:C2D7; bank $04's fill leaves its source bytes $0000-$0001 zero.
  static void sequence(Ram& m) {
    m[0x0000] = m[0x0001] = 0;
    clear(m);
    load(m);
    m[0x0E7F] = 0;
    m[0x0774] = 1;
    if (!m[0x0E4F]) return;
    clear(m);
    m[0x0E7E] = (uint8_t)(((m[0x1201] ^ 0x0F) << 4) | 0x0F);
    hide_eight(m);
    if (m[0x1201] == 0x0F) m[0x0E4F] = 0;
  }
  // Entries whose vertical position is $F0, of $0800-$09FF.
  static int hidden() {
    int n = 0;
    for (uint32_t a = 0x0801; a < 0x0A00; a += 4) n += ram(a) == 0xF0;
    return n;
  }
};

TEST_F(SetUpSequence, Sequence) {
  struct Case {
    uint8_t v0e4f, v1201;
    uint8_t v0e7e, v0e4f_after;
  } cases[] = {
      {0x00, 0x05, 0x5A, 0x00}, {0x01, 0x00, 0xFF, 0x01}, {0x01, 0x05, 0xAF, 0x01},
      {0x01, 0x0F, 0x0F, 0x00}, {0x01, 0x1F, 0x0F, 0x01},
      // The brightness' high bits shift out.
      {0x01, 0xE0, 0xFF, 0x01}, {0x01, 0x8F, 0x0F, 0x01},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E4F) = c.v0e4f;
    ram(0x1201) = c.v1201;
    ram(0x0E7E) = 0x5A;
    ram(0x0E7F) = 0x5A;
    ram(0x0E66) = 0;
    ram(0x0237) = 0x37;
    ram(0x0219) = 0x19;
    returned(call(fn_03_C2D7_M1X1), "set-up sequence");
    Ram want = at_call();
    sequence(want);
    ram_is(want, "set-up sequence");
    EXPECT_EQ(ram(0x0E7E), c.v0e7e) << (int)c.v1201;
    EXPECT_EQ(ram(0x0E4F), c.v0e4f_after) << (int)c.v1201;
    EXPECT_EQ(ram(0x0E7F), 0) << (int)c.v1201;
    EXPECT_EQ(ram(0x0774), 1) << (int)c.v1201;
    EXPECT_EQ(hidden(), 128) << (int)c.v1201;
    // X and Y as bank $04's load leaves them: the clearing routines put
    // back what they saved.
    EXPECT_EQ(g_cpu.X, 0x01) << (int)c.v1201;
    EXPECT_EQ(g_cpu.Y, 0x01) << (int)c.v1201;
    EXPECT_EQ(ram(0x0C00), 0) << (int)c.v1201;
    EXPECT_EQ(ram(0x0DFC), 0) << (int)c.v1201;
    EXPECT_EQ(ram(0x03B8), 0x37) << (int)c.v1201;
    EXPECT_EQ(ram(0x03AD), 0x19) << (int)c.v1201;
    // Bank $04's fill, then its 16 KB load from $07:8000.
    EXPECT_EQ(g_ppu->vram[0x0000], 0x0024);
    EXPECT_EQ(g_ppu->vram[0x0BFF], 0x0024);
    EXPECT_EQ(g_ppu->vram[0x5878], 0x0028);
    EXPECT_EQ(g_ppu->vram[0x5FFF], 0x0028);
    EXPECT_EQ(g_ppu->vram[0x6000], 0x2211);
    EXPECT_EQ(g_ppu->vram[0x7FFF], 0x4433);
    EXPECT_EQ(g_ppu->vram[0x0C00], 0xABCD);
  }
}

// Each clearing routine pulls the index register it saved last, so it
// leaves N and Z as that register gives them: zero, negative and neither.
TEST_F(SetUpSequence, BufferClearing) {
  for (uint8_t x : {0x37, 0x00, 0x80}) {
    SetUp();
    g_cpu.X = x;
    g_cpu.Y = 0x44;
    returned(call(fn_03_C33B_M1X1));
    Ram want = at_call();
    clear(want);
    ram_is(want, "$C33B");
    EXPECT_EQ(hidden(), 128);
    // One side byte per entry, at the entry's offset from $0C00 / $0D00.
    for (uint32_t a = 0x0C00; a < 0x0E00; a++) EXPECT_EQ(ram(a), a % 4 ? at_call()[a] : 0) << std::hex << a;
    EXPECT_EQ(ram(0x0800), at_call()[0x0800]) << "only the vertical positions";
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.Y, 0x44);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xF0);
    EXPECT_EQ(g_cpu.flag_z, x == 0) << "X = " << (int)x;
    EXPECT_EQ(g_cpu.flag_n, x >= 0x80) << "X = " << (int)x;
  }
  for (uint8_t y : {0x81, 0x00, 0x37}) {
    SetUp();
    g_cpu.X = 0x44;
    g_cpu.Y = y;
    const std::vector<uint8_t> before = ram_now();
    returned(call(bank_03_C354_M1X1));
    Ram want = at_call();
    hide_eight(want);
    ram_is(want, "$C354");
    EXPECT_EQ(changed_outside(before, {{0x08D1, 0x08D1},
                                       {0x08D5, 0x08D5},
                                       {0x08D9, 0x08D9},
                                       {0x08DD, 0x08DD},
                                       {0x08E1, 0x08E1},
                                       {0x08E5, 0x08E5},
                                       {0x08E9, 0x08E9},
                                       {0x08ED, 0x08ED}}),
              std::vector<uint32_t>{});
    EXPECT_EQ(hidden(), 8);
    EXPECT_EQ(g_cpu.Y, y);
    EXPECT_EQ(g_cpu.X, 0x44);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xF0);
    EXPECT_EQ(g_cpu.flag_z, y == 0) << "Y = " << (int)y;
    EXPECT_EQ(g_cpu.flag_n, y >= 0x80) << "Y = " << (int)y;
  }
}

TEST_F(SetUpSequence, VideoLoadAndStateCells) {
  for (uint8_t v0e66 : {0x00, 0x03}) {
    SetUp();
    for (uint16_t a : {0x0BA5, 0x0F06, 0x0ED1, 0x0E40, 0x0E41, 0x0E42, 0x0EDC, 0x03B8, 0x03AD}) ram(a) = 0x5A;
    ram(0x000E) = 0x5A;
    ram(0x0E66) = v0e66;
    ram(0x0237) = 0x37;
    ram(0x0219) = 0x19;
    returned(call(fn_03_C366_M1X1));
    Ram want = at_call();
    load(want);
    ram_is(want, "$C366");
    for (uint16_t a : {0x0BA5, 0x0F06, 0x0ED1, 0x0E40, 0x0E41, 0x0E42, 0x0EDC}) EXPECT_EQ(ram(a), 0) << std::hex << a;
    EXPECT_EQ(ram(0x000E), 0);
    EXPECT_EQ(ram(0x0E66), 0);
    EXPECT_EQ(ram(0x03B8), v0e66 ? 0x5A : 0x37);
    EXPECT_EQ(ram(0x03AD), v0e66 ? 0x5A : 0x19);
    EXPECT_EQ(g_cpu.A & 0xFF, v0e66 ? v0e66 : 0x19);
    EXPECT_EQ(g_cpu.X, 0x01);
    EXPECT_EQ(g_ppu->vram[0x6000], 0x2211);
    EXPECT_EQ(g_ppu->vram[0x5FFF], 0xABCD);
  }
}

// $C33A on its own: the RTS that ends the sequence, a routine of its own
// that changes nothing.
TEST_F(SetUpSequence, FinalReturnOnItsOwn) { lone_return(fn_03_C33A_M1X1, "$C33A"); }

TEST_F(SetUpSequence, StopAtTheReturnResumes) {
  ram(0x0E4F) = 1;
  ram(0x1201) = 0x0F;
  frame(2);
  // The stops past the video transfers, in the run's last master cycles.
  const uint64_t m0 = g_cpu.master_cycles;
  Prog2Resume rs(fn_03_C2D7_M1X1);
  const uint64_t total = g_cpu.master_cycles - m0;
  int checked = 0;
  for (uint64_t d = total - 400; d < total; d++) {
    if (!rs.stop(d) || !rs.stopped_at(0x03C33A)) continue;
    rs.finish(fn_03_C33A_M1X1, d);
    checked++;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
