// Program 2, bank $03, $A800-$AFFF on the machine: the two state
// dispatchers and their table jumps.
#include <algorithm>

#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_03_AF21_M1X1(CpuState* cpu);
uint32_t fn_03_9FBD_M1X1(CpuState* cpu);
uint32_t fn_03_AD60_M1X1(CpuState* cpu);
uint32_t fn_03_9E0C_M1X1(CpuState* cpu);
uint32_t fn_03_9ED8_M1X1(CpuState* cpu);
uint32_t bank_03_A885_M1X1(CpuState* cpu);
uint32_t bank_03_AA6B_M1X1(CpuState* cpu);
uint32_t fn_03_ACB3_M1X1(CpuState* cpu);
uint32_t fn_03_AC70_M1X1(CpuState* cpu);
uint32_t fn_03_AB63_M1X1(CpuState* cpu);
uint32_t fn_03_A9F7_M1X1(CpuState* cpu);
uint32_t fn_03_AA4D_M1X1(CpuState* cpu);
uint32_t bank_03_AE82_M1X1(CpuState* cpu);
uint32_t fn_03_AC05_M1X1(CpuState* cpu);
uint32_t fn_03_AC0F_M1X1(CpuState* cpu);
uint32_t fn_03_AC38_M1X1(CpuState* cpu);
uint32_t fn_03_AC3F_M1X1(CpuState* cpu);
uint32_t fn_03_AA39_M1X1(CpuState* cpu);
uint32_t fn_03_ACB6_M1X1(CpuState* cpu);
uint32_t fn_03_ACC2_M1X1(CpuState* cpu);
uint32_t bank_03_ACE0_M1X1(CpuState* cpu);
uint32_t bank_03_ACE8_M1X1(CpuState* cpu);
uint32_t fn_03_ACF6_M1X1(CpuState* cpu);
uint32_t fn_03_AE4E_M1X1(CpuState* cpu);
uint32_t fn_03_AF0F_M1X1(CpuState* cpu);

namespace {

// The thirteen state routines, each a guest counter at its address.
constexpr uint16_t kStates[13] = {0x9FBD, 0xB1E3, 0xB233, 0xB205, 0xB309, 0xB32B, 0xA060,
                                  0xAF42, 0xAFF4, 0xB26E, 0xB280, 0xB2A4, 0xB2BA};
constexpr uint16_t kStateCnt = 0x1F60;  // + state
constexpr uint16_t kSelCnt = 0x1F70;    // + selector, for $9E0C, $9ED8, $AD70

class Dispatchers : public Prog2 {
 protected:
  void SetUp() override { boot_with({}); }
  void boot_with(const std::function<void(Prog2Image&)>& more) {
    boot([&](Prog2Image& img) {
      // The states run their own code, counted. State 0 keeps a marker (its
      // slots on): the case result test below needs the dispatcher to reach
      // the translated $9FBD, whose result it compares with a direct call's.
      img.counter(0x030000 | kStates[0], kStateCnt, false);
      for (int s = 1; s < 13; s++) img.count_calls(0x030000 | kStates[s], (uint16_t)(kStateCnt + s));
      // Markers, not callees: they show a selector case handed to the
      // interpreter (the translated cases 0 and 2 run past them).
      img.counter(0x039E0C, kSelCnt + 0, false);
      img.counter(0x039ED8, kSelCnt + 2, false);
      img.counter(0x03AD70, kSelCnt + 3, false);
      img.own(kSelCnt, kSelCnt + 3);
      if (more) more(img);
    });
  }
  static bool translated(uint32_t a24) {
    for (uint32_t r = 0; r < g_dispatch_table_count; r++)
      if (g_dispatch_table[r].addr == a24) return g_dispatch_table[r].fn[3] != nullptr;
    return false;
  }
  static int only_counter(uint16_t base, int n) {
    int hit = -1;
    for (int k = 0; k < n; k++)
      if (ram(base + k)) {
        if (hit >= 0 || ram(base + k) != 1) return -2;
        hit = k;
      }
    return hit;
  }
};

TEST_F(Dispatchers, EachStateEntersItsRoutine) {
  // The deadline passes inside the dispatcher's block, so each case, a
  // translated routine or the interpreter, yields at its own entry before
  // it runs; an untranslated one runs once without the deadline.
  const uint8_t states[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x87, 0x80, 0x8C};
  for (uint8_t st : states) {
    SetUp();
    ram(0x000F) = st;
    g_cpu.Y = 0x5A;
    frame(2);
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(g_cpu.master_cycles + 1);
    note_ram();
    EXPECT_EQ(fn_03_AF21_M1X1(&g_cpu), kTrovikYield) << (int)st;
    ram_is(at_call(), "the dispatcher writes nothing: state " + std::to_string(st));
    EXPECT_EQ(g_br.unwind_pc24, 0x030000u | kStates[st & 0x7F]) << (int)st;
    EXPECT_EQ(g_trovik_stack_top, 0) << (int)st;
    EXPECT_EQ(g_cpu.X, (uint8_t)(st << 1)) << (int)st;
    EXPECT_EQ(g_cpu.Y, 0x5A) << (int)st;
    EXPECT_EQ(g_cpu.flag_c, st >> 7) << (int)st << ": bit 7 leaves by the carry";
    EXPECT_EQ(only_counter(kStateCnt, 13), -1) << (int)st;
    if (translated(0x030000u | kStates[st & 0x7F])) continue;
    SetUp();
    ram(0x000F) = st;
    returned(call(fn_03_AF21_M1X1), "state");
    ram_is({{(uint16_t)(kStateCnt + (st & 0x7F)), 1}}, "state " + std::to_string(st));
    EXPECT_EQ(only_counter(kStateCnt, 13), st & 0x7F) << (int)st;
  }
}

TEST_F(Dispatchers, StatesPastTheTableReadItsEndAtRunTime) {
  // State 13 takes the first word of $AF42's code as its target.
  boot_with([](Prog2Image& img) { img.word(0x03AF42, 0xA000); });
  ram(0x000F) = 13;
  returned(call(fn_03_AF21_M1X1));
  ram_is({{kCntA000, 1}}, "state 13");
  EXPECT_EQ(ram(kCntA000), 1);
  EXPECT_EQ(only_counter(kStateCnt, 13), -1);
}

TEST_F(Dispatchers, SelectorCases) {
  struct Case {
    uint8_t sel;
    int counter;  // of kSelCnt, -1: none
    bool state15;  // case 1: $8C18 with $073C = 15 reaches $A000
    uint8_t e7f;   // cases 0 and 2 run natively: the $0E7F each sets, and the selector on
  } cases[] = {{0, -1, false, 1},    {1, -1, true, 0},     {2, -1, false, 2},
               {3, 3, false, 0},     {0x82, -1, false, 2}, {0x83, 3, false, 0}};
  for (const Case& c : cases) {
    // The dispatcher writes nothing of its own: the cases run natively
    // (0 and 2, routines of their own with their own tests) leave work RAM
    // as they do called alone on the same start.
    Ram want;
    if (c.e7f) {
      SetUp();
      ram(0x0772) = c.sel;
      ram(0x073C) = 15;
      returned(call((c.sel & 0x7F) == 0 ? fn_03_9E0C_M1X1 : fn_03_9ED8_M1X1), "the case alone");
      want = ram_now();
    }
    SetUp();
    ram(0x0772) = c.sel;
    ram(0x073C) = 15;
    returned(call(fn_03_AD60_M1X1), "selector");
    if (!c.e7f) {
      want = at_call();
      if (c.counter >= 0) want[kSelCnt + c.counter]++;
      if (c.state15) want[kCntA000]++;
    }
    ram_is(want, "selector " + std::to_string(c.sel));
    EXPECT_EQ(only_counter(kSelCnt, 4), c.counter) << (int)c.sel;
    EXPECT_EQ(ram(kCntA000), c.state15 ? 1 : 0) << (int)c.sel;
    if (c.e7f) {
      EXPECT_EQ(ram(0x0E7F), c.e7f) << (int)c.sel;
      EXPECT_EQ(ram(0x0772), (uint8_t)(c.sel + 1)) << (int)c.sel;
    }
  }
}

TEST_F(Dispatchers, SelectorFourReadsTheWordAfterTheTable) {
  boot_with([](Prog2Image& img) { img.word(0x03AD70, 0xA000); });
  ram(0x0772) = 4;
  returned(call(fn_03_AD60_M1X1));
  ram_is({{kCntA000, 1}}, "selector 4");
  EXPECT_EQ(ram(kCntA000), 1);
}

// The case's result goes out unchanged, whatever it is, and no name of its
// own stays behind. Two translated routines, each entered by JSR, stand
// above the dispatcher; state 0's first callee, $03:EA2D, drops its own
// frame, the dispatcher's and the inner caller's, and returns past them.
// The interpreter's call frame then tells the case routine to unwind two
// frames; it passes one on to the dispatcher's caller, and the dispatcher
// must hand that on as it is, as the case routine called alone does.
TEST_F(Dispatchers, TheCaseResultGoesOutUnchanged) {
  uint32_t results[2];
  for (int via_dispatcher = 0; via_dispatcher < 2; via_dispatcher++) {
    // An unwinding callee (no real one does): PLA x6, RTS.
    boot_with([](Prog2Image& img) { img.standin(0x03EA2D, {0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x60}); });
    ram(0x000F) = 0;
    g_trovik_stack_top = 0;
    frame(2);
    TrovikStackPush("outer");
    frame(2);
    TrovikStackPush("inner");
    frame(2);
    results[via_dispatcher] = via_dispatcher ? fn_03_AF21_M1X1(&g_cpu) : fn_03_9FBD_M1X1(&g_cpu);
    EXPECT_EQ(g_trovik_stack_top, 2) << via_dispatcher << ": only the callers' names are left, theirs to pop";
    EXPECT_EQ(g_cpu.S, 0x01F0) << via_dispatcher << ": every frame is gone";
    g_trovik_stack_top = 0;
  }
  EXPECT_EQ(results[0], 1u) << "the inner caller returns too";
  EXPECT_EQ(results[1], results[0]) << "the dispatcher hands the case's count on as it is";
}


// ---- the routines' steps on a model of work RAM (binary mode) ----

using Ram = std::vector<uint8_t>;
using callee_model::put16;
using callee_model::w16;

// $03:A885 with the direct page at d: every slot of the kind released.
void release_kind(Ram& m, uint16_t d, uint8_t kind) {
  m[d] = kind;
  for (uint32_t x = 0; x < 9; x++)
    if (m[d + 0x1Cu + x] == kind) m[d + 0x10u + x] = 0;
}
// The fill loop $03:AC78 from cell x with the counter y and the value a.
void fill_loop(Ram& m, uint8_t a, uint8_t x, uint8_t y) {
  for (;;) {
    m[0x0735] = y;
    const uint8_t v = m[0x06A1 + x];
    bool write = true;
    if (v == 0x00 || v == 0xE7)
      write = true;
    else if (v == 0x1B || v == 0x1E || v == 0x46 || v == 0x4A || v >= 0xE7)
      write = false;
    else if (v == 0x56 || v == 0x57)
      write = a != 0x50;
    if (write) m[0x06A1 + x] = a;
    if (++x >= 0x0D) return;
    y = (uint8_t)(m[0x0735] - 1);
    if (y & 0x80) return;
  }
}
// $03:AC70: cells 8-12 reset.
void strip_reset(Ram& m) { fill_loop(m, 0x00, 0x08, 0x0F); }

class Bank03Part05 : public Prog2 {
 protected:
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $03:AA39 with the selector it pulls (D = 0).
  void pair_into_strip(Ram& m, uint8_t selector) const {
    uint8_t x = m[0x07];
    m[0x06A1 + x] = rom(0x03A9EF + selector);
    x++;
    fill_loop(m, rom(0x03A9F1 + selector), x, (uint8_t)(m[0x06] - 1));
  }
  // $03:ACC2 for entry x: dp $07 the first nibble; returns the second.
  static uint8_t nibbles(Ram& m, uint8_t x) {
    const uint32_t base = (uint32_t)((m[0xFC] - 0x7E) << 16 | m[0xFB] << 8 | m[0xFA]);
    const uint16_t off = w16(m, 0x1305 + 2u * x);
    m[0x07] = m[base + off] & 0x0F;
    return m[base + (uint16_t)(off + 1)] & 0x0F;
  }
  // $03:ACB6: an unsettled status byte becomes y; returns the carry.
  static bool settle(Ram& m, uint8_t x, uint8_t y) {
    if (!(m[0x1300 + x] & 0x80)) return false;
    m[0x1300 + x] = y;
    return true;
  }
  // $03:ACB3; the second nibble out through y.
  static bool settle_by_record(Ram& m, uint8_t x, uint8_t* y = nullptr) {
    const uint8_t n = nibbles(m, x);
    if (y) *y = n;
    return settle(m, x, n);
  }
  // $03:AA4D.
  static void first_step(Ram& m, uint8_t x) {
    settle(m, x, 1);
    m[0x06] = nibbles(m, x) & 0x07;
  }
  // $03:A9F7 for entry x, with the slot set-up $03:CB99.
  void strip_spawn(Ram& m, uint8_t x) const {
    first_step(m, x);
    const uint8_t selector = (uint8_t)(m[0x1300 + x] + (m[0x00] ? 4 : 0));
    int slot = -1;
    if ((m[0x0760] | m[0x075F]) && m[0x1300 + x])
      for (int s = 8; s >= 0 && slot < 0; s--)
        if (!m[0x10 + s]) slot = s;
    if (slot >= 0) {
      m[0x021A + slot] = (uint8_t)(((m[0x0726] << 4) & 0xFF) + 8);
      m[0x79 + slot] = m[0x0725];
      m[0xBC + slot] = m[0x10 + slot] = 1;
      m[0x0238 + slot] = (uint8_t)(((m[0x07] << 4) & 0xFF) + 0x20);
      m[0x1C + slot] = 0x0D;
      m[0x5E + slot] = 1;
      m[0x29 + slot] = m[0xA1 + slot] = 0;
      m[0x043D + slot] = m[0x0238 + slot];
      m[0x041D + slot] = (uint8_t)(m[0x0238 + slot] - 0x18);
      m[0x0490 + slot] = 0x0C;
    }
    pair_into_strip(m, selector);
  }
  // $03:AC0F from step 7 with the table index y, entry x.
  void table_cell(Ram& m, uint8_t x, uint8_t y) const {
    const uint8_t a = rom(0x03BF87 + y);
    nibbles(m, x);
    m[0x06A1 + m[0x07]] = a;
  }
  // $03:AC05.
  void requested_cell(Ram& m, uint8_t x) const {
    if (!m[0x075D]) return;
    m[0x075D] = 0;
    m[0x07] = m[0x00];
    table_cell(m, x, (uint8_t)((m[0x5C] - 1 ? 5 : 0) + m[0x07]));
  }
  // $03:AB63.
  void selected_cell(Ram& m, uint8_t x) const {
    const uint8_t a = rom(0x03AB5E + (m[0x0743] ? 4 : m[0x5C]));
    settle_by_record(m, x);
    fill_loop(m, a, m[0x07], 0);
  }
  // $03:AC3F.
  static void ring_record(Ram& m, uint8_t x) {
    uint8_t y = 0;
    if (settle_by_record(m, x, &y) && !m[0x5C]) {
      const uint8_t r = m[0x026A];
      const uint8_t shifted = (uint8_t)(m[0x0726] << 4);
      m[0x0271 + r] = (uint8_t)(shifted - 0x10);
      m[0x026B + r] = (uint8_t)(m[0x0725] - (shifted < 0x10 ? 1 : 0));
      m[0x0277 + r] = (uint8_t)((y + 2) << 4);
      m[0x026A] = r + 1 < 5 ? (uint8_t)(r + 1) : 0;
    }
    strip_reset(m);
  }
  // $03:AF0F.
  static void second_bound(Ram& m) {
    const unsigned low = m[0x071C] + 0xFFu;
    m[0x071D] = (uint8_t)low;
    m[0x071B] = (uint8_t)(m[0x071A] + (low > 0xFF));
  }
  // The check at $AED8, with the flag byte of the stand-in for $03:FE1E.
  void bound_check(Ram& m) const {
    const uint8_t f = m[0x1F80];
    m[0x00] = f;
    const int y = (f & 0x80) ? 0 : (f & 0x20) ? 1 : -1;
    if (y >= 0) {
      const uint8_t t = rom(0x03AF0B + (uint32_t)y);
      m[0x0219] = (uint8_t)(m[0x071C + y] - t);
      m[0x78] = (uint8_t)(m[0x071A + y] - (m[0x071C + y] < t ? 1 : 0));
      if (m[0x0C] != rom(0x03AF0D + (uint32_t)y)) m[0x5D] = 0;
    }
    m[0x03A1] = 0;
  }
  // $03:AE82 with the amount y.
  void advance_by(Ram& m, uint8_t y) const {
    m[0x0775] = y;
    m[0x073D] = (uint8_t)(m[0x073D] + y);
    const uint16_t v = (uint16_t)((m[0x071A] << 8 | m[0x071C]) + y);
    put16(m, 0x00, v);
    put16(m, 0x0EFD, (uint16_t)(v >> 1));
    put16(m, 0x0EEE, (uint16_t)(v >> 2));
    m[0x071C] = m[0x073F] = m[0x42] = (uint8_t)v;
    m[0x071A] = m[0x43] = (uint8_t)(v >> 8);
    m[0x00] = (v >> 8) & 1;
    m[0x0778] = (uint8_t)((m[0x0778] & 0xFE) | ((v >> 8) & 1));
    second_bound(m);
    m[0x07A1] = 8;
    bound_check(m);
  }
  // $03:AE4E.
  void advance(Ram& m) const {
    m[0x06FF] = (uint8_t)(m[0x06FF] + m[0x03A1]);
    const uint8_t sum = m[0x06FF];
    if (m[0x0723] || m[0x0755] < 0x50 || m[0x078D] || ((uint8_t)(sum - 1) & 0x80)) {
      m[0x0775] = 0;
      bound_check(m);
      return;
    }
    advance_by(m, m[0x0755] >= 0x70 ? sum : sum >= 2 ? (uint8_t)(sum - 1) : 1);
  }
};

// The slot scans on a direct page away from zero: dp cells only.
class SlotScans : public Bank03Part05 {
 protected:
  static constexpr uint16_t kD = 0x0340;
  void SetUp() override {
    Prog2::SetUp();
    g_cpu.D = kD;
  }
  static uint8_t& dp(uint8_t off) { return ram(kD + off); }
};

TEST_F(SlotScans, ReleaseEverySlotOfAKind) {
  const uint8_t kinds[9] = {0x33, 0x00, 0x33, 0x05, 0x33, 0x00, 0x07, 0x33, 0x08};
  struct Case {
    uint8_t kind;
    uint16_t released;  // bit per slot
  } cases[] = {{0x33, 0x095}, {0x00, 0x022}, {0x40, 0x000}};
  for (const Case& c : cases) {
    SetUp();
    for (int k = 0; k < 9; k++) {
      dp(0x1C + k) = kinds[k];
      dp(0x10 + k) = k == 2 ? 0 : 1;  // a free slot of the kind is "released" again
    }
    g_cpu.A = 0xAB00 | c.kind;
    returned(call(bank_03_A885_M1X1), "kind");
    Ram want = at_call();
    release_kind(want, kD, c.kind);
    ram_is(want, "kind " + std::to_string(c.kind));
    for (int k = 0; k < 9; k++)
      EXPECT_EQ(dp(0x10 + k), (c.released >> k & 1) || k == 2 ? 0 : 1) << (int)c.kind << " slot " << k;
    EXPECT_EQ(dp(0x00), c.kind);
    EXPECT_EQ(g_cpu.A, 0xAB00) << "B kept";
    EXPECT_EQ(g_cpu.X, 0xFF);
    EXPECT_EQ(g_cpu.Y, kinds[0]);
    EXPECT_EQ(g_cpu.flag_n, 1);
    EXPECT_EQ(g_cpu.flag_z, 0);
  }
}

TEST_F(SlotScans, HighestFreeSlot) {
  for (int k = 0; k < 9; k++) dp(0x10 + k) = 1;
  dp(0x13) = 0;
  dp(0x17) = 0;
  g_cpu.flag_c = 1;
  returned(call(bank_03_AA6B_M1X1));
  ram_is(at_call(), "a search only");
  EXPECT_EQ(g_cpu.flag_c, 0);
  EXPECT_EQ(g_cpu.X, 7);
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  SetUp();
  for (int k = 0; k < 9; k++) dp(0x10 + k) = (uint8_t)(k + 1);
  returned(call(bank_03_AA6B_M1X1));
  ram_is(at_call(), "none free");
  EXPECT_EQ(g_cpu.flag_c, 1) << "none free";
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ((uint8_t)g_cpu.A, 1);
  for (int k = 0; k < 9; k++) EXPECT_EQ(dp(0x10 + k), k + 1);
}

class Nibbles : public Bank03Part05 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) { img.put(0x03ACF2, {0x30, 0xF8, 0x06, 0x07, 0x48}); });
    ram(0x00FA) = 0x00;  // records from $7E:4000
    ram(0x00FB) = 0x40;
    ram(0x00FC) = 0x7E;
  }
  static void record(uint8_t x, uint16_t offset) { set16(0x1305 + 2 * x, offset); }
};

TEST_F(Nibbles, RecordReader) {
  struct Case {
    const char* name;
    uint8_t x;
    uint16_t ptr, offset;
    uint32_t first, second;  // work-RAM offsets of the two bytes read
    uint8_t b1 = 0xA7, b2 = 0x3C, n1 = 0x07, n2 = 0x0C;  // the bytes and their low nibbles
  } cases[] = {
      {"entry 3", 3, 0x4000, 0x0010, 0x04010, 0x04011},
      {"entry $80: the offset word at $1405", 0x80, 0x4000, 0x0020, 0x04020, 0x04021},
      {"offset $FFFF: the second byte wraps in 16 bits", 0, 0x4000, 0xFFFF, 0x13FFF, 0x04000},
      {"pointer $FFFF: the bank after", 1, 0xFFFF, 0x0001, 0x10000, 0x10001},
      {"entry $7D, the bytes' other bits", 0x7D, 0x4000, 0x0030, 0x04030, 0x04031, 0x58, 0xC3, 0x08, 0x03},
  };
  for (const Case& c : cases) {
    SetUp();
    set16(0x00FA, c.ptr);
    record(c.x, c.offset);
    ram(c.first) = c.b1;
    ram(c.second) = c.b2;
    g_cpu.X = c.x;
    returned(call(fn_03_ACC2_M1X1), c.name);
    Ram want = at_call();
    EXPECT_EQ(nibbles(want, c.x), c.n2);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0007), c.n1) << c.name;
    EXPECT_EQ((uint8_t)g_cpu.A, c.n2) << c.name;
    EXPECT_EQ(g_cpu.Y, c.n2) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.A >> 8, (2 * c.x) >> 8) << c.name << ": B keeps bit 8 of 2X";
    EXPECT_EQ(g_cpu.flag_x, 1) << c.name;
  }
}

TEST_F(Nibbles, StatusByte) {
  struct Case {
    uint8_t status, y;
    uint8_t after, a;
    bool carry;
  } cases[] = {{0x80, 5, 5, 5, true}, {0x7F, 5, 0x7F, 0x7F, false}, {0x00, 5, 0x00, 0x00, false}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x1302) = c.status;
    g_cpu.X = 2;
    g_cpu.Y = c.y;
    g_cpu.flag_c = !c.carry;
    returned(call(fn_03_ACB6_M1X1), "status");
    Ram want = at_call();
    settle(want, 2, c.y);
    ram_is(want, "status " + std::to_string(c.status));
    EXPECT_EQ(ram(0x1302), c.after) << (int)c.status;
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << (int)c.status;
    EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.status;
    EXPECT_EQ(g_cpu.Y, c.y) << (int)c.status;
  }
  // $ACB3: the record's second nibble replaces an unsettled status byte.
  SetUp();
  record(2, 0x0100);
  ram(0x4100) = 0x05;
  ram(0x4101) = 0x9E;
  ram(0x1302) = 0xC0;
  g_cpu.X = 2;
  returned(call(fn_03_ACB3_M1X1));
  Ram want = at_call();
  settle_by_record(want, 2);
  ram_is(want, "by the record");
  EXPECT_EQ(ram(0x1302), 0x0E);
  EXPECT_EQ(ram(0x0007), 0x05);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Nibbles, NibbleMoves) {
  both_carries_afresh([&] {
    ram(0x0726) = 0x1F;
    returned(call(bank_03_ACE0_M1X1));
    ram_is(at_call(), "reads only");
    EXPECT_EQ((uint8_t)g_cpu.A, 0xF0);
    EXPECT_EQ(g_cpu.flag_c, 1);
    ram(0x0726) = 0x20;
    returned(call(bank_03_ACE0_M1X1));
    ram_is(at_call(), "reads only");
    EXPECT_EQ((uint8_t)g_cpu.A, 0x00);
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ(g_cpu.flag_z, 1);
    ram(0x0007) = 0x0E;
    returned(call(bank_03_ACE8_M1X1));
    ram_is(at_call(), "reads only");
    EXPECT_EQ((uint8_t)g_cpu.A, 0x00);
    EXPECT_EQ(g_cpu.flag_c, 1);
    ram(0x0007) = 0x06;
    returned(call(bank_03_ACE8_M1X1));
    ram_is(at_call(), "reads only");
    EXPECT_EQ((uint8_t)g_cpu.A, 0x80);
    EXPECT_EQ(g_cpu.flag_v, 1);
  });
}

TEST_F(Nibbles, SplitIntoTheTwoByteValue) {
  struct Case {
    uint8_t a;
    uint8_t y, dp06, dp07;
    bool carry;
  } cases[] = {{0x13, 1, 0x03 + 0xF8, 0x07, false},
               {0x0F, 0, 0x0F + 0x30, 0x06, false},
               {0x1F, 1, 0x07, 0x07, true},
               {0x20, 2, 0x06, 0x48, false},   // index 2 reads into the code bytes
               {0xC5, 12, 0x05, 0x00, false}};  // bits 6-7: index 12 reads past the stand-in bytes
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.A = c.a;
      g_cpu.X = 0x44;
      returned(call(fn_03_ACF6_M1X1), "split");
      ram_is({{0x0006, c.dp06}, {0x0007, c.dp07}}, "split " + std::to_string(c.a));
      EXPECT_EQ(g_cpu.Y, c.y) << (int)c.a;
      EXPECT_EQ(ram(0x0006), c.dp06) << (int)c.a;
      EXPECT_EQ(ram(0x0007), c.dp07) << (int)c.a << ": no carry into it";
      EXPECT_EQ((uint8_t)g_cpu.A, c.dp06) << (int)c.a;
      EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.a;
      EXPECT_EQ(g_cpu.X, 0x44) << (int)c.a;
    }
  });
}

class CellStrip : public Bank03Part05 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) { img.put(0x03A9EF, {0x11, 0x22, 0x50, 0x44, 0x55, 0x66, 0x77, 0x88}); });
  }
  static void strip(std::initializer_list<uint8_t> v) {
    int k = 0;
    for (uint8_t b : v) ram(0x06A1 + k++) = b;
  }
  static uint8_t cell(int k) { return ram(0x06A1 + k); }
  // $AA39 as the code that runs into it leaves the stack: the selector
  // above the caller's frame.
  uint32_t pair(uint8_t selector, uint8_t start, uint8_t count) {
    ram(0x0007) = start;
    ram(0x0006) = count;
    frame(2);
    const uint16_t frame_s = g_cpu.S;
    kit_push8(&g_cpu, selector);
    cpu_tailcall_inherit_return_context(frame_s, 2);
    note_ram();
    return fn_03_AA39_M1X1(&g_cpu);
  }
};

TEST_F(CellStrip, ResetKeepsProtectedValues) {
  strip({1, 2, 3, 4, 5, 6, 7, 8, 0x1B, 0x56, 0xE7, 0xE8, 0x33});
  ram(0x06AE) = 0x99;
  returned(call(fn_03_AC70_M1X1));
  Ram model = at_call();
  strip_reset(model);
  ram_is(model, "the reset");
  const uint8_t want[13] = {1, 2, 3, 4, 5, 6, 7, 8, 0x1B, 0x00, 0x00, 0xE8, 0x00};
  for (int k = 0; k < 13; k++) EXPECT_EQ(cell(k), want[k]) << k;
  EXPECT_EQ(ram(0x06AE), 0x99);
  EXPECT_EQ(g_cpu.X, 0x0D);
  EXPECT_EQ(g_cpu.Y, 0x33) << "cell 12 as it was";
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(ram(0x0735), 0x0B);
  returned(call(fn_03_AC70_M1X1), "again");
  ram_is(at_call(), "again: nothing new");
  for (int k = 0; k < 13; k++) EXPECT_EQ(cell(k), want[k]) << k;
}

TEST_F(CellStrip, PairIntoTheStrip) {
  struct Case {
    const char* name;
    uint8_t sel, start, count;
    std::vector<int> filled;  // cells that take the fill value
    uint8_t fill;
  } cases[] = {
      {"three cells", 1, 2, 3, {3, 4, 5}, 0x44},
      {"dp $06 = 1: one cell", 0, 2, 1, {3}, 0x50},
      {"dp $06 = 0: one cell", 0, 2, 0, {3}, 0x50},
      {"from cell 12: the byte beyond, once", 0, 12, 5, {13}, 0x50},
  };
  for (const Case& c : cases) {
    SetUp();
    strip({0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10});
    ram(0x06AE) = 0x10;
    ram(0x06AF) = 0x10;
    returned(pair(c.sel, c.start, c.count), c.name);
    Ram want = at_call();
    pair_into_strip(want, c.sel);
    ram_is(want, c.name);
    const uint8_t first = c.sel == 0 ? 0x11 : 0x22;
    for (int k = 0; k < 15; k++) {
      bool fill = std::find(c.filled.begin(), c.filled.end(), k) != c.filled.end();
      EXPECT_EQ(ram(0x06A1 + k), k == c.start ? first : (fill ? c.fill : 0x10)) << c.name << " cell " << k;
    }
  }
}

TEST_F(CellStrip, ProtectedValuesAgainstTheFill) {
  // Fill $50 keeps $56 and $57; $E7 is written, $E8 kept.
  strip({0, 0x56, 0x57, 0xE7, 0xE8, 0x1E, 0x46, 0x4A, 0xFF, 0x00, 0x00, 0x00, 0x00});
  returned(pair(0, 0, 8));
  Ram model = at_call();
  pair_into_strip(model, 0);
  ram_is(model, "fill $50");
  const uint8_t want[9] = {0x11, 0x56, 0x57, 0x50, 0xE8, 0x1E, 0x46, 0x4A, 0xFF};
  for (int k = 0; k < 9; k++) EXPECT_EQ(cell(k), want[k]) << k;
  SetUp();
  strip({0, 0x56, 0x57});
  returned(pair(1, 0, 2));
  model = at_call();
  pair_into_strip(model, 1);
  ram_is(model, "fill $44");
  EXPECT_EQ(cell(1), 0x44);
  EXPECT_EQ(cell(2), 0x44) << "another fill value overwrites them";
}

// Entry 2's record at $7E:4000: start cell 4, second nibble 9.
class CellWrites : public Bank03Part05 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03AB5E, {0x31, 0x32, 0x33, 0x34, 0x35});
      img.put(0x03BF87, {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67});
    });
    ram(0x00FA) = 0x00;  // records from $7E:4000
    ram(0x00FB) = 0x40;
    ram(0x00FC) = 0x7E;
    set16(0x1305 + 4, 0x0000);
    start(4);
    g_cpu.X = 2;
  }
  static void start(uint8_t cell) {
    ram(0x4000) = (uint8_t)(0xA0 | cell);
    ram(0x4001) = 0x59;
  }
};

TEST_F(CellWrites, TableByteIntoTheStartCell) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t dp00, dp5c, v743, v75d, before;
    uint8_t after;
  } cases[] = {
      {"$AC0F by dp $00", fn_03_AC0F_M1X1, 2, 0, 0, 0, 0x1B, 0x62},
      {"$AC05, dp $5C 1: dp $00", fn_03_AC05_M1X1, 2, 1, 0, 1, 0x1B, 0x62},
      {"$AC05, dp $5C 0: dp $00 + 5", fn_03_AC05_M1X1, 2, 0, 0, 1, 0x00, 0x67},
      {"$AC05 without a request", fn_03_AC05_M1X1, 2, 0, 0, 0, 0x00, 0x00},
      {"$AB63 by dp $5C", fn_03_AB63_M1X1, 0, 2, 0, 0, 0x00, 0x33},
      {"$AB63, $0743 set: entry 4", fn_03_AB63_M1X1, 0, 2, 1, 0, 0x00, 0x35},
      {"$AB63 keeps a protected cell", fn_03_AB63_M1X1, 0, 2, 0, 0, 0x1B, 0x1B},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0000) = c.dp00;
      ram(0x005C) = c.dp5c;
      ram(0x0743) = c.v743;
      ram(0x075D) = c.v75d;
      ram(0x06A1 + 4) = c.before;
      ram(0x1302) = 0x80;
      returned(call(c.fn), c.name);
      Ram want = at_call();
      if (c.fn == fn_03_AC0F_M1X1)
        table_cell(want, 2, want[0x00]);
      else if (c.fn == fn_03_AC05_M1X1)
        requested_cell(want, 2);
      else
        selected_cell(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x06A1 + 4), c.after) << c.name;
      EXPECT_EQ(ram(0x06A1 + 5), at_call()[0x06A1 + 5]) << c.name << ": one cell only";
      EXPECT_EQ(ram(0x075D), 0) << c.name;
      EXPECT_EQ(ram(0x1302), c.fn == fn_03_AB63_M1X1 ? 9 : 0x80)
          << c.name << ": $AB63 settles the status byte";
    }
  });
  SetUp();
  ram(0x075D) = 1;
  returned(call(fn_03_AC05_M1X1));
  Ram want = at_call();
  requested_cell(want, 2);
  ram_is(want, "the request");
  ram(0x06A5) = 0;
  returned(call(fn_03_AC05_M1X1), "second call");
  ram_is(at_call(), "no request");
  EXPECT_EQ(ram(0x06A5), 0) << "one request, one write";
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

TEST_F(CellWrites, ExitStates) {
  ram(0x0000) = 0x85;
  g_cpu.flag_v = 1;
  returned(call(fn_03_AC38_M1X1));
  ram_is(at_call(), "reads only");
  EXPECT_EQ((uint8_t)g_cpu.A, 0x85);
  EXPECT_EQ(g_cpu.Y, 0x85);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_v, 0);
  EXPECT_EQ(g_cpu.flag_n, 1);
  struct Case {
    uint8_t cell;
    bool carry;
  } cases[] = {{12, true}, {4, false}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      start(c.cell);
      returned(call(fn_03_AB63_M1X1), "one pass");
      Ram want = at_call();
      selected_cell(want, 2);
      ram_is(want, "cell " + std::to_string(c.cell));
      EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.cell;
      EXPECT_EQ(g_cpu.X, c.cell + 1) << (int)c.cell;
      if (!c.carry) {
        EXPECT_EQ(g_cpu.Y, 0xFF);
      }
    }
  });
  SetUp();
  start(14);
  ram(0x0000) = 0;  // table byte 0
  returned(call(fn_03_AC0F_M1X1), "past the strip");
  Ram model = at_call();
  table_cell(model, 2, model[0x00]);
  ram_is(model, "past the strip");
  EXPECT_EQ(ram(0x06A1 + 14), 0x60);
}

TEST_F(CellWrites, RingRecord) {
  struct Case {
    const char* name;
    uint8_t status, dp5c, cursor, v726, v725, nibble2;
    bool record;
    uint8_t at, cursor_after, lo, hi, third;
  } cases[] = {
      {"cursor 1", 0x80, 0, 1, 0x13, 0x07, 9, true, 1, 2, 0x20, 0x07, 0xB0},
      {"cursor 4 wraps", 0x80, 0, 4, 0x13, 0x07, 9, true, 4, 0, 0x20, 0x07, 0xB0},
      {"cursor 6: past the ring, then 0", 0x80, 0, 6, 0x13, 0x07, 9, true, 6, 0, 0x20, 0x07, 0xB0},
      {"low nibble 0 borrows", 0x80, 0, 0, 0x10, 0x07, 14, true, 0, 1, 0xF0, 0x06, 0x00},
      {"settled already", 0x05, 0, 1, 0x13, 0x07, 9, false, 1, 1, 0, 0, 0},
      {"dp $5C set", 0x80, 1, 1, 0x13, 0x07, 9, false, 1, 1, 0, 0, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x4001) = c.nibble2;
      ram(0x1302) = c.status;
      ram(0x005C) = c.dp5c;
      ram(0x026A) = c.cursor;
      ram(0x0726) = c.v726;
      ram(0x0725) = c.v725;
      ram(0x06AD) = 0x44;
      returned(call(fn_03_AC3F_M1X1), c.name);
      Ram want = at_call();
      ring_record(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x026A), c.cursor_after) << c.name;
      const Ram& was = at_call();
      EXPECT_EQ(ram(0x0271 + c.at), c.record ? c.lo : was[0x0271 + c.at]) << c.name;
      EXPECT_EQ(ram(0x026B + c.at), c.record ? c.hi : was[0x026B + c.at]) << c.name;
      EXPECT_EQ(ram(0x0277 + c.at), c.record ? c.third : was[0x0277 + c.at]) << c.name;
      EXPECT_EQ(ram(0x1302), c.status & 0x80 ? c.nibble2 : c.status) << c.name;
      EXPECT_EQ(ram(0x06AD), 0) << c.name << ": the strip reset runs";
      EXPECT_EQ(g_cpu.X, 0x0D) << c.name;
    }
  });
}

// Entry 1's record: start cell 2, count nibble $0B (3 cells).
class StripSpawn : public Bank03Part05 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03A9EF, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA});
    });
    ram(0x00FA) = 0x00;  // records from $7E:4000
    ram(0x00FB) = 0x40;
    ram(0x00FC) = 0x7E;
    set16(0x1305 + 2, 0x0000);
    ram(0x4000) = 0x02;
    ram(0x4001) = 0x0B;
    ram(0x075F) = 1;
    ram(0x0760) = 0;  // with $075F, the lives bytes
    ram(0x0725) = 0x12;
    ram(0x0726) = 0x03;
    for (int k = 0; k < 9; k++) ram(0x0010 + k) = 1;
    ram(0x0015) = 0;  // slot 5 free
    g_cpu.X = 1;
  }
};

TEST_F(StripSpawn, Cases) {
  struct Case {
    const char* name;
    uint8_t status, dp00, v75f, slot5;
    bool spawn;
    uint8_t status_after, selector;
  } cases[] = {
      {"unsettled: 1, then the spawn", 0x80, 0, 1, 0, true, 1, 1},
      {"dp $00 adds 4", 0x80, 1, 1, 0, true, 1, 5},
      {"status 0: no spawn", 0x00, 0, 1, 0, false, 0, 0},
      {"status 0, dp $00: selector 4", 0x00, 1, 1, 0, false, 0, 4},
      {"no lives bytes: no spawn", 0x80, 0, 0, 0, false, 1, 1},
      {"no free slot", 0x80, 0, 1, 1, false, 1, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x1301) = c.status;
      ram(0x0000) = c.dp00;
      ram(0x075F) = c.v75f;
      ram(0x0015) = c.slot5;
      returned(call(fn_03_A9F7_M1X1), c.name);
      Ram want = at_call();
      strip_spawn(want, 1);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x1301), c.status_after) << c.name;
      EXPECT_EQ(ram(0x0006), 3) << c.name;
      EXPECT_EQ(ram(0x06A1 + 2), 0x11 * (c.selector + 1)) << c.name << ": the start byte";
      for (int k = 3; k < 6; k++)
        EXPECT_EQ(ram(0x06A1 + k), 0x11 * (c.selector + 3)) << c.name << " cell " << k;
      const Ram& was = at_call();
      EXPECT_EQ(ram(0x06A1 + 6), was[0x06A1 + 6]) << c.name;
      // The slot set-up $CB99 runs translated: it gives slot 5's $0490 $0C.
      EXPECT_EQ(ram(0x0490 + 5), c.spawn ? 0x0C : was[0x0490 + 5]) << c.name;
      if (c.spawn) {
        EXPECT_EQ(ram(0x0015), 1) << c.name;
        EXPECT_EQ(ram(0x001C + 5), 0x0D) << c.name;
        EXPECT_EQ(ram(0x00BC + 5), 1) << c.name;
        EXPECT_EQ(ram(0x0079 + 5), 0x12) << c.name;
        EXPECT_EQ(ram(0x021A + 5), 0x38) << c.name;
        EXPECT_EQ(ram(0x0238 + 5), 0x40) << c.name << ": start cell 2";
      } else {
        EXPECT_EQ(ram(0x001C + 5), was[0x001C + 5]) << c.name;
      }
    }
  });
}

// The first step $AA4D on its own: the status byte settled (bit 7 set
// becomes 1), the start cell into dp $07, the count's low three bits into
// dp $06, Y the status byte with N and Z from it; no spawn, no strip.
TEST_F(StripSpawn, FirstStepOnItsOwn) {
  struct Case {
    uint8_t status, count;
    uint8_t status_after, cells;
  } cases[] = {{0x80, 0x0B, 1, 3}, {0x00, 0x0F, 0, 7}, {0x05, 0x08, 5, 0}, {0xFF, 0x07, 1, 7}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x1301) = c.status;
    ram(0x4001) = c.count;
    const std::vector<uint8_t> before = ram_now();
    returned(call(fn_03_AA4D_M1X1));
    Ram want = at_call();
    first_step(want, 1);
    ram_is(want, "status " + std::to_string(c.status));
    EXPECT_EQ(ram(0x1301), c.status_after) << (int)c.status;
    EXPECT_EQ(ram(0x0007), 2) << (int)c.status;
    EXPECT_EQ(ram(0x0006), c.cells) << (int)c.status;
    EXPECT_EQ(g_cpu.Y, c.status_after) << (int)c.status;
    EXPECT_EQ(g_cpu.flag_z, c.status_after == 0) << (int)c.status;
    EXPECT_EQ(g_cpu.flag_n, 0) << (int)c.status;
    EXPECT_EQ(g_cpu.X, 1);
    for (int k = 0; k < 13; k++) EXPECT_EQ(ram(0x06A1 + k), before[0x06A1 + k]) << "no strip write " << k;
    EXPECT_EQ(ram(0x0015), 0) << "no spawn";
  }
}

}  // namespace

namespace {

// $FE1E returns the flag byte held in $1F80 (the cases choose it); the bound
// tables at $AF0B.
class Advance : public Bank03Part05 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.standin(0x03FE1E, {0xAD, 0x80, 0x1F, 0x60});
      img.own(0x1F80, 0x1F80);
      img.put(0x03AF0B, {0x10, 0x20, 0x05, 0x06});
    });
  }
  static uint16_t v() { return (uint16_t)(ram(0x071A) << 8 | ram(0x071C)); }
  static uint16_t v2() { return (uint16_t)(ram(0x071B) << 8 | ram(0x071D)); }
};

TEST_F(Advance, AmountByTheFourCells) {
  struct Case {
    uint8_t sum, stop23, level55, stop8d, amount;
  } cases[] = {{0x15, 0, 0x50, 0, 0x14}, {0x15, 0, 0x70, 0, 0x15}, {0x15, 0, 0x4F, 0, 0},
               {0x15, 1, 0x60, 0, 0},    {0x15, 0, 0x60, 1, 0},    {0x01, 0, 0x50, 0, 1},
               {0x02, 0, 0x50, 0, 1},    {0x80, 0, 0x6F, 0, 0x7F}, {0x81, 0, 0x70, 0, 0},
               {0x00, 0, 0x70, 0, 0}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06FF) = (uint8_t)(c.sum - 3);
      ram(0x03A1) = 3;
      ram(0x0723) = c.stop23;
      ram(0x0755) = c.level55;
      ram(0x078D) = c.stop8d;
      ram(0x073D) = 0x40;
      ram(0x0775) = 0xEE;
      ram(0x071A) = 0x12;
      ram(0x071C) = 0xF0;
      ram(0x0778) = 0xFE;
      returned(call(fn_03_AE4E_M1X1), "advance");
      Ram want = at_call();
      advance(want);
      ram_is(want, "sum " + std::to_string(c.sum));
      SCOPED_TRACE((int)c.sum);
      EXPECT_EQ(ram(0x06FF), c.sum);
      EXPECT_EQ(ram(0x03A1), 0);
      EXPECT_EQ(ram(0x0775), c.amount);
      EXPECT_EQ(ram(0x073D), 0x40 + c.amount);
      if (!c.amount) {
        EXPECT_EQ(v(), 0x12F0);
        EXPECT_EQ(ram(0x07A1), at_call()[0x07A1]);
        continue;
      }
      uint16_t nv = (uint16_t)(0x12F0 + c.amount);
      EXPECT_EQ(v(), nv);
      EXPECT_EQ(v2(), nv + 0xFF);
      EXPECT_EQ(ram(0x0EFD) | ram(0x0EFE) << 8, nv >> 1);
      EXPECT_EQ(ram(0x0EEE) | ram(0x0EEF) << 8, nv >> 2);
      EXPECT_EQ(ram(0x073F), (uint8_t)nv);
      EXPECT_EQ(ram(0x0042), (uint8_t)nv);
      EXPECT_EQ(ram(0x0043), nv >> 8);
      EXPECT_EQ(ram(0x0778), 0xFE | ((nv >> 8) & 1));
      EXPECT_EQ(ram(0x07A1), 8);
    }
  });
}

// The advance code $AE82 entered on its own with the amount in Y: the
// amount into $0775 and $073D, V moved on (16-bit, wrapping), its copies
// and halves, the second bound, $07A1 = 8 and the check; with Y = 0 all
// of that but the moves still runs.
TEST_F(Advance, AdvanceCodeOnItsOwn) {
  struct Case {
    uint8_t y;
    uint16_t v, nv;
    uint8_t v778 = 0xFE;  // bit 0 takes bit 8 of V, the others stay
  } cases[] = {{0x00, 0x12F0, 0x12F0}, {0x01, 0x00FF, 0x0100}, {0x01, 0xFFFF, 0x0000}, {0x80, 0x1234, 0x12B4},
               {0x01, 0xFEFF, 0xFF00, 0x01}, {0x00, 0x1234, 0x1234, 0x01}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x071A) = (uint8_t)(c.v >> 8);
      ram(0x071C) = (uint8_t)c.v;
      ram(0x073D) = 0x40;
      ram(0x0775) = 0xEE;
      ram(0x0778) = c.v778;
      ram(0x07A1) = 0;
      ram(0x03A1) = 9;
      ram(0x06FF) = 0x33;
      ram(0x1F80) = 0x00;  // the check's flag byte: no bound
      g_cpu.Y = c.y;
      returned(call(bank_03_AE82_M1X1), "advance code");
      Ram want = at_call();
      advance_by(want, c.y);
      ram_is(want, "from " + std::to_string(c.v));
      SCOPED_TRACE((int)c.v);
      EXPECT_EQ(ram(0x0775), c.y);
      EXPECT_EQ(ram(0x073D), (uint8_t)(0x40 + c.y));
      EXPECT_EQ(ram(0x06FF), 0x33) << "the sum is $AE4E's";
      EXPECT_EQ(v(), c.nv);
      EXPECT_EQ(v2(), (uint16_t)(c.nv + 0xFF));
      EXPECT_EQ(ram(0x0EFD) | ram(0x0EFE) << 8, c.nv >> 1);
      EXPECT_EQ(ram(0x0EEE) | ram(0x0EEF) << 8, c.nv >> 2);
      EXPECT_EQ(ram(0x073F), (uint8_t)c.nv);
      EXPECT_EQ(ram(0x0042), (uint8_t)c.nv);
      EXPECT_EQ(ram(0x0043), c.nv >> 8);
      EXPECT_EQ(ram(0x0778), (c.v778 & 0xFE) | ((c.nv >> 8) & 1));
      EXPECT_EQ(ram(0x07A1), 8);
      EXPECT_EQ(ram(0x03A1), 0);
      EXPECT_EQ(g_cpu.Y, 1);
      EXPECT_EQ(g_cpu.X, 0);
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
    }
  });
}

TEST_F(Advance, CheckMovesTheReferenceOntoABound) {
  struct Case {
    uint8_t flags, dp0c;
    int bound;  // -1: the reference stays
    bool clears5d;
    uint8_t y;
  } cases[] = {{0x80, 0x05, 0, false, 0}, {0xA0, 0x06, 0, true, 0}, {0x20, 0x06, 1, false, 1},
               {0x20, 0x05, 1, true, 1},  {0x00, 0x00, -1, false, 1}, {0x5F, 0x00, -1, false, 1}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0723) = 1;  // no advance: the bounds stay as set
      ram(0x071A) = 0x12;
      ram(0x071C) = 0x08;
      ram(0x071B) = 0x13;
      ram(0x071D) = 0x07;
      ram(0x0219) = 0x55;
      ram(0x0078) = 0x66;
      ram(0x000C) = c.dp0c;
      ram(0x005D) = 0x77;
      ram(0x1F80) = c.flags;
      ram(0x03A1) = 9;
      g_cpu.X = 0x33;
      returned(call(fn_03_AE4E_M1X1), "check");
      Ram model = at_call();
      advance(model);
      ram_is(model, "flags " + std::to_string(c.flags));
      SCOPED_TRACE((int)c.flags);
      uint16_t w = (uint16_t)(ram(0x0078) << 8 | ram(0x0219));
      const uint16_t want[] = {0x6655, 0x1208 - 0x10, 0x1307 - 0x20};
      EXPECT_EQ(w, want[c.bound + 1]);
      EXPECT_EQ(ram(0x005D), c.clears5d ? 0 : 0x77);
      EXPECT_EQ(ram(0x0000), c.flags);
      EXPECT_EQ(ram(0x03A1), 0);
      EXPECT_EQ(ram(0x0775), 0);
      EXPECT_EQ(g_cpu.Y, c.y);
      EXPECT_EQ(g_cpu.X, 0);
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
      EXPECT_EQ(g_cpu.flag_z, 1);
    }
  });
}

TEST_F(Advance, SecondBoundCarriesIntoItsHighByte) {
  struct Case {
    uint8_t hi, lo, hi2, lo2;
    bool carry;
  } cases[] = {{0x12, 0x00, 0x12, 0xFF, false}, {0x12, 0x01, 0x13, 0x00, false}, {0xFF, 0x80, 0x00, 0x7F, true}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x071A) = c.hi;
      ram(0x071C) = c.lo;
      returned(call(fn_03_AF0F_M1X1), "bound");
      Ram want = at_call();
      second_bound(want);
      ram_is(want, "from " + std::to_string(c.lo));
      EXPECT_EQ(ram(0x071B), c.hi2) << (int)c.lo;
      EXPECT_EQ(ram(0x071D), c.lo2) << (int)c.lo;
      EXPECT_EQ((uint8_t)g_cpu.A, c.hi2) << (int)c.lo;
      EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.lo;
    }
  });
}

}  // namespace
