// Program 4's command step: the command byte's address word ($0E:88C0,
// handed to the interpreter at $88EB), the argument's nibbles ($0E:8D11)
// and the row-fill command $0E:8A4A with the real slot and nibble routines
// of bank $0D, from the routines' descriptions.
#include <algorithm>
#include <random>

#include "bank0e_fixture.h"

uint32_t fn_0E_88C0_M1X0(CpuState* cpu);
uint32_t fn_0E_8D11_M1X1(CpuState* cpu);
uint32_t fn_0E_8A4A_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kSeenDb = 0x1F20;  // DB at the hand-over, as the stand-in at $88EB saw it
constexpr uint32_t kStream = 0x7E4000;  // the command stream of most cases

// Work RAM at a 24-bit address of banks $7E-$7F.
uint8_t& wram(uint32_t a24) { return g_ram[(a24 - 0x7E0000) & 0x1FFFF]; }

void point_stream_at(uint32_t a24) {
  g_ram[0xF3] = (uint8_t)a24;
  g_ram[0xF4] = (uint8_t)(a24 >> 8);
  g_ram[0xF5] = (uint8_t)(a24 >> 16);
}

// ---- $0E:88C0 -------------------------------------------------------------------

class CommandByte : public Bank0e {
 protected:
  // The address table at $88EE with bytes that show a doubled or unmasked
  // index; in place of the interpreted code at $88EB a jump to a recorder
  // of DB that then ends the path with PLB and RTL.
  void SetUp() override {
    boot_with([](Bank0dImage& img) {
      for (int i = 0; i < 0x100; i++) img.put(0x0E88EE + i, {(uint8_t)(i * 5 + 0x11)});
      img.put(0x0E88EB, {0x4C, 0x00, 0xFF});
      img.put(0x0EFF00, {0x48, 0x8B, 0x68, 0x8D, (uint8_t)kSeenDb, (uint8_t)(kSeenDb >> 8), 0x68, 0xAB, 0x6B});
    });
  }
};

TEST_F(CommandByte, AddressWordFromTheLowSevenBits) {
  struct Case {
    const char* what;
    uint32_t stream;
    uint16_t y;
    uint32_t at;  // where the command byte is read
    uint8_t command;
    uint32_t word_at;  // the table bytes picked
  } cases[] = {
      {"$85: bit 7 dropped, not doubled", kStream, 0x0010, kStream + 0x12, 0x85, 0x0E88F3},
      {"Y $FFFE: the stream's first byte", kStream, 0xFFFE, kStream, 0x03, 0x0E88F1},
      {"the sum carries into the bank", 0x7EFFF8, 0x0006, 0x7F0000, 0x7F, 0x0E896D},
      {"$00: the table's first pair", kStream, 0x0100, kStream + 0x102, 0x00, 0x0E88EE},
  };
  // A's hidden high byte, which the 16-bit mask drops, clear and set.
  for (const uint16_t b : {0x0000, 0xFF00}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (b ? ", A's high byte $FF" : "");
      reset();
      g_cpu.A = b;
      g_cpu.flag_x = 0;
      g_cpu.X = 0x1234;
      g_cpu.Y = c.y;
      g_cpu.DB = 0x3C;
      ram(0xFA) = (uint8_t)c.stream;
      ram(0xFB) = (uint8_t)(c.stream >> 8);
      ram(0xFC) = (uint8_t)(c.stream >> 16);
      ram(0xF3) = ram(0xF4) = ram(0xF5) = 0x55;
      ram(0x9E) = 0x03;
      ram(0xF7) = 0x81;
      wram(c.at) = c.command;
      Ram want = ram_now();
      want[0xF3] = want[0xFA];
      want[0xF4] = want[0xFB];
      want[0xF5] = want[0xFC];
      want[0x00] = rom(c.word_at);
      want[0x01] = rom(c.word_at + 1);
      want[kSeenDb] = 0x0E;  // the recorder in place of $88EB
      returned(jsl(fn_0E_88C0_M1X0), what);
      ram_is(want, what);
      EXPECT_EQ(ram(0x00), rom(c.word_at)) << what;
      EXPECT_EQ(ram(0x01), rom(c.word_at + 1)) << what;
      EXPECT_EQ(ram(0xF3) | ram(0xF4) << 8 | ram(0xF5) << 16, c.stream) << what;
      EXPECT_EQ(ram(kSeenDb), 0x0E) << what << ": DB at $88EB";
      EXPECT_EQ(g_cpu.DB, 0x3C) << what << ": the caller's DB was pushed";
      EXPECT_EQ(g_cpu.X, 0x0003) << what;
      EXPECT_EQ(g_cpu.Y, 0x0081) << what;
      EXPECT_EQ((uint8_t)g_cpu.A, rom(c.word_at + 1)) << what;
      EXPECT_EQ(g_cpu.flag_m, 1) << what;
      EXPECT_EQ(g_cpu.flag_x, 1) << what;
    }
  }
}

// ---- $0E:8D11 -------------------------------------------------------------------

using ArgumentNibbles = Bank0e;

TEST_F(ArgumentNibbles, ByteBehindTheObjectsOffset) {
  struct Case {
    const char* what;
    uint8_t x;
    uint32_t stream;
    uint16_t offset;
    uint32_t at;
    uint8_t arg;
    uint8_t y, high;
    uint16_t a;
  } cases[] = {
      {"$A7", 0x03, kStream, 0x0010, kStream + 0x11, 0xA7, 0x07, 0x0A, 0x0007},
      {"X $80: the accumulator's high byte 1", 0x80, kStream, 0x0002, kStream + 0x03, 0x5C, 0x0C, 0x05, 0x010C},
      {"the sum carries into the bank", 0x05, 0x7EFFF0, 0x000F, 0x7F0000, 0x3E, 0x0E, 0x03, 0x000E},
      {"offset $FFFF: 16-bit INY wraps", 0x01, kStream, 0xFFFF, kStream, 0xF0, 0x00, 0x0F, 0x0000},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = c.x;
    g_cpu.Y = 0x99;
    g_cpu.A = 0x5566;
    point_stream_at(c.stream);
    set16(0x1305 + 2 * c.x, c.offset);
    wram(c.at) = c.arg;
    Ram want = ram_now();
    want[0x07] = c.arg >> 4;
    returned(jsr0e(fn_0E_8D11_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    EXPECT_EQ(g_cpu.A, c.a) << c.what;
    EXPECT_EQ(ram(0x07), c.high) << c.what;
    EXPECT_EQ(g_cpu.X, c.x) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
  }
}

// ---- $0E:8A4A -------------------------------------------------------------------

// 8-bit ADC, decimal when d is set, as the guest adds.
uint8_t adc8(uint8_t a, uint8_t v, bool& c, bool d) {
  unsigned r;
  if (!d) {
    r = a + v + c;
  } else {
    unsigned lo = (a & 0x0F) + (v & 0x0F) + c;
    if (lo > 0x09) lo = ((lo + 0x06) & 0x0F) + 0x10;
    r = (a & 0xF0) + (v & 0xF0) + lo;
    if (r > 0x9F) r += 0x60;
  }
  c = r > 0xFF;
  return (uint8_t)r;
}

class RowFill : public Bank0e {
 protected:
  static constexpr uint8_t kCallerDb = 0x3C;
  static constexpr uint8_t kZeroAt = 0x0C;  // the one zero byte of the row table's stand-in
  // The row table $89DC up to the routine's own code at $8A4A: distinct
  // bytes, one of them zero.
  void SetUp() override {
    boot_with([](Bank0dImage& img) {
      for (int i = 0; i < 0x6E; i++) img.put(0x0E89DC + i, {(uint8_t)(i == kZeroAt ? 0x00 : i + 0x21)});
    });
  }
  uint8_t row(unsigned y) const { return rom(0x0E89DC + (y & 0xFF)); }

  // What the routine leaves by its description: work RAM and the X it
  // returns, from the state in m (D = 0) with the object x.
  uint8_t model(std::vector<uint8_t>& m, uint8_t x, bool d) const {
    const uint32_t stream = m[0xF3] | m[0xF4] << 8 | m[0xF5] << 16;
    const uint16_t offset = (uint16_t)(m[0x1305 + 2 * x] | m[0x1306 + 2 * x] << 8);
    const uint8_t n = m[((stream + (uint16_t)(offset + 1)) - 0x7E0000) & 0x1FFFF] & 0x0F;
    m[0x07] = n;
    m[0x0EE7] = 0;
    if (m[0x1300 + x] & 0x80) m[0x1300 + x] = n ? n + 1 : 9;
    uint8_t y = m[0x1300 + x], i = n, count = 0x16;
    do {
      m[0x06A1 + i] = row(y);
      i++;
      if (count) {
        bool c = false;
        y = adc8(y, 0x0A, c, d);
        count--;
      }
    } while (i != 0x0B);
    m[0x06] = count;
    if (n && m[0x1300 + x] == 0) m[0x06AB] = 0;
    if (m[0x0725] && m[0x1300 + x] == 5) {
      uint8_t s = 0;
      while (s < 8 && m[0x10 + s]) s++;
      bool c = false;
      m[0x021A + s] = adc8((uint8_t)(m[0x0726] << 4), 0x08, c, d);
      m[0x79 + s] = adc8(m[0x0725], 0x00, c, d);
      m[0xBC + s] = m[0x10 + s] = 0x01;
      m[0x0238 + s] = 0x90;
      m[0x1C + s] = 0x31;
      m[0x0EE7] += n ? 2 : 1;
      x = s;
    }
    if (m[0x0725]) {
      const uint8_t v = m[0x06AC];
      m[0x06AC] = v == 0x4E ? 0xFC : v == 0x22 ? 0x24 : v == 0x70 ? 0x73 : v == 0x66 ? 0x69 : 0x74;
      if (v == 0x70) m[0x06AD] = 0x73;
    }
    return x;
  }
  // Runs the routine for object x from the state set up, as $88C0's path
  // calls it (DB $0E, the caller's DB above the long return), and checks it
  // against the model: every work-RAM byte outside the stack page, X, DB,
  // the flags.
  void run_and_match(uint8_t x, bool d, const std::string& what) {
    g_cpu.X = x;
    g_cpu.DB = 0x0E;
    g_cpu.PB = 0x0E;
    g_cpu.flag_d = d;
    std::vector<uint8_t> want(g_ram, g_ram + sizeof g_ram);
    const uint8_t want_x = model(want, x, d);
    frame_kind = 3;
    frame_pushed = {kCallerDb};
    returned(call(fn_0E_8A4A_M1X1), what);
    frame_pushed.clear();
    int shown = 0;
    for (uint32_t a = 0; a < sizeof g_ram && shown < 8; a++)
      if ((a < 0x0100 || a > 0x01FF) && g_ram[a] != want[a]) {
        ADD_FAILURE() << what << std::hex << ": $" << a << " is $" << (int)g_ram[a] << ", want $" << (int)want[a];
        shown++;
      }
    EXPECT_EQ(g_cpu.X, want_x) << what;
    EXPECT_EQ(g_cpu.DB, kCallerDb) << what;
    EXPECT_EQ(g_cpu.flag_m, 1) << what;
    EXPECT_EQ(g_cpu.flag_x, 1) << what;
    EXPECT_EQ(g_cpu.flag_d, d ? 1 : 0) << what;
  }
  // The object's argument byte (low nibble n) in the stream at kStream.
  static void argument(uint8_t x, uint8_t arg, uint16_t offset = 0x0020) {
    point_stream_at(kStream);
    set16(0x1305 + 2 * x, offset);
    wram(kStream + (uint16_t)(offset + 1)) = arg;
  }
};

TEST_F(RowFill, EdgeCases) {
  struct Case {
    const char* what;
    uint8_t arg, v1300, v0725, v0726, v06ac;
    uint8_t busy;  // slots $10-$17 in use, one bit each
    bool d;
    // By the description: the object's byte, the row's start index and
    // step, whether $06AB ends cleared, the slot placed (-1 none), its
    // coordinate bytes, $0EE7 and $06AC.
    uint8_t want1300, y0, step;
    bool cleared;
    int slot;
    uint8_t lo, hi, e7, ac;
  } cases[] = {
      {"n 0, unset: 9 handed over", 0x30, 0x80, 0x00, 0x00, 0x4E, 0x00, false, 0x09, 0x09, 0x0A, false, -1, 0, 0, 0, 0x4E},
      {"n 0, index 0: $06AB kept", 0xF0, 0x00, 0x00, 0x00, 0x4E, 0x00, false, 0x00, 0x00, 0x0A, false, -1, 0, 0, 0, 0x4E},
      {"n 0, placed: $0EE7 1", 0x00, 0x05, 0x02, 0x03, 0x22, 0x03, false, 0x05, 0x05, 0x0A, false, 2, 0x38, 0x02, 1, 0x24},
      {"n $0A, index 0: one pass, cleared", 0x1A, 0x00, 0x00, 0x00, 0x4E, 0x00, false, 0x00, 0x00, 0x0A, true, -1, 0, 0, 0, 0x4E},
      {"n $0A, index 3: one pass, kept", 0x1A, 0x03, 0x00, 0x00, 0x4E, 0x00, false, 0x03, 0x03, 0x0A, false, -1, 0, 0, 0, 0x4E},
      {"$80 and n 3: index 4", 0x93, 0x80, 0x00, 0x00, 0x4E, 0x00, false, 0x04, 0x04, 0x0A, false, -1, 0, 0, 0, 0x4E},
      {"$0725 0, index 5: nothing placed", 0x04, 0x05, 0x00, 0x1F, 0xFC, 0x00, false, 0x05, 0x05, 0x0A, false, -1, 0, 0, 0, 0xFC},
      {"index 7: no object, $FC to $74", 0x02, 0x07, 0x01, 0x00, 0xFC, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0x74},
      {"$4E to $FC", 0x02, 0x07, 0x01, 0x00, 0x4E, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0xFC},
      {"$22 to $24", 0x02, 0x07, 0x01, 0x00, 0x22, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0x24},
      {"$70 to $73", 0x02, 0x07, 0x01, 0x00, 0x70, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0x73},
      {"$66 to $69", 0x02, 0x07, 0x01, 0x00, 0x66, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0x69},
      {"$00 to $74", 0x02, 0x07, 0x01, 0x00, 0x00, 0x00, false, 0x07, 0x07, 0x0A, false, -1, 0, 0, 0, 0x74},
      {"$0726 $1F, $0725 2: $F8, $02", 0x05, 0x05, 0x02, 0x1F, 0x66, 0x00, false, 0x05, 0x05, 0x0A, false, 0, 0xF8, 0x02, 2, 0x69},
      {"all slots in use: slot 8", 0x01, 0x05, 0x02, 0x1F, 0x66, 0xFF, false, 0x05, 0x05, 0x0A, false, 8, 0xF8, 0x02, 2, 0x69},
      {"unset and n 4: 5, placed", 0x04, 0x80, 0x01, 0x02, 0x70, 0x7F, false, 0x05, 0x05, 0x0A, false, 7, 0x28, 0x01, 2, 0x73},
      {"decimal: step $10, $F0 + 8 carries", 0x08, 0x05, 0x02, 0x0F, 0x4E, 0x01, true, 0x05, 0x05, 0x10, false, 1, 0x58, 0x03, 2, 0xFC},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 0x03, n = c.arg & 0x0F;
    argument(x, c.arg);
    ram(0x1300 + x) = c.v1300;
    ram(0x0725) = c.v0725;
    ram(0x0726) = c.v0726;
    ram(0x06AC) = c.v06ac;
    ram(0x0EE7) = 0x40;
    for (int k = 0x06A1; k <= 0x06AB; k++) ram(k) = 0xEE;
    ram(0x06AD) = 0xEE;
    for (int s = 0; s < 8; s++) ram(0x10 + s) = (c.busy >> s & 1) ? 0x07 : 0x00;
    run_and_match(x, c.d, c.what);
    EXPECT_EQ(ram(0x1300 + x), c.want1300) << c.what;
    for (int k = 0; k < n; k++) EXPECT_EQ(ram(0x06A1 + k), 0xEE) << c.what << ": before the row";
    for (int k = n; k < 0x0B; k++) {
      const uint8_t want = k == 0x0A && c.cleared ? 0x00 : row(c.y0 + c.step * (k - n));
      EXPECT_EQ(ram(0x06A1 + k), want) << c.what << ": row byte " << k;
    }
    EXPECT_EQ(ram(0x06), 0x16 - (0x0B - n)) << c.what << ": passes";
    EXPECT_EQ(ram(0x07), n) << c.what;
    EXPECT_EQ(ram(0x0EE7), c.e7) << c.what;
    EXPECT_EQ(ram(0x06AC), c.ac) << c.what;
    EXPECT_EQ(ram(0x06AD), c.v06ac == 0x70 && c.v0725 ? 0x73 : 0xEE) << c.what;
    EXPECT_EQ(g_cpu.X, c.slot < 0 ? x : c.slot) << c.what;
    if (c.slot >= 0) {
      const int s = c.slot;
      EXPECT_EQ(ram(0x021A + s), c.lo) << c.what;
      EXPECT_EQ(ram(0x79 + s), c.hi) << c.what;
      EXPECT_EQ(ram(0xBC + s), 0x01) << c.what;
      EXPECT_EQ(ram(0x10 + s), 0x01) << c.what;
      EXPECT_EQ(ram(0x0238 + s), 0x90) << c.what;
      EXPECT_EQ(ram(0x1C + s), 0x31) << c.what;
    }
  }
}

// n from $0B: the 8-bit index wraps through $FF, writing $06A1 + X for
// every X it passes ($0725 and $0726 among them), Y stepping on the first
// 22 passes only; from $0C the loop leaves $06AC alone.
TEST_F(RowFill, IndexWrapsFromElevenOn) {
  struct Case {
    uint8_t n;
    int passes;
  } cases[] = {{0x0B, 256}, {0x0C, 255}, {0x0F, 252}};
  // From the 23rd pass on Y stays at the zero byte.
  constexpr uint8_t y0 = 0x30;
  static_assert((uint8_t)(y0 + 0x0A * 22) == kZeroAt);
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 0x03;
    const std::string what = "n " + std::to_string(c.n);
    argument(x, c.n);
    ram(0x1300 + x) = y0;
    ram(0x0725) = 0x02;  // the loop puts the zero byte here: $06AC is not rewritten
    ram(0x06AC) = 0x22;
    run_and_match(x, false, what);
    for (int k = 0; k < c.passes; k++) {
      const uint8_t at = (uint8_t)(c.n + k);
      EXPECT_EQ(ram(0x06A1 + at), row(y0 + 0x0A * std::min(k, 22))) << what << ": pass " << k;
    }
    EXPECT_EQ(ram(0x0725), 0x00) << what;
    EXPECT_EQ(ram(0x06AC), c.n == 0x0B ? row(y0) : 0x22) << what;
    EXPECT_EQ(ram(0x06), 0x00) << what;
  }
}

// Seeded states against the model: the object, its byte, the argument,
// the slots, $0725/$0726, $06AC and the decimal flag.
TEST_F(RowFill, SeededStatesMatchTheDescription) {
  std::mt19937 rng(0x8A4A);
  auto pick = [&](std::initializer_list<int> v) { return (uint8_t)*(v.begin() + rng() % v.size()); };
  for (int seed = 0; seed < 300; seed++) {
    reset();
    const uint8_t x = (uint8_t)(rng() % 3 ? rng() % 0x10 : rng());
    for (int a = 0x0600; a < 0x0800; a++) ram(a) = (uint8_t)rng();
    for (int a = 0x1300; a < 0x1510; a++) ram(a) = (uint8_t)rng();
    ram(0x0EE7) = (uint8_t)rng();
    for (int s = 0; s < 9; s++) ram(0x10 + s) = rng() % 3 ? (uint8_t)rng() : 0x00;
    argument(x, (uint8_t)rng(), (uint16_t)rng());
    ram(0x1300 + x) = pick({0x00, 0x05, 0x80, 0x85, 0x03, (int)(rng() & 0xFF)});
    ram(0x0725) = rng() % 3 ? (uint8_t)rng() : 0x00;
    ram(0x06AC) = pick({0x4E, 0x22, 0x70, 0x66, (int)(rng() & 0xFF)});
    run_and_match(x, rng() % 4 == 0, "seed " + std::to_string(seed));
  }
}

}  // namespace
