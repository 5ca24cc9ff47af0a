// Bank $04's tile-string writers on the machine: the fixed strings, the
// patch that follows the map cursor, the column beside the caller's and the
// frame records of the second buffer.
#include <sstream>
#include <string>
#include <vector>

#include "callee_models.h"
#include "program2_fixture.h"
#include "runtime/core/common_cpu_infra.h"
#include "tests/common/io_write_lists.h"

uint32_t fn_04_8895_M1X1(CpuState* cpu);
uint32_t bank_04_8CEE_M1X1(CpuState* cpu);
uint32_t fn_04_8D71_M0X0(CpuState* cpu);
uint32_t fn_04_93B4_M1X1(CpuState* cpu);
uint32_t fn_04_88BC_M1X1(CpuState* cpu);
uint32_t fn_04_9483_M0X0(CpuState* cpu);

namespace {

using Strings = Prog2;

TEST_F(Strings, FixedStringByTheStateByteWithYWrapping) {
  boot([](Prog2Image& img) {
    for (int i = 0; i < 14; i++) {
      img.put(0x048877 + i, {(uint8_t)(0x10 + i)});
      img.put(0x048886 + i, {(uint8_t)(0x40 + i)});
    }
    img.put(0x048877 + 14, {0xFF});
    img.put(0x048886 + 14, {0xFF});
  });
  struct Case {
    uint8_t e753, y;
    uint8_t first;  // the string's first byte
  } cases[] = {{0, 0xF8, 0x10}, {1, 0x10, 0x40}, {0x80, 0x00, 0x40}};
  for (const Case& c : cases) {
    std::memset(&g_ram[0x1700], 0x77, 0x200);
    ram(0x0753) = c.e753;
    g_cpu.Y = c.y;
    g_cpu.X = 0x5A;
    g_cpu.PB = 0x04;
    returned(call(fn_04_8895_M1X1, 3));
    // The string and its end byte at $1702 + Y, Y wrapping; the fill offset
    // stays the caller's.
    Ram want = at_call();
    for (int i = 0; i < 15; i++) want[0x1702 + (uint8_t)(c.y + i)] = (uint8_t)(i < 14 ? c.first + i : 0xFF);
    ram_is(want, "Y = " + std::to_string(c.y));
    EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y + 15));
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xFF);
    EXPECT_EQ(g_cpu.DB, 0x03);
  }
}

TEST_F(Strings, PatchAddressesFollowTheCursorAcrossScreens) {
  both_carries_afresh([&] {
    boot([](Prog2Image& img) {
      img.word(0x048CEA, 0xB000);
      img.word(0x048CEC, 0xB026);
      for (int s = 0; s < 2; s++) {
        for (int k = 0; k < 18; k++) img.word(0x04B000 + 0x26 * s + 2 * k, (uint16_t)(0x1000 * (s + 1) + k));
        img.word(0x04B000 + 0x26 * s + 36, 0xFFFF);
      }
    });
    struct Case {
      uint16_t ef4, ef4_after, a0, a1, a2;
    } cases[] = {
        {0x001E, 0x001E, 0x02DF, 0x06C0, 0x06C1}, {0x041E, 0x041E, 0x06DF, 0x02C0, 0x02C1},
        {0x001F, 0x001F, 0x02C0, 0x02C1, 0x02C2}, {0x001D, 0x001D, 0x02DE, 0x02DF, 0x02E0},
        {0x0020, 0x0400, 0x06C1, 0x06C2, 0x06C3},
        // The row bits and bits 11-15 set beside the overflow bit, then
        // clear with every column bit and the screen bit set; the overflow
        // with every other bit set.
        {0xFBE0, 0x0FC0, 0x0281, 0x0282, 0x0283}, {0xF41F, 0xF41F, 0x06C0, 0x06C1, 0x06C2},
        {0x043F, 0x001F, 0x02C0, 0x02C1, 0x02C2}, {0xFBDF, 0xFBDF, 0x0E80, 0x0E81, 0x0E82},
        // Rows whose addresses hold bit 8 (rows 24-31) and bit 11, without
        // and with the wrap into the other screen.
        {0x0045, 0x0045, 0x0306, 0x0307, 0x0308}, {0x081E, 0x081E, 0x0ADF, 0x0EC0, 0x0EC1},
        {0xFF1E, 0xFF1E, 0x01DF, 0x05C0, 0x05C1},
    };
    // Only bit 0 of $0EE6 picks the stripe.
    for (const Case& c : cases)
      for (uint8_t e6 : {0xF0, 0xF1, 0x0E, 0x0F}) {
        const uint8_t stripe = e6 & 1;
        set16(0x0EF4, c.ef4);
        set16(0x1700, 0x0020);
        ram(0x0EE6) = e6;
        g_cpu.PB = 0x04;
        returned(call(bank_04_8CEE_M1X1, 3));
        // The stripe copied with its end word, the three addresses over its
        // first words (high byte first), the pointer in direct page $F3-$F5,
        // the fill offset short of the end word, the cursor and the cells.
        const uint16_t addr[3] = {c.a0, c.a1, c.a2};
        Ram want = at_call();
        for (int k = 0; k < 18; k++) put16(want, 0x1722 + 2 * k, (uint16_t)(0x1000 * (stripe + 1) + k));
        put16(want, 0x1722 + 36, 0xFFFF);
        for (int r = 0; r < 3; r++) put16(want, 0x1722 + 12 * r, (uint16_t)(addr[r] << 8 | addr[r] >> 8));
        put16(want, 0x00F3, (uint16_t)(0xB000 + 0x26 * stripe));
        want[0x00F5] = 0x04;
        put16(want, 0x1700, 0x0020 + 36);
        put16(want, 0x0EF4, c.ef4_after);
        want[0x0EE6] = 0;
        want[0x0773] = 6;
        std::ostringstream what;
        what << std::hex << "cursor " << c.ef4 << " stripe " << (int)stripe;
        ram_is(want, what.str());
        EXPECT_EQ(g_cpu.A & 0xFF, 6);
        EXPECT_EQ(g_cpu.flag_m, 1);
        EXPECT_EQ(g_cpu.flag_x, 1);
        EXPECT_EQ(g_cpu.DB, 0x03);
      }
  });
}

TEST_F(Strings, ColumnBesideTheCallersByTheWordBeforeTheFill) {
  enum Kind { kNone, kFirst, kSecond };
  struct Case {
    uint16_t word;
    uint8_t ece, ecf;
    uint16_t dp43, ecc;
    Kind kind;
    uint16_t addr;
    uint16_t ece_after;  // the word $0ECE-$0ECF
  } cases[] = {
      {0x0024, 0, 0, 0, 0x0400, kFirst, 0x035F, 0x0001}, {0x10A4, 0, 1, 0, 0x0000, kFirst, 0x075F, 0x0101},
      {0x0024, 1, 1, 0, 0x0400, kNone, 0, 0x0101},       {0x0A08, 0, 1, 0, 0x0000, kNone, 0, 0x0000},
      {0x0A08, 1, 1, 0, 0x0123, kSecond, 0x0463, 0},     {0x0A08, 1, 1, 5, 0x0000, kSecond, 0x0340, 0},
      {0x0A08, 1, 0, 5, 0x0123, kNone, 0, 0x0001},       {0x0A09, 0, 1, 0, 0x0123, kNone, 0, 0x0100},
      // $0ECE is a byte: $0ECF beside it, all set, does not hold the first
      // kind back; and every bit of $0ECE holds it. Only bits 0-4 and 10 of
      // $0ECC less 1 place the column.
      {0x0024, 0, 0xFF, 0, 0x0124, kFirst, 0x0343, 0xFF01},
      {0x10A4, 0xFE, 0x01, 0, 0x0000, kNone, 0, 0x01FE},
  };
  for (const Case& c : cases) {
    SetUp();
    std::memset(&g_ram[0x1700], 0x77, 0x40);
    set16(0x1700, 0x0010);
    set16(0x1A00, 0x0020);
    set16(0x19F8 + 0x20, c.word);
    ram(0x0ECE) = c.ece;
    ram(0x0ECF) = c.ecf;
    set16(0x0043, c.dp43);
    set16(0x0ECC, c.ecc);
    g_cpu.flag_m = g_cpu.flag_x = 0;
    cpu_mirrors_to_p(&g_cpu);
    returned(call(fn_04_8D71_M0X0, 3));
    EXPECT_EQ(g_cpu.flag_m, 0);
    // The two flags, and for a queued column its record (address high byte
    // first, control $0780, four tiles), the end word and the fill offset.
    Ram want = at_call();
    put16(want, 0x0ECE, c.ece_after);
    if (c.kind != kNone) {
      want[0x1712] = (uint8_t)(c.addr >> 8);
      want[0x1713] = (uint8_t)c.addr;
      want[0x1714] = 0x80;
      want[0x1715] = 0x07;
      const uint16_t first[4] = {0x0A0D, 0x0A1D, 0x0A0F, 0x0A1F}, second[4] = {0x0A0C, 0x0A1C, 0x0A0E, 0x0A1E};
      for (int t = 0; t < 4; t++) put16(want, 0x1716 + 2 * t, (c.kind == kFirst ? first : second)[t]);
      put16(want, 0x171E, 0xFFFF);
      put16(want, 0x1700, 0x001C);
    }
    std::ostringstream what;
    what << std::hex << "word " << c.word << " at " << c.ecc;
    ram_is(want, what.str());
  }
}

// The frame records: the code jumping to $93B4 pushed DB, X and Y.
class FrameRecords : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Colour n of the table is n, the two pairs' sprite palettes differ.
      for (int n = 0; n < 8; n++) img.word(0x0499ED + 2 * n, (uint16_t)n);
      img.word(0x0499FD, 0x1111);
      img.word(0x0499FD + 0x40, 0x2222);
      img.word(0x04927E, 0x0000);
      img.word(0x049280, 0x0006);
      img.word(0x04947C, 0x000C);  // the 256th offset, where $0E21 = 0 reaches
      put_block(img, 0x049DAD, {0x1109, 0x0280});
      put_block(img, 0x049DEB, {0x2209});
      put_block(img, 0x049DF1, {0x3309, 0x3310});
      put_block(img, 0x049DF7, {0x4409});
      put_block(img, 0x04AD6F, {0x5509});
      put_block(img, 0x04AD9B, {0x6609, 0x6610});
    });
  }
  static void put_block(Prog2Image& img, uint32_t a24, std::vector<uint16_t> words) {
    words.push_back(0xFFFF);
    for (size_t i = 0; i < words.size(); i++) img.word(a24 + 2 * (uint32_t)i, words[i]);
  }
  void run(uint8_t e21, uint8_t e22, TrovikEntryFn fn = fn_04_93B4_M1X1) {
    set16(0x1A00, 0x0010);
    ram(0x0E21) = e21;
    ram(0x0E22) = e22;
    ram(0x073C) = 5;
    ram(0x0756) = 2;
    // What the fixed colour reads besides $0744: the table colour (dp $BA
    // for number 0), the first pair's palette, no hold.
    ram(0x0743) = ram(0x075A) = ram(0xBA) = 0;
    ram(0x0753) = ram(0x0254) = 0;
    g_cpu.PB = 0x04;
    frame(3);
    uint16_t s = g_cpu.S;
    kit_push8(&g_cpu, 0x03);
    kit_push8(&g_cpu, 0x12);
    kit_push8(&g_cpu, 0x34);
    cpu_tailcall_inherit_return_context(s, 3);
    g_cpu.DB = 0x04;
    // BG2's vertical scroll elsewhere: the closing's two zero writes show.
    cpu_write8(&g_cpu, 0x00, 0x2110, 0x5A);
    cpu_write8(&g_cpu, 0x00, 0x2110, 0x01);
    mark_ = ppu_rasterFieldInfo(1).count;
    note_ram();
    IoWriteLog::start();
    returned(fn(&g_cpu));
    IoWriteLog::stop();
  }
  // Every register write of the run, in its order: step 14's two zero
  // writes to BG2VOFS, nothing before or after them (the scene chain and
  // the fixed colour keep to work RAM), and the scroll 0.
  static void closing_writes(const std::string& what) {
    IoWriteList want;
    io_list_add(want, {{0x2110, 0x00}, {0x2110, 0x00}});
    EXPECT_EQ(io_writes_mismatch(IoWriteLog::writes(), want), "") << what;
    EXPECT_EQ(g_ppu->regs.vofs[1], 0) << what;
  }
  // Steps 8-14 on the model from the words the records left (none for the
  // tail entry): the fill offset, the scene chain $04:95E2, the palette
  // request and colour set-up around the fixed colour $04:9A88 with $0756
  // = 1, and the closing cells.
  Ram closing(uint16_t fill, const std::vector<uint16_t>& words, uint8_t e22, uint8_t colour) const {
    Ram m = at_call();
    for (size_t i = 0; i < words.size(); i++) put16(m, 0x1A02 + 0x10 + 2 * (uint32_t)i, words[i]);
    put16(m, 0x1A00, fill);
    callee_model::scene_build(m, image_);
    m[0x073C]--;    // step 10
    m[0x1200] = 1;  // the chain's, then step 10's
    m[0x1000] = m[0x1001] = 0;
    m[0x00EB] = m[0x0756];
    m[0x0756] = 1;
    m[0x0744] = (uint8_t)((e22 & 0xF0) ? 4 : 0);
    if (e22 == 2) m[0x0744] = 3;
    EXPECT_EQ(m[0x0744], colour);
    callee_model::fixed_colour(m, image_);
    m[0x1200]--;
    m[0x0756] = m[0x00EB];
    m[0x0E22] = 0;
    m[0x120B] = 0x17;
    m[0x0773] = 6;
    m[0x0E20] = m[0x0EDE] = m[0x0ED2] = m[0x0ED3] = 0;
    return m;
  }
  static std::vector<uint16_t> buffer() {
    std::vector<uint16_t> out;
    for (uint16_t a = 0x1A02 + 0x10; a < 0x1A02 + ram16(0x1A00); a += 2) out.push_back(ram16(a));
    return out;
  }
};

const std::vector<uint16_t> kFrame = {0xC709, 0x12C0, 0x30A2, 0xD809, 0x12C0, 0x70A2,
                                      0xA809, 0x1E40, 0x3078, 0x080B, 0x1E40, 0xB078};

std::vector<uint16_t> joined(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out = kFrame;
  for (const auto& p : parts) {
    if (!out.empty() && out.back() == 0xFFFF) out.pop_back();
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

TEST_F(FrameRecords, BlocksByNumberAndMode) {
  const std::vector<uint16_t> fixed = {0x1109, 0x0280, 0xFFFF}, extra1 = {0x5509, 0xFFFF},
                              extra2 = {0x6609, 0x6610, 0xFFFF};
  struct Case {
    uint8_t e21, e22;
    std::vector<uint16_t> words;
    uint8_t colour;  // the colour number $04:9A88 takes from $0744
    int e23 = -1;    // the byte above the mode, when set
  } cases[] = {
      {2, 0x11, joined({fixed, {0x3309, 0x3310, 0xFFFF}, extra1, extra2}), 4},
      {1, 0x16, joined({fixed, {0x2209, 0xFFFF}}), 4},
      {1, 0x40, joined({fixed, {0x2209, 0xFFFF}, extra2}), 4},
      {1, 0x02, joined({fixed, {0x2209, 0xFFFF}}), 3},
      {0, 0x00, joined({fixed, {0x4409, 0xFFFF}}), 0},
      // The mode is a byte: the one above it, all set, changes no test;
      // and the bits no test looks at decide nothing.
      {2, 0x11, joined({fixed, {0x3309, 0x3310, 0xFFFF}, extra1, extra2}), 4, 0xFF},
      {1, 0x16, joined({fixed, {0x2209, 0xFFFF}}), 4, 0xFF},
      {1, 0x0F, joined({fixed, {0x2209, 0xFFFF}}), 0, 0xFF},
      {1, 0xA8, joined({fixed, {0x2209, 0xFFFF}, extra2}), 4, 0x00},
      {1, 0x57, joined({fixed, {0x2209, 0xFFFF}, extra2}), 4, 0x3A},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // $11 and $16 with each other bit: neither; bits 5 and 7 alone: the
  // high nibble.
  for (uint8_t e22 : {0x13, 0x15, 0x19, 0x31, 0x51, 0x91, 0x17, 0x1E, 0x36, 0x56, 0x96, 0x20, 0x80})
    all.push_back({1, e22, joined({fixed, {0x2209, 0xFFFF}, extra2}), 4});
  for (const Case& c : all) {
    SetUp();
    if (c.e23 >= 0) ram(0x0E23) = (uint8_t)c.e23;
    run(c.e21, c.e22);
    EXPECT_EQ(buffer(), c.words) << (int)c.e21 << " " << std::hex << (int)c.e22;
    EXPECT_EQ(ram(0x0EE0), 0x20 + c.colour) << std::hex << (int)c.e22;
    EXPECT_EQ(ram16(0x11E0), 0x1111) << "$0756 is 1 during the colour set-up";
    EXPECT_EQ(ram(0x073C), 5) << "the scene build advanced it, the frame records took it back";
    EXPECT_EQ(ram(0x1200), 1) << "set, incremented by the sprite palette, then decremented";
    Ram want = closing((uint16_t)(0x10 + 2 * c.words.size()), c.words, c.e22, c.colour);
    put16(want, 0x0ECB, 0);
    put16(want, 0x1310, 0);
    put16(want, 0x1312, 0);
    ram_is(want, "mode " + std::to_string(c.e22));
    closing_writes("mode " + std::to_string(c.e22));
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(FrameRecords, ClearsTheDisplayCells) {
  for (uint16_t a :
       {0x0ECB, 0x0ECC, 0x1310, 0x1311, 0x1312, 0x1313, 0x0E20, 0x0EDE, 0x0ED2, 0x0ED3, 0x1000, 0x1001})
    ram(a) = 0x99;
  run(1, 0);
  const std::vector<uint16_t> words = buffer();
  Ram want = closing((uint16_t)(0x10 + 2 * words.size()), words, 0, 0);
  for (uint16_t a : {0x0ECB, 0x0ECC, 0x1310, 0x1311, 0x1312, 0x1313}) want[a] = 0;
  ram_is(want, "the display cells");
  closing_writes("the display cells");
}

// $9483 entered on its own (M0X0, Y the new fill offset, the same three
// bytes pushed): the fill offset from Y and the closing steps, none of the
// records or of $93B4's own clears.
TEST_F(FrameRecords, TailEntryStoresYAsTheFillOffset) {
  struct Case {
    uint8_t e22, colour;
  } cases[] = {{0x11, 4}, {0x02, 3}, {0x00, 0}, {0xA8, 4}, {0x57, 4}, {0x0D, 0}};
  for (const Case& c : cases) {
    SetUp();
    for (uint16_t a : {0x0ECB, 0x0ECC, 0x1310, 0x1313, 0x0E20, 0x0EDE, 0x0ED2, 0x0ED3, 0x1000, 0x1001}) ram(a) = 0x99;
    std::memset(&g_ram[0x1A02], 0x77, 0x100);
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.Y = 0x0142;
    cpu_mirrors_to_p(&g_cpu);
    run(1, c.e22, fn_04_9483_M0X0);
    EXPECT_EQ(ram(0x0EE0), 0x20 + c.colour) << std::hex << (int)c.e22;
    ram_is(closing(0x0142, {}, c.e22, c.colour), "tail, mode " + std::to_string(c.e22));
    closing_writes("tail, mode " + std::to_string(c.e22));
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// The shared exit $88BC on its own: it pulls the X and the data bank its
// way in pushed (data bank first, then X) and returns.
TEST_F(Strings, SharedExitPullsXAndTheDataBank) {
  g_cpu.PB = 0x04;
  frame(3);
  const uint16_t s = g_cpu.S;
  kit_push8(&g_cpu, 0x21);
  kit_push8(&g_cpu, 0x5A);
  cpu_tailcall_inherit_return_context(s, 3);
  g_cpu.X = 0x00;
  g_cpu.A = 0x1234;
  g_cpu.Y = 0x66;
  const std::vector<uint8_t> before = ram_now();
  returned(fn_04_88BC_M1X1(&g_cpu));
  EXPECT_EQ(g_cpu.X, 0x5A);
  EXPECT_EQ(g_cpu.DB, 0x21);
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.Y, 0x66);
  EXPECT_TRUE(changed_outside(before, {}).empty());
}

}  // namespace
