// Bank $04's wave offset table and the front half of its command dispatch
// on the machine.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_04_88BF_M1X1(CpuState* cpu);
uint32_t bank_04_8E15_M1X0(CpuState* cpu);

namespace {

// Wave table words at byte offsets of the table at $04:8949.
struct WaveWord {
  uint16_t at, word;
};

class Wave : public Prog2 {
 protected:
  void with_table(std::initializer_list<WaveWord> words) {
    std::vector<WaveWord> w(words);
    boot([&](Prog2Image& img) {
      for (const WaveWord& x : w) img.word(0x048949 + x.at, x.word);
    });
  }
  static uint16_t entry(int k) { return ram16(0x12000 + 2 * k); }
};

TEST_F(Wave, SignedOffsetsFromBitsSevenToFourteenWrappingThePhase) {
  both_carries_afresh([&] {
    // From phase $01FC the entries read offsets $01FC, $000C, $001C, ...
    with_table({{0x01FC, 0x4000}, {0x000C, 0x3F80}, {0x001C, 0x007F}, {0x002C, 0x8100}, {0x01FA, 0x7FFF}});
    set16(0x0EEC, 0x01FC);
    set16(0x0EFD, 0x0100);
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    returned(call(fn_04_88BF_M1X1, 3));
    Ram want = at_call();
    callee_model::wave_table(want, image_);
    ram_is(want, "the wave table");
    EXPECT_EQ(entry(0), 0x0100 - 128 + 8);
    EXPECT_EQ(entry(1), 0x0100 + 127 + 8);
    EXPECT_EQ(entry(2), 0x0108) << "bit 7 of $007F is clear";
    EXPECT_EQ(entry(3), 0x0108 + 2) << "$8100: bit 15 plays no part";
    for (int k = 4; k < 32; k++) EXPECT_EQ(entry(k), 0x0108) << k;
    for (int k = 32; k < 256; k++) ASSERT_EQ(entry(k), entry(k % 32)) << k;
    EXPECT_EQ(ram16(0x0EEC), 0x0000);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(ram(0xF6), 0);
    EXPECT_EQ(ram16(0xF7), 0x0040);
    EXPECT_TRUE(writes().empty());
  });
}

TEST_F(Wave, BaseWrapsAndThePhaseMovesTwoWordsACall) {
  both_carries_afresh([&] {
    with_table({{0x0004, 0x0080}});
    set16(0x0EEC, 0x0000);
    set16(0x0EFD, 0xFFF8);
    g_cpu.PB = 0x04;
    returned(call(fn_04_88BF_M1X1, 3));
    Ram want = at_call();
    callee_model::wave_table(want, image_);
    ram_is(want, "the first call");
    EXPECT_EQ(entry(0), 0x0000) << "an offset of 0 plus $FFF8 plus 8";
    EXPECT_EQ(ram16(0x0EEC), 0x0004);
    returned(call(fn_04_88BF_M1X1, 3));
    want = at_call();
    callee_model::wave_table(want, image_);
    ram_is(want, "the second call");
    EXPECT_EQ(entry(0), 0x0001) << "the next call starts at the next two words";
    EXPECT_EQ(ram16(0x0EEC), 0x0008);
  });
}

// The phase steps by 4 below $200 whatever bits it holds: from $01B0 (bits
// 4, 5, 7 and 8) to $01B4, from $01FC round to 0.
TEST_F(Wave, PhaseStepsWhateverItsBits) {
  for (auto [phase, after] :
       {std::pair<uint16_t, uint16_t>{0x01B0, 0x01B4}, {0x01FC, 0x0000}, {0x004C, 0x0050}}) {
    with_table({{0x01B0, 0x4000}, {0x01C0, 0x3F80}});
    set16(0x0EEC, phase);
    set16(0x0EFD, 0x0100);
    g_cpu.PB = 0x04;
    returned(call(fn_04_88BF_M1X1, 3));
    Ram want = at_call();
    callee_model::wave_table(want, image_);
    ram_is(want, "from phase " + std::to_string(phase));
    EXPECT_EQ(ram16(0x0EEC), after) << phase;
  }
}

// The code at $04:8E40 jumps through dp $00; the handler notes A, X, Y and
// the data bank it finds, then pulls the byte the front half pushed and
// returns to the caller.
class Dispatch : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x048E40, {0x6C, 0x00, 0x00});  // JMP ($0000)
      img.word(0x048E43 + 6, 0x9F00);
      img.word(0x048E43 + 4, 0x9E00);
      img.word(0x048E43 + 0x79, 0x9E00);
      const std::vector<uint8_t> handler = {0x8F, 0x00, 0x1F, 0x7E, 0x8A, 0x8F, 0x01, 0x1F, 0x7E, 0x98, 0x8F,
                                            0x02, 0x1F, 0x7E, 0x8B, 0x68, 0x8F, 0x03, 0x1F, 0x7E, 0xAB, 0x6B};
      img.put(0x049E00, handler);
      img.put(0x049F00, handler);
    });
  }
};

TEST_F(Dispatch, CommandPicksTheHandlerAndTheHandlersPullRestoresTheBank) {
  struct Case {
    uint8_t command;
    uint8_t handler_hi;
    int a_high = -1;  // the accumulator's high byte at the call, when set
  } cases[] = {{0x86, 0x9F}, {0x06, 0x9F}, {0x84, 0x9E},
               // Only bits 0-6 of the command, none of the high byte the
               // 16-bit AND sees, give the offset.
               {0x79, 0x9E, 0xFF}, {0xF9, 0x9E, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    if (c.a_high >= 0) g_cpu.A = (uint16_t)(c.a_high << 8 | (g_cpu.A & 0xFF));
    ram(0xFA) = 0x00;
    ram(0xFB) = 0x18;
    ram(0xFC) = 0x7E;
    ram(0x1806) = c.command;  // pointer + Y + 2
    ram(0x1804) = 0x02;       // the command at Y itself
    ram(0x9E) = 0x21;
    ram(0xF7) = 0x35;
    g_cpu.flag_x = 0;
    g_cpu.X = 0x1234;
    g_cpu.Y = 0x0004;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    returned(call(bank_04_8E15_M1X0, 3), "a balanced return through the handler's RTL");
    EXPECT_EQ(g_cpu.DB, 0x03) << "the handler's PLB pulled the caller's bank";
    // The pointer's copy and the handler address; the handler's notes: A
    // (the second handler byte), X, Y and the data bank $04.
    ram_is({{0xF3, 0x00}, {0xF4, 0x18}, {0xF5, 0x7E}, {0x00, 0x00}, {0x01, c.handler_hi},
            {0x1F00, c.handler_hi}, {0x1F01, 0x21}, {0x1F02, 0x35}, {0x1F03, 0x04}},
           "command " + std::to_string(c.command));
  }
}

}  // namespace
