// Program 4's column-buffer cell writers $0D:A835-$0D:AA5B, the nibble
// routines $0D:AA79 and $0D:AA8F, the long-call entries of bank $0E and the
// mode dispatcher $0D:AB70, on the machine.
#include "prog4_states_fixture.h"

uint32_t fn_0D_A835_M1X1(CpuState* cpu);
uint32_t fn_0D_A8F6_M1X1(CpuState* cpu);
uint32_t fn_0D_A91C_M1X1(CpuState* cpu);
uint32_t fn_0D_A9B5_M1X1(CpuState* cpu);
uint32_t fn_0D_A9D5_M1X1(CpuState* cpu);
uint32_t fn_0D_AA15_M1X1(CpuState* cpu);
uint32_t fn_0D_AA3D_M1X1(CpuState* cpu);
uint32_t fn_0D_AA4C_M1X1(CpuState* cpu);
uint32_t fn_0D_AA4F_M1X1(CpuState* cpu);
uint32_t fn_0D_AA5B_M1X1(CpuState* cpu);
uint32_t bank_0D_AA79_M1X1(CpuState* cpu);
uint32_t fn_0D_AA8F_M1X1(CpuState* cpu);
uint32_t fn_0D_AAB4_M1X1(CpuState* cpu);
uint32_t bank_0D_AABC_M1X1(CpuState* cpu);
uint32_t bank_0D_AAC4_M1X1(CpuState* cpu);
uint32_t fn_0D_AB70_M1X1(CpuState* cpu);
uint32_t fn_0D_9D90_M1X1(CpuState* cpu);
uint32_t fn_0D_9E5A_M1X1(CpuState* cpu);
uint32_t fn_0D_8A28_M1X1(CpuState* cpu);

namespace {

class Prog4Cells : public Prog4 {
 protected:
  static void cells(const std::vector<uint8_t>& v) {
    for (size_t k = 0; k < v.size(); k++) ram(0x06A1 + k) = v[k];
  }
  static std::vector<uint8_t> cells_now(size_t n = 14) { return {g_ram + 0x06A1, g_ram + 0x06A1 + n}; }
  // Slot x's record (first byte, second byte) through dp $FA = $7E:2000.
  static void record(uint8_t x, uint8_t first, uint8_t second) {
    dp(0xFA) = 0x00;
    dp(0xFB) = 0x20;
    dp(0xFC) = 0x7E;
    set16(0x1305 + 2 * x, (uint16_t)(0x0100 + 0x10 * x));
    g_ram[0x2000 + 0x0100 + 0x10 * x] = first;
    g_ram[0x2001 + 0x0100 + 0x10 * x] = second;
  }
  // The fill loop in m from its step 1 (or from the store step of $AA3D,
  // the count already in $0735): code a from cell x for the count y.
  static void filled(Ram& m, uint8_t a, uint8_t x, uint8_t y, bool from_store = false) {
    for (;; from_store = false) {
      bool write = true;
      if (!from_store) {
        m[0x0735] = y;
        const uint8_t c = m[0x06A1 + x];
        if (c == 0x1F || c == 0x22 || c == 0x0F || c == 0x13 || c > 0xE7) write = false;
        if (c == 0x4E) write = a != 0x48;
      }
      if (write) m[0x06A1 + x] = a;
      if (++x >= 13) return;
      y = (uint8_t)(m[0x0735] - 1);
      if (y & 0x80) return;
    }
  }
  // The slot's record read into dp $07 (the first nibble), and the count
  // nibble it returns.
  static uint8_t record_read(Ram& m, uint8_t x) {
    const uint16_t off = w16(m, 0x1305 + 2 * x);
    dpm(m, 0x07) = m[0x2000 + off] & 0x0F;
    return m[0x2001 + off] & 0x0F;
  }
  static void slot_byte(Ram& m, uint8_t x, uint8_t y) {
    if (m[0x1300 + x] & 0x80) m[0x1300 + x] = y;
  }
};

TEST_F(Prog4Cells, FillLoopProtection) {
  struct Case {
    uint8_t old, code;
    bool written;
  } cases[] = {{0x00, 0x30, true}, {0xE7, 0x30, true}, {0x31, 0x30, true}, {0x1F, 0x30, false},
               {0x22, 0x30, false}, {0x0F, 0x30, false}, {0x13, 0x30, false}, {0xE8, 0x30, false},
               {0xFF, 0x30, false}, {0x4E, 0x30, true},  {0x4E, 0x48, false}, {0x4D, 0x48, true}};
  for (const Case& c : cases) {
    reset();
    cells({0x55, c.old, 0x55});
    g_cpu.A = c.code;
    g_cpu.X = 1;
    g_cpu.Y = 0;
    ram(0x0735) = 0x66;
    Ram want = ram_now();
    want[0x0735] = 0;
    if (c.written) want[0x06A2] = c.code;  // count 0: one cell
    returned(call(fn_0D_AA15_M1X1), "fill");
    ram_is(want, "fill of " + std::to_string(c.old) + " with " + std::to_string(c.code));
    EXPECT_EQ((uint8_t)g_cpu.A, c.code);
  }
}

TEST_F(Prog4Cells, FillLoopBounds) {
  struct Case {
    const char* what;
    uint8_t x, y;
    int first, last;  // the cells written
    uint8_t x_after;
  } cases[] = {
      {"from cell 12", 12, 5, 12, 12, 13},  {"count 2", 3, 2, 3, 5, 6},       {"count $80", 0, 0x80, 0, 12, 13},
      {"count $81", 4, 0x81, 4, 4, 5},     {"past the buffer", 14, 3, 14, 14, 15},
  };
  for (const Case& c : cases) {
    reset();
    std::memset(g_ram + 0x06A1, 0x31, 16);
    g_cpu.A = 0x30;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    Ram want = ram_now();
    filled(want, 0x30, c.x, c.y);
    for (int k = 0; k < 16; k++)
      EXPECT_EQ(want[0x06A1 + k], k >= c.first && k <= c.last ? 0x30 : 0x31) << c.what << " cell " << k;
    returned(call(fn_0D_AA15_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.X, c.x_after) << c.what;
  }
  // The store step writes a protected cell, then goes on with $0735.
  reset();
  cells({0x1F, 0x1F, 0x1F, 0x1F});
  ram(0x0735) = 1;
  g_cpu.A = 0x30;
  g_cpu.X = 0;
  Ram want = ram_now();
  filled(want, 0x30, 0, 0, true);
  EXPECT_EQ(std::vector<uint8_t>(want.begin() + 0x06A1, want.begin() + 0x06A5),
            (std::vector<uint8_t>{0x30, 0x1F, 0x1F, 0x1F}));
  returned(call(fn_0D_AA3D_M1X1), "$AA3D");
  ram_is(want, "$AA3D");
  EXPECT_EQ(g_cpu.X, 2);
}

// The fill loop stopped at its store step and the record read stopped at
// the slot byte test, each resumed at that entry.
TEST_F(Prog4Cells, ResumingAtTheInnerEntries) {
  cells({0x00, 0x31, 0x1F, 0x4E, 0x00});
  g_cpu.A = 0x30;
  g_cpu.X = 0;
  g_cpu.Y = 4;
  resumes_as_whole(fn_0D_AA15_M1X1, 0x0DAA3D, fn_0D_AA3D_M1X1, "fill");
  reset();
  record(2, 0x01, 0x36);
  ram(0x1302) = 0x80;
  g_cpu.X = 2;
  resumes_as_whole(fn_0D_AA4C_M1X1, 0x0DAA4F, fn_0D_AA4F_M1X1, "record, slot byte");
}

TEST_F(Prog4Cells, SlotByteAndRecord) {
  for (auto [old, replaced] : {std::pair{0x80, true}, {0xFF, true}, {0x7F, false}, {0x00, false}}) {
    reset();
    ram(0x1300 + 4) = (uint8_t)old;
    g_cpu.X = 4;
    g_cpu.Y = 0x2C;
    Ram want = ram_now();
    slot_byte(want, 4, 0x2C);
    EXPECT_EQ(want[0x1304], replaced ? 0x2C : old) << old;
    returned(call(fn_0D_AA4F_M1X1), "$AA4F");
    ram_is(want, "$AA4F of " + std::to_string(old));
    EXPECT_EQ(g_cpu.flag_c, replaced ? 1 : 0) << old;
    EXPECT_EQ((uint8_t)g_cpu.A, replaced ? 0x2C : old) << old;
  }
  for (uint8_t x : {0x03, 0x83}) {
    reset();
    record(x & 0x7F, 0xA3, 0xB5);
    if (x & 0x80) set16(0x1305 + 2 * x, 0x0130);
    g_ram[0x2130] = 0xA3;
    g_ram[0x2131] = 0xB5;
    g_cpu.X = x;
    dp(0x07) = 0x5C;
    Ram want = ram_now();
    dpm(want, 0x07) = 3;
    returned(call(fn_0D_AA5B_M1X1), "$AA5B");
    ram_is(want, "$AA5B of " + std::to_string(x));
    EXPECT_EQ(g_cpu.Y, 5);
    EXPECT_EQ((uint8_t)g_cpu.A, 5);
    EXPECT_EQ(g_cpu.A >> 8, x >> 7) << "bit 7 of the slot in A's high byte";
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  reset();
  record(2, 0x01, 0x36);
  ram(0x1302) = 0x80;
  g_cpu.X = 2;
  Ram want = ram_now();
  slot_byte(want, 2, record_read(want, 2));
  EXPECT_EQ(want[0x1302], 6) << "the count nibble";
  returned(call(fn_0D_AA4C_M1X1), "$AA4C");
  ram_is(want, "$AA4C");
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Prog4Cells, CodesFromTables) {
  // $A8F6: one cell at the record's first nibble, by dp $5C or entry 4.
  // The record's bytes, then with every bit their nibble masks drop set
  // (and the count's bit 3).
  for (auto [first, second] : {std::pair<uint8_t, uint8_t>{0x05, 0x33}, {0xF5, 0xCB}})
  for (auto [guard, dp5c, code] : {std::tuple{0, 1, 0x52}, {1, 1, 0x4E}, {0, 3, 0x00}}) {
    reset();
    record(2, first, second);
    std::memset(g_ram + 0x06A1, 0x31, 13);
    ram(0x0743) = (uint8_t)guard;
    dp(0x5C) = (uint8_t)dp5c;
    g_cpu.X = 2;
    ram(0x1302) = 0x80;
    Ram want = ram_now();
    slot_byte(want, 2, record_read(want, 2));
    filled(want, code, dpm(want, 0x07), 0);  // one cell
    EXPECT_EQ(want[0x06A1 + 5], code) << guard << dp5c;
    returned(call(fn_0D_A8F6_M1X1), "$A8F6");
    EXPECT_EQ(rom(0x0DA8F1 + (guard ? 4 : dp5c)), code);
    ram_is(want, "$A8F6");
  }
  // $A91C: count + 1 cells from the first nibble.
  reset();
  record(1, 0x02, 0x03);
  std::memset(g_ram + 0x06A1, 0x31, 13);
  dp(0x5C) = 2;
  g_cpu.X = 1;
  Ram want = ram_now();
  const uint8_t count = record_read(want, 1);
  filled(want, rom(0x0DA8ED + 2), dpm(want, 0x07), count);
  returned(call(fn_0D_A91C_M1X1), "$A91C");
  EXPECT_EQ(cells_now(8), (std::vector<uint8_t>{0x31, 0x31, 0x48, 0x48, 0x48, 0x48, 0x31, 0x31}));
  ram_is(want, "$A91C");
  // $A835: $E7 in cell 7 over a protected code.
  reset();
  record(0, 0x00, 0x01);
  ram(0x06A8) = 0x1F;
  ram(0x1300) = 0x80;
  g_cpu.X = 0;
  want = ram_now();
  slot_byte(want, 0, record_read(want, 0));
  want[0x06A8] = 0xE7;
  returned(call(fn_0D_A835_M1X1), "$A835");
  ram_is(want, "$A835");
  EXPECT_EQ(g_cpu.X, 7);
  EXPECT_EQ(g_cpu.flag_c, 1);
  // $A9B5: $BD6E by dp $00, plus 6 unless dp $5C is 1.
  for (auto [dp5c, offset] : {std::pair{1, 0}, {0, 6}, {2, 6}}) {
    reset();
    record(3, 0x09, 0x02);
    dp(0x00) = 4;
    dp(0x5C) = (uint8_t)dp5c;
    ram(0x06A1 + 9) = 0x1F;
    g_cpu.X = 3;
    Ram want = ram_now();
    record_read(want, 3);
    want[0x06A1 + 9] = rom(0x0DBD6E + 4 + offset);
    returned(call(fn_0D_A9B5_M1X1), "$A9B5");
    ram_is(want, "$A9B5 with dp $5C " + std::to_string(dp5c));
    EXPECT_EQ(g_cpu.X, 9);
    EXPECT_EQ(g_cpu.Y, 2);
  }
  reset();
  dp(0x00) = 0x9C;
  want = ram_now();
  returned(call(fn_0D_A9D5_M1X1), "$A9D5");
  ram_is(want, "$A9D5");
  EXPECT_EQ(g_cpu.Y, 0x9C);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Prog4Cells, Nibbles) {
  for (auto [v, a, carry] : {std::tuple{0x1F, 0xF0, 1}, {0x0F, 0xF0, 0}, {0xA5, 0x50, 0}}) {
    reset();
    ram(0x0726) = (uint8_t)v;
    const Ram same = ram_now();
    returned(call(bank_0D_AA79_M1X1), "$AA79");
    ram_is(same, "$AA79");
    EXPECT_EQ((uint8_t)g_cpu.A, a) << v;
    EXPECT_EQ(g_cpu.flag_c, carry) << v;
  }
  for (uint8_t a : {0x1C, 0x05, 0x1F}) {
    reset();
    g_cpu.A = a;
    g_cpu.X = 0x77;
    const int h = a >> 4;
    Ram want = ram_now();
    dpm(want, 0x07) = rom(0x0DAA8D + h);
    dpm(want, 0x06) = (uint8_t)(rom(0x0DAA8B + h) + (a & 0x0F));
    returned(call(fn_0D_AA8F_M1X1), "$AA8F");
    ram_is(want, "$AA8F of " + std::to_string(a));
    EXPECT_EQ(g_cpu.Y, h);
    EXPECT_EQ(g_cpu.X, 0x77);
  }
}

TEST_F(Prog4Cells, LongCallEntriesKeepTheCallersDataBank) {
  frame_kind = 3;
  struct Case {
    TrovikEntryFn fn;
    const char* what;
  } cases[] = {{fn_0D_AAB4_M1X1, "$AAB4"}, {bank_0D_AABC_M1X1, "$AABC"}, {bank_0D_AAC4_M1X1, "$AAC4"}};
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = 0x7E;
    ram(0x1301) = 0x80;
    ram(0x0726) = 0x1F;
    for (int k = 0; k < 8; k++) dp(0x10 + k) = k == 3 ? 0 : 1;
    g_cpu.X = 1;
    g_cpu.Y = 0x42;
    Ram want = ram_now();
    if (c.fn == fn_0D_AAB4_M1X1) want[0x1301] = 0x42;
    returned(call(c.fn), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.what;
    EXPECT_EQ(g_cpu.flag_z, 0) << c.what;
  }
  EXPECT_EQ(g_cpu.X, 3) << "$AAC4: the first zero byte";
  EXPECT_EQ(g_cpu.flag_c, 0);
  reset();
  g_cpu.DB = 0x80;
  ram(0x1301) = 0x80;
  g_cpu.X = 1;
  g_cpu.Y = 0x42;
  Ram want = ram_now();
  want[0x1301] = 0x42;
  returned(call(fn_0D_AAB4_M1X1), "$AAB4 into DB $80");
  ram_is(want, "$AAB4 into DB $80");
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_n, 1) << "n from the restored data bank";
  reset();
  g_cpu.DB = 0x7E;
  for (int k = 0; k < 8; k++) dp(0x10 + k) = 5;
  want = ram_now();
  returned(call(bank_0D_AAC4_M1X1), "$AAC4 none free");
  ram_is(want, "$AAC4 none free");
  EXPECT_EQ(g_cpu.X, 8);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Prog4Cells, ModeDispatcher) {
  boot([](Bank0dImage& img) {
    stubs(img);
    img.put(0x0DAB82, {0x00, 0xC2});
    img.counter(0x0DC200, 0x1F43);
  });
  // Each translated arm leaves what its target entered directly leaves
  // (with A = X = twice the mode step).
  struct Case {
    uint8_t mode;
    uint8_t mode_after;
    TrovikEntryFn target;  // null: the interpreter's
  } cases[] = {{0x03, 0x03, nullptr}, {0x02, 0x03, fn_0D_9E5A_M1X1}, {0x00, 0x01, fn_0D_9D90_M1X1},
               {0x81, 0x81, fn_0D_8A28_M1X1}};
  for (const Case& c : cases) {
    reset();
    ram(0x0772) = c.mode;
    ram(0x073C) = 0x0C;
    const uint8_t x = (uint8_t)(c.mode << 1);
    Ram want = ram_now();
    if (c.target) {
      want = ram_after(c.target, x, x);
    } else {
      logged(want, {{kTagAB99, x}});
    }
    returned(call(fn_0D_AB70_M1X1), "mode " + std::to_string(c.mode));
    ram_is(want, "mode " + std::to_string(c.mode));
    EXPECT_EQ(ram(0x0772), c.mode_after) << (int)c.mode;
  }
  EXPECT_EQ(ram(0x073C), 0x0D) << "$81 doubles to 2: the game-state dispatcher's state 12";
  reset();
  ram(0x0772) = 0x05;
  Ram want = ram_now();
  want[0x1F43] = 1;  // the word at $AB82, read from the image
  returned(call(fn_0D_AB70_M1X1), "mode 5");
  ram_is(want, "mode 5");
}

}  // namespace
