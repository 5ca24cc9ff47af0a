// Program 4's sub-state dispatcher $0D:AD50 and its states of $0D:AD71-
// $0D:AFF8: state 7 with its finish, the shared state-handler path
// $0D:AE12-$0D:AF28, states 1-3 with the shared finish, and the $0747
// states, on the machine (the scroll step $0D:AC76 and the path's other
// callees are stand-ins, for the reason given with the fixture;
// $0D:AC76's logs the A it is passed). Each run is compared, work RAM
// whole, with a model of the routine's steps.
#include "bank0d_long_resume.h"
#include "prog4_states_fixture.h"

uint32_t fn_0D_9ED1_M1X1(CpuState* cpu);
uint32_t fn_0D_AD50_M1X1(CpuState* cpu);
uint32_t fn_0D_AD71_M1X1(CpuState* cpu);
uint32_t fn_0D_ADFB_M1X1(CpuState* cpu);
uint32_t bank_0D_AE12_M1X1(CpuState* cpu);
uint32_t fn_0D_AE1C_M1X1(CpuState* cpu);
uint32_t fn_0D_AE38_M1X1(CpuState* cpu);
uint32_t fn_0D_AE5F_M1X1(CpuState* cpu);
uint32_t fn_0D_AE8F_M1X1(CpuState* cpu);
uint32_t fn_0D_AF0C_M1X1(CpuState* cpu);
uint32_t bank_0D_AF29_M1X1(CpuState* cpu);
uint32_t bank_0D_AF43_M1X1(CpuState* cpu);
uint32_t bank_0D_AF4B_M1X1(CpuState* cpu);
uint32_t bank_0D_AF72_M1X1(CpuState* cpu);
uint32_t bank_0D_AF7A_M1X1(CpuState* cpu);
uint32_t bank_0D_AF8F_M1X1(CpuState* cpu);
uint32_t bank_0D_AFAD_M1X1(CpuState* cpu);
uint32_t bank_0D_AFC2_M1X1(CpuState* cpu);
uint32_t bank_0D_AFD4_M1X1(CpuState* cpu);
uint32_t fn_0D_AFF8_M1X1(CpuState* cpu);

namespace {

using Log = std::vector<std::pair<uint8_t, uint8_t>>;

class Prog4Sub : public Prog4 {
 protected:
  void SetUp() override { boot(standins); }
  // The mode dispatch $B0E5, the scroll step $AC76, $FDB2, $E263 and
  // $0F:D4D3 stay loggers: they move the cells the path's tables set as
  // its inputs and read back as its results (the player's slot bytes
  // $0219/$0237, dp $07, $28, $46, $5D, $0716), or fill the sprite
  // buffer. $FD29, $E9A9, $0F:DEFE and $B002 run their own code (the
  // common stubs log them), and the model follows what they are described
  // to do.
  static void standins(Bank0dImage& img) {
    stubs(img);
    img.logger(0x0DAC76, -1);
    for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0DB0E5u, kTagB0E5},
                            {0x0DFDB2u, kTagFDB2},
                            {0x0DE263u, kTagE263}})
      img.logger(a24, tag);
    img.logger(0x0FD4D3, kTagD4D3, true);
  }
  // The A the scroll step's stand-in was passed: the entry before $FDB2's.
  static int scroll_a() {
    const auto c = calls();
    for (size_t k = 1; k < c.size(); k++)
      if (c[k].first == kTagFDB2) return c[k - 1].first;
    return -1;
  }
  // A pass through the shared path that ends at its first threshold test.
  static void quiet() {
    dp(0xBB) = 0x00;
    ram(0x0237) = 0x20;
  }

  // What a run is modelled on: work RAM, the calls the loggers and
  // watches log (tag or A, X), and X as the steps leave it.
  struct Model {
    Ram m;
    Log log;
    uint8_t x;
    uint8_t& dp(uint32_t off) { return dpm(m, off); }
  };
  static Model model() { return {ram_now(), calls(), (uint8_t)g_cpu.X}; }
  static void is(Model& w, const std::string& what) {
    logged(w.m, w.log);
    ram_is(w.m, what);
  }

  // $0F:DEFE as its description gives it (the branches the cases reach);
  // true: the carry set on return.
  bool defe(Model& w) const {
    Ram& m = w.m;
    w.log.emplace_back(kTagDEFE, w.x);
    const uint8_t v = m[0x0FFA + m[0x0EC3]];
    if (v & 0x80) {
      m[0x0754] = 0;
      m[0x0756] = 1;
    } else if (v & 0x40) {
      m[0x0754] = 0;
      m[0x0756] = 2;
    }
    if (m[0x0FF6] & 0x20) {
      m[0x0E73] ^= 0x20;
      m[0x0716] = (uint8_t)(m[0x0E73] >> 5);
    }
    if (m[0x0E73] == 0) return true;
    m[0x07AF] = 0x10;
    const bool d9 = (w.dp(0x09) & 7) == 0;
    if ((m[0x0FF8] & 0x10) && d9) {
      ADD_FAILURE() << "$0F:DEFE's $0FF8 branch is not modelled";
      return false;
    }
    if (d9 && (m[0x0FF6] & 0x80)) ADD_FAILURE() << "$0F:DEFE's $0FF6 bit 7 branch is not modelled";
    auto add = [&](uint8_t i, uint32_t lo, uint8_t& hi) {
      m[0x0202] = w.dp(0x0C);
      const unsigned s = m[lo] + rom(0x0FDFEC + i);
      m[lo] = (uint8_t)s;
      hi = (uint8_t)(hi + rom(0x0FDFEE + i) + (s >> 8));
    };
    if (const uint8_t i = m[0x0FF4] & 0x03) add(i, 0x0219, w.dp(0x78));
    if (const uint8_t i = (m[0x0FF4] & 0x0C) >> 2) add(i, 0x0237, w.dp(0xBB));
    return false;
  }
  // $0D:FD29: slot 0 filled from object 0; X = dp $9E, Y = 0.
  static void fd29(Model& w) {
    Ram& m = w.m;
    w.log.emplace_back(kTagFD29, w.x);
    m[0x03B8] = m[0x0237];
    if (w.dp(0x0E) == 0 || m[0x0219] != 0) {
      const uint16_t d = (uint16_t)((m[0x0078] << 8 | m[0x0219]) - (m[0x071A] << 8 | m[0x071C]));
      m[0x03AD] = (uint8_t)d;
      m[0x03C1] = (uint8_t)(d >> 8);
    } else {
      m[0x0219] = 0x28;
    }
    w.dp(0xE4) = m[0x0219];
    w.dp(0xE5) = m[0x0078];
    put16(m, 0x0E87, (uint16_t)(w16(m, (g_cpu.D + 0xE4) & 0xFFFF) - w16(m, (g_cpu.D + 0x42) & 0xFFFF)));
    w.x = w.dp(0x9E);
  }
  // $0D:E9A9 with X = 0 and Y = 0 (what $FD29 leaves): slot 0's box.
  void e9a9(Model& w) const {
    Ram& m = w.m;
    w.log.emplace_back(kTagE9A9, 0);
    w.dp(0x00) = 0;
    w.dp(0x02) = m[0x03B8];
    w.dp(0x01) = m[0x03AD];
    const uint8_t k = (uint8_t)(4 * m[0x048F]);
    m[0x0F9C] = (uint8_t)(w.dp(0x01) + rom(0x0DE8FE + k));
    m[0x0F9E] = (uint8_t)(w.dp(0x01) + rom(0x0DE900 + k));
    m[0x0F9D] = (uint8_t)(w.dp(0x02) + rom(0x0DE8FF + k));
    m[0x0F9F] = (uint8_t)(w.dp(0x02) + rom(0x0DE901 + k));
    w.x = 0;
  }
  // The shared finish $0D:AF8F.
  static void finish(Model& w) {
    w.m[0x0E7F] = 1;
    w.m[0x0E67] = 1;
    if (w.m[0x02FF]) {
      w.log.emplace_back(kTagD4D3, 0);
      w.x = w.dp(0x9E);
    }
    w.m[0x0772] = 0;
    w.m[0x0722] = 0;
  }
  static void af43(Model& w) {
    w.m[0x0752] = 2;
    finish(w);
  }
  // $0D:AF0C (and steps 15-18 of the path) with A as given.
  static void af0c(Model& w, uint8_t a) {
    if ((uint8_t)(a - w.dp(0x07)) & 0x80) return;
    if (--w.x & 0x80) {
      w.m[0x0758] = 0;
      af43(w);
      w.m[0x0752]++;
      return;
    }
    if (w.m[0x07B1] == 0) w.dp(0x0F) = 6;
  }
  // One pass of the shared path, joined at step `from` (1: $AE12, 2:
  // $AE1C, 4: $AE38, 6: $AE5F, 9: $AE8F) with A as given.
  void path(Model& w, int from, uint8_t a) const {
    Ram& m = w.m;
    if (from <= 2) {
      if (from == 1) m[0x0FF4] = a;
      m[0x0B7A] = from == 1 ? 1 : 0;
      bool split = true;
      if (w.dp(0x0F) == 0x0B)
        split = false;
      else if (w.dp(0x5C) == 0 && !(w.dp(0xBB) == 1 && m[0x0237] < 0xD0))
        m[0x0FF4] = 0;
      if (split) from = 4;
    }
    if (from == 4) {
      w.dp(0x0A) = m[0x0FF4] & 0xC0;
      w.dp(0x0C) = m[0x0FF4] & 0x03;
      w.dp(0x0B) = m[0x0FF4] & 0x0C;
      if ((m[0x0FF4] & 0x04) && w.dp(0x28) == 0 && w.dp(0x0C) != 0) w.dp(0x0C) = w.dp(0x0B) = 0;
    }
    if (from <= 6) {
      if (g_snes->cart->ram[0x0007] == 0 || defe(w)) w.log.emplace_back(kTagB0E5, w.x);
      m[0x048F] = m[0x0754] ? 1 : m[0x0714] ? 2 : 0;
      uint8_t s = 1;
      if (w.dp(0x5D)) {
        if (w.dp(0x5D) & 0x80) s = 2;
        w.dp(0x46) = s;
      }
      w.log.emplace_back(s, w.x);
    }
    w.log.emplace_back(kTagFDB2, w.x);
    fd29(w);
    e9a9(w);
    w.log.emplace_back(kTagE263, w.x);
    const uint8_t st = w.dp(0x0F);
    if (m[0x0237] >= 0x40 && st != 5 && st != 7 && st >= 4) {
      if (st == 0x0B) m[0x0F04] = 0;
      m[0x0256] = (uint8_t)((m[0x0256] & 0xCE) | (st == 0x0B ? 0x30 : 0x20));
    }
    const uint8_t bb = w.dp(0xBB);
    if ((uint8_t)(bb - 2) & 0x80) return;
    m[0x0723] = 1;
    w.dp(0x07) = 4;
    w.x = 0;
    if (!(m[0x0759] == 0 && m[0x0743] != 0)) {
      w.x = 1;
      if (w.dp(0x0F) != 0x0B) {
        if (m[0x0712] == 0) {
          m[0x0712] = 1;
          m[0x1602] = 9;
          m[0x1601] |= 0x20;
          m[0x0E67] = bb;
        }
        w.dp(0x07) = 6;
      }
    }
    af0c(w, bb);
  }
  // $0D:AFAD: the path from $AE12 with A = 1 and dp $5D = 8, or both 0.
  void afad(Model& w) const {
    const bool low = (w.m[0x0219] & 0x0F) != 0;
    w.dp(0x5D) = low ? 8 : 0;
    path(w, 1, low ? 1 : 0);
  }
  // $0D:ADFB.
  static void adfb(Model& w) {
    w.m[0x0E4E] = 0;
    w.dp(0x0F) = 8;
    w.m[0x0202] = 1;
    w.m[0x0752] = w.m[0x0716] = w.m[0x0758] = 0;
  }
  // $0D:B002: $0747 cleared, $0E:98C3's colour and palette, the state
  // byte 8.
  void b002(Model& w) const {
    w.log.emplace_back(kTagB002, w.x);
    w.m[0x0747] = 0;
    fixed_colour(w.m);
    w.dp(0x0F) = 8;
  }
};

TEST_F(Prog4Sub, Dispatcher) {
  // The arms of the tail jump: entries 4, 5 and 12 to their loggers, the
  // others as their targets leave the machine when entered directly.
  boot([](Bank0dImage& img) {
    standins(img);
    for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0DB05Bu, kTagB05B},
                            {0x0DB07Du, kTagB07D},
                            {0x0DB00Eu, kTagB00E}})
      img.logger(a24, tag);
  });
  struct Case {
    uint8_t state;
    int tag;
    TrovikEntryFn target;
  } cases[] = {{0x04, kTagB05B, nullptr}, {0x05, kTagB07D, nullptr}, {0x0C, kTagB00E, nullptr},
               {0x8C, kTagB00E, nullptr}, {0x08, -1, fn_0D_AE1C_M1X1}, {0x80, -1, fn_0D_9ED1_M1X1},
               {0x09, -1, bank_0D_AFC2_M1X1}, {0x0B, -1, fn_0D_AFF8_M1X1}};
  for (const Case& c : cases) {
    reset();
    quiet();
    dp(0x0F) = c.state;
    ram(0x0747) = 0xF8;
    g_cpu.X = 0x05;
    Ram want = ram_now();
    if (c.target) {
      want = ram_after(c.target, (uint8_t)(2 * c.state), (uint8_t)(2 * c.state));
    } else {
      logged(want, {{(uint8_t)c.tag, (uint8_t)(2 * c.state)}});
    }
    returned(call(fn_0D_AD50_M1X1), "state " + std::to_string(c.state));
    ram_is(want, "state " + std::to_string(c.state));
  }
  // Entry 14 lies past the table: the word at $AD57 + 28, read from the
  // image at run time, and the interpreter runs it.
  boot([](Bank0dImage& img) {
    stubs(img);
    img.counter(0x0DC907, 0x1F44);
  });
  ASSERT_EQ(rom(0x0DAD57 + 28) | rom(0x0DAD58 + 28) << 8, 0xC907);
  dp(0x0F) = 0x0E;
  Ram want = ram_now();
  want[0x1F44] = 1;
  returned(call(fn_0D_AD50_M1X1), "state 14");
  ram_is(want, "state 14");
}

TEST_F(Prog4Sub, ThresholdStates) {
  // What each of states 9, 10 and 11 does with $0747: 'B' $B002, 'S' the
  // shared path at $AE1C, 'T' the toggle, '-' nothing.
  struct Case {
    uint8_t v;
    char s9, s10, s11;
  } cases[] = {{0xF0, '-', 'T', '-'}, {0xC8, '-', 'B', 'S'}, {0xF8, 'T', '-', '-'},
               {0xC4, 'B', 'S', 'S'}, {0x10, '-', 'S', 'S'}, {0xF5, '-', '-', '-'}};
  for (const Case& c : cases) {
    const std::pair<TrovikEntryFn, char> runs[] = {
        {bank_0D_AFC2_M1X1, c.s9}, {bank_0D_AFD4_M1X1, c.s10}, {fn_0D_AFF8_M1X1, c.s11}};
    for (auto [fn, what] : runs) {
      const std::string name = std::to_string(c.v) + " " + what;
      reset();
      quiet();
      ram(0x0747) = c.v;
      ram(0x070B) = 0;  // the toggle not made yet
      ram(0x0754) = 0x02;
      ram(0x070D) = 0x33;
      ram(0x0B7A) = 0x55;
      Model w = model();
      returned(call(fn), name);
      if (what == 'B') b002(w);
      if (what == 'S') path(w, 2, c.v);
      if (what == 'T') {
        w.m[0x070D] = 0;
        w.m[0x070B] = 1;
        w.m[0x0754] = 0x03;
      }
      is(w, name);
      if (what == '-') {
        EXPECT_EQ((uint8_t)g_cpu.A, c.v) << "A still holds $0747";
      }
    }
  }
  // Once only.
  reset();
  ram(0x0747) = 0xF8;
  ram(0x070B) = 1;
  ram(0x0754) = 0x02;
  const Ram want = ram_now();
  returned(call(bank_0D_AFC2_M1X1), "second toggle");
  ram_is(want, "second toggle");
}

TEST_F(Prog4Sub, PadBitsSplit) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    int from;
    uint8_t a, state, dp5c, bb;
    uint8_t w0237, pad, dp28;
  } cases[] = {
      {"state $0B: no split", bank_0D_AE12_M1X1, 1, 0xC7, 0x0B, 0, 0, 0x20, 0x00, 1},
      {"dp $BB = 0 clears", bank_0D_AE12_M1X1, 1, 0xC7, 0x08, 0, 0, 0x20, 0x00, 1},
      {"dp $5C set keeps", bank_0D_AE12_M1X1, 1, 0xCE, 0x08, 1, 0, 0x20, 0x00, 1},
      {"dp $BB = 1, $0237 = $CF", bank_0D_AE12_M1X1, 1, 0x43, 0x08, 0, 1, 0xCF, 0x00, 1},
      {"dp $BB = 1, $0237 = $D0", bank_0D_AE12_M1X1, 1, 0x43, 0x08, 0, 1, 0xD0, 0x00, 1},
      {"$AE1C", fn_0D_AE1C_M1X1, 2, 0x00, 0x08, 1, 0, 0x20, 0x81, 1},
      {"bit 2 with dp $0C = 0", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0x04, 0},
      {"bit 2 and dp $0C cleared", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0x05, 0},
      {"dp $28 set keeps", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0x05, 1},
      {"$AE5F leaves the groups", fn_0D_AE5F_M1X1, 6, 0, 0x08, 0, 0, 0x20, 0xFF, 0},
      // The split's masks over a byte and its complement.
      {"$AE38, $5A", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0x5A, 1},
      {"$AE38, $A5", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0xA5, 1},
      {"bit 3 with dp $0C set is not bit 2", fn_0D_AE38_M1X1, 4, 0, 0x08, 0, 0, 0x20, 0x09, 0},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.A = c.a;
    g_cpu.X = 0x21;
    dp(0x0F) = c.state;
    dp(0x5C) = c.dp5c;
    dp(0xBB) = c.bb;
    dp(0x28) = c.dp28;
    dp(0x9E) = 0x03;
    ram(0x0237) = c.w0237;
    ram(0x0FF4) = c.pad;
    ram(0x0B7A) = 0x55;
    dp(0x0A) = dp(0x0B) = dp(0x0C) = 0x99;
    Model w = model();
    path(w, c.from, c.a);
    returned(call(c.fn), c.what);
    is(w, c.what);
  }
}

TEST_F(Prog4Sub, CallsOfThePath) {
  struct Case {
    const char* what;
    uint8_t sram7, carry;
    uint8_t w0754, w0714, dp5d;
  } cases[] = {
      {"no pad tests", 0, 0, 1, 1, 0x7F},
      {"pad tests, carry clear", 1, 0, 0, 1, 0x80},
      {"pad tests, carry set", 1, 1, 0, 0, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    quiet();
    dp(0x0F) = 0x0B;
    g_snes->cart->ram[0x0007] = c.sram7;
    ram(0x0E73) = c.carry ? 0 : 1;  // $0F:DEFE returns the carry set while it is 0
    ram(0x0754) = c.w0754;
    ram(0x0714) = c.w0714;
    dp(0x5D) = c.dp5d;
    dp(0x46) = 0x99;
    // Object 0's coordinates and the references of the slot fill.
    ram(0x0219) = 0x34;
    ram(0x0078) = 0x02;
    ram(0x071C) = 0x40;
    ram(0x071A) = 0x01;
    dp(0x42) = 0x10;
    dp(0x43) = 0x01;
    Model w = model();
    path(w, 1, 0);
    returned(call(bank_0D_AE12_M1X1), c.what);
    is(w, c.what);
  }
  g_snes->cart->ram[0x0007] = 0;
  // From $AE8F: none of the calls before it; slot 0's fill takes $0219 =
  // $28 while dp $0E is set and $0219 is 0.
  for (uint8_t w0219 : {0x00, 0x51}) {
    reset();
    quiet();
    dp(0x0E) = 1;
    ram(0x0219) = w0219;
    ram(0x03AD) = 0x66;
    ram(0x048F) = 1;
    Model w = model();
    path(w, 9, 0);
    returned(call(fn_0D_AE8F_M1X1), "$AE8F");
    is(w, "$AE8F");
  }
}

TEST_F(Prog4Sub, FlagsOfTheLaterStates) {
  struct Case {
    uint8_t w0237, state, before;
  } cases[] = {
      {0x3F, 0x04, 0xFF}, {0x40, 0x03, 0xFF}, {0x40, 0x05, 0xFF}, {0x40, 0x07, 0xFF},
      {0x40, 0x04, 0xFF}, {0x40, 0x06, 0x01}, {0x40, 0x0B, 0xC1}, {0x40, 0x0B, 0xFF},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.w0237) + " state " + std::to_string(c.state);
    reset();
    dp(0xBB) = 0;
    ram(0x0237) = c.w0237;
    dp(0x0F) = c.state;
    ram(0x0256) = c.before;
    ram(0x0F04) = 0x44;
    Model w = model();
    path(w, 9, 0);
    returned(call(fn_0D_AE8F_M1X1), what);
    is(w, what);
  }
}

TEST_F(Prog4Sub, Thresholds) {
  struct Case {
    const char* what;
    uint8_t bb, state, w0759, w0743, latch, w07B1, w0752;
  } cases[] = {
      {"dp $BB = $82", 0x82, 0x08, 1, 0, 0, 0, 0x10},
      {"dp $BB = $FF", 0xFF, 0x08, 1, 0, 0, 0, 0x10},
      {"dp $BB = 1", 0x01, 0x08, 1, 0, 0, 0, 0x10},
      {"$0743 path, 3", 0x03, 0x08, 0, 1, 0, 0, 0x10},
      {"$0743 path, 4", 0x04, 0x08, 0, 1, 0, 0, 0x10},
      {"state $0B, 4", 0x04, 0x0B, 1, 0, 0, 0, 0x10},
      {"state $0B, $07B1 set", 0x04, 0x0B, 1, 0, 0, 1, 0x10},
      {"state 8, latch, 5", 0x05, 0x08, 1, 0, 0, 0, 0x10},
      {"state 8, latched, 6", 0x06, 0x08, 1, 0, 1, 0, 0x10},
      {"$81 goes on", 0x81, 0x08, 1, 0, 1, 0, 0x10},
      {"$0752 = $FF before $AF43", 0x04, 0x08, 0, 1, 0, 0, 0xFF},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xBB) = c.bb;
    ram(0x0237) = 0x20;
    dp(0x0F) = c.state;
    dp(0x07) = 0x77;
    ram(0x0759) = c.w0759;
    ram(0x0743) = c.w0743;
    ram(0x0712) = c.latch;
    ram(0x07B1) = c.w07B1;
    ram(0x1601) = 0x03;
    ram(0x1602) = 0x44;
    ram(0x0E67) = 0x44;
    ram(0x0758) = 0x55;
    ram(0x0752) = c.w0752;
    Model w = model();
    path(w, 9, 0);
    returned(call(fn_0D_AE8F_M1X1), c.what);
    is(w, c.what);
  }
}

TEST_F(Prog4Sub, FinishEntryOfItsOwn) {
  struct Case {
    uint8_t a, x, w07;
    uint8_t w07B1, w02ff;
  } cases[] = {{0x03, 0x00, 0x04, 0, 0}, {0x90, 0x00, 0x00, 0, 0}, {0x05, 0x00, 0x04, 0, 0},
               {0x05, 0x00, 0x04, 0, 1}, {0x05, 0x01, 0x04, 0, 0}, {0x05, 0x01, 0x04, 1, 0}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.a) + " " + std::to_string(c.x);
    reset();
    g_cpu.A = c.a;
    g_cpu.X = c.x;
    dp(0x07) = c.w07;
    dp(0x0F) = 0x07;
    dp(0x9E) = 0x0A;
    ram(0x07B1) = c.w07B1;
    ram(0x02FF) = c.w02ff;
    ram(0x0752) = 0x10;
    ram(0x0758) = 0x44;
    ram(0x0772) = 0x44;
    ram(0x0722) = 0x44;
    Model w = model();
    af0c(w, c.a);
    returned(call(fn_0D_AF0C_M1X1), "$AF0C " + what);
    is(w, "$AF0C " + what);
    EXPECT_EQ((uint8_t)g_cpu.X, w.x) << what;
  }
}

TEST_F(Prog4Sub, StatesOneToThree) {
  // State 1: the finish below $E4, else the $0758 path into $AE12.
  for (auto [w0237, bb] : {std::pair<uint8_t, uint8_t>{0xE3, 0}, {0xE4, 0}, {0x10, 0x02}}) {
    const std::string what = "state 1, " + std::to_string(w0237) + " " + std::to_string(bb);
    reset();
    ram(0x0237) = w0237;
    dp(0xBB) = bb;
    ram(0x0B7A) = 0x55;
    ram(0x0759) = 1;
    Model w = model();
    if (w0237 < 0xE4 && bb == 0) {
      af43(w);
    } else {
      w.m[0x0758] = 8;
      w.m[0x0E67] = 8;
      w.dp(0x28) = 3;
      path(w, 1, 8);
    }
    returned(call(bank_0D_AF29_M1X1), what);
    is(w, what);
  }
  // States 2 and 3: the countdown and its finish.
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    bool three;
    uint8_t count, w06d6, dp5c, dp09, w02ff;
  } cases[] = {
      {"state 2, 1", bank_0D_AF7A_M1X1, false, 1, 0, 0, 0, 0},
      {"state 2, 1, $02FF set", bank_0D_AF7A_M1X1, false, 1, 0, 0, 0, 1},
      {"state 2, 0", bank_0D_AF7A_M1X1, false, 0, 0, 0, 0, 0},
      {"state 3, $06D6 set", bank_0D_AF4B_M1X1, true, 1, 1, 3, 0, 0},
      {"state 3, dp $5C = 3", bank_0D_AF4B_M1X1, true, 1, 0, 3, 1, 0},
      {"state 3, dp $5C = 1", bank_0D_AF4B_M1X1, true, 1, 0, 1, 0, 0},
      {"state 3, 5", bank_0D_AF4B_M1X1, true, 5, 0, 1, 3, 0},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x06DE) = c.count;
    ram(0x06D6) = c.w06d6;
    ram(0x02FF) = c.w02ff;
    dp(0x5C) = c.dp5c;
    dp(0x09) = c.dp09;
    dp(0x9E) = 0x0A;
    ram(0x0237) = 0x20;
    ram(0x0219) = 0x31;
    ram(0x0752) = 0x10;
    ram(0x0772) = 0x05;
    Model w = model();
    uint8_t step = 2;
    if (!c.three) {
      w.m[0x0E4F] = 1;
      w.m[0x0E67] = 1;
      afad(w);
    } else {
      w.m[0x0E4F] = 1;
      w.m[0x0218] = 1;
      uint8_t a = (uint8_t)(c.dp09 >> 1);
      if (c.dp09 & 1) a = ++w.m[0x0237];
      w.log.emplace_back(a, w.x);
      step = c.w06d6 ? 0 : c.dp5c == 3 ? 2 : 1;
    }
    if (--w.m[0x06DE] == 0) {
      w.m[0x0752] = step;
      finish(w);
    }
    returned(call(c.fn), c.what);
    is(w, c.what);
  }
}

TEST_F(Prog4Sub, SmallRoutines) {
  for (auto [a, v, sum, carry, dec] : {std::tuple{0xFF, 0x00, 0xFF, 0, 0}, {0x01, 0xFF, 0x00, 1, 0},
                                       {0x01, 0x09, 0x10, 0, 1}}) {
    reset();
    g_cpu.A = (uint8_t)a;
    g_cpu.flag_d = (uint8_t)dec;
    ram(0x0237) = (uint8_t)v;
    Ram want = ram_now();
    want[0x0237] = (uint8_t)sum;
    returned(call(bank_0D_AF72_M1X1), "$AF72");
    ram_is(want, "$AF72");
    EXPECT_EQ((uint8_t)g_cpu.A, sum);
    EXPECT_EQ(g_cpu.flag_c, carry) << a << " " << v;
  }
  // The shared finish with and without $02FF, and $AF43 in front of it.
  for (TrovikEntryFn fn : {bank_0D_AF8F_M1X1, bank_0D_AF43_M1X1})
    for (uint8_t w02ff : {0, 1}) {
      reset();
      ram(0x02FF) = w02ff;
      dp(0x9E) = 0x05;
      g_cpu.X = 0x44;
      ram(0x0772) = 3;
      ram(0x0722) = 3;
      ram(0x0752) = 9;
      Model w = model();
      if (fn == bank_0D_AF43_M1X1)
        af43(w);
      else
        finish(w);
      returned(call(fn), "finish");
      is(w, "finish");
      EXPECT_EQ(g_cpu.X, w02ff ? 0x05 : 0x44);
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
      EXPECT_EQ(g_cpu.flag_z, 1);
    }
  // $AFAD: A = Y = 1 and dp $5D = 8, or both 0 (seen in $0FF4 in state $0B).
  // Bits 0-3 of $0219 one at a time, and the high bits alone.
  for (uint8_t x219 : {0x31, 0x30, 0x02, 0x04, 0x08, 0xC0}) {
    reset();
    quiet();
    ram(0x0219) = x219;
    dp(0x0F) = 0x0B;
    ram(0x0FF4) = 0x77;
    Model w = model();
    afad(w);
    returned(call(bank_0D_AFAD_M1X1), "$AFAD");
    is(w, "$AFAD " + std::to_string(x219));
  }
}

// $0D:AD71 as its steps give it.
class Prog4Seven : public Prog4Sub {
 protected:
  void ad71(Model& w) const {
    Ram& m = w.m;
    if (m[0x0752] != 2) {
      if (m[0x0237] < 0x30) return path(w, 1, 0);
      if (m[0x0710] != 6 && m[0x0710] != 7) return adfb(w);
      if (m[0x0256] & 0xF0) return path(w, 1, 1);
      afad(w);
      if (--m[0x06DE] != 0) return;
      m[0x0E7F] = m[0x0E4F] = 1;
      m[0x0769]++;
      m[0x0760]++;
      if (m[0x075F] == 8 && m[0x075C] == 4) {
        m[0x075C] = m[0x0760] = 0;
        m[0x075F]++;
        m[0x07FA] = 0xFF;
        m[0x07FB] = m[0x076A] = 1;
      }
      w.log.emplace_back(kTagC34C, w.x);
      m[0x0757]++;
      finish(w);
      m[0x075B] = 0;
      return;
    }
    if (m[0x0758] == 0) {
      uint8_t a = m[0x0237];
      if (a == 0xB0) a = m[0x1600] = 4;
      m[0x0E4E] = a;
      m[0x0237]--;
      if (m[0x0237] >= 0x91) return;
      return adfb(w);
    }
    if (m[0x0399] != 0x60) return;
    uint8_t y = 0, a = 1;
    if (m[0x0237] >= 0x99) {
      w.dp(0x28) = 3;
      y = 1;
      a = m[0x05B4] = 8;
    }
    m[0x0716] = y;
    path(w, 1, a);
    if (m[0x0219] >= 0x48) adfb(w);
  }
};

TEST_F(Prog4Seven, StateSeven) {
  struct Case {
    const char* what;
    uint8_t step, w0237, w0710, w0256, count, w0758, w0399, w0219, dp28;
  } cases[] = {
      {"$0237 = $2F", 0, 0x2F, 7, 0x0F, 5, 0, 0, 0x00, 0x55},
      {"$0710 = 5", 0, 0x30, 5, 0x0F, 5, 0, 0, 0x00, 0x55},
      {"$0256 = $1F", 0, 0x30, 7, 0x1F, 5, 0, 0, 0x00, 0x55},
      {"$0256 = $20", 0, 0x30, 7, 0x20, 5, 0, 0, 0x00, 0x55},
      {"$0256 = $40", 0, 0x30, 7, 0x40, 5, 0, 0, 0x00, 0x55},
      {"$0256 = $80", 0, 0x30, 7, 0x80, 5, 0, 0, 0x00, 0x55},
      {"$0256 = $0F: countdown", 0, 0x30, 6, 0x0F, 5, 0, 0, 0x31, 0x55},
      {"step 2, $0237 = $B0", 2, 0xB0, 7, 0, 5, 0, 0, 0x00, 0x55},
      {"step 2, $0237 = $91", 2, 0x91, 7, 0, 5, 0, 0, 0x00, 0x55},
      {"step 2, $0399 = 0", 2, 0x99, 7, 0, 5, 1, 0x00, 0x48, 0x55},
      {"step 2, $0237 = $99", 2, 0x99, 7, 0, 5, 1, 0x60, 0x48, 0x55},
      {"step 2, $0237 = $98", 2, 0x98, 7, 0, 5, 1, 0x60, 0x48, 0x55},
      {"step 2, $0219 = $47", 2, 0x98, 7, 0, 5, 1, 0x60, 0x47, 0x55},
      {"step 2, $0237 = $99, $0219 = $47", 2, 0x99, 7, 0, 5, 1, 0x60, 0x47, 0x55},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xBB) = 0;
    dp(0x0F) = 0x0B;  // the shared path keeps the A it stores
    dp(0x28) = c.dp28;
    ram(0x0752) = c.step;
    ram(0x0237) = c.w0237;
    ram(0x0710) = c.w0710;
    ram(0x0256) = c.w0256;
    ram(0x06DE) = c.count;
    ram(0x0758) = c.w0758;
    ram(0x0399) = c.w0399;
    ram(0x0219) = c.w0219;
    ram(0x0FF4) = 0x77;
    ram(0x0E4E) = 0x66;
    ram(0x0716) = 0x66;
    ram(0x1600) = 0x66;
    ram(0x0202) = 0x66;
    Model w = model();
    ad71(w);
    returned(call(fn_0D_AD71_M1X1), c.what);
    is(w, c.what);
  }
}

TEST_F(Prog4Seven, StateSevenCountsTheArea) {
  struct Case {
    uint8_t count, sub, w02ff;
  } cases[] = {{8, 4, 0}, {8, 3, 0}, {7, 4, 1}};
  for (const Case& c : cases) {
    reset();
    ram(0x0752) = 0;
    ram(0x0237) = 0x30;
    ram(0x0710) = 7;
    ram(0x0256) = 0x0F;
    ram(0x0219) = 0x31;
    ram(0x06DE) = 1;
    ram(0x02FF) = c.w02ff;
    ram(0x075F) = c.count;
    ram(0x075C) = c.sub;
    ram(0x0760) = 5;
    ram(0x075B) = 0x44;
    ram(0x0757) = 0x20;
    Model w = model();
    ad71(w);
    returned(call(fn_0D_AD71_M1X1), "countdown out");
    is(w, "countdown out " + std::to_string(c.sub));
  }
  reset();
  g_cpu.A = 0x45;
  ram(0x0E4E) = ram(0x0202) = ram(0x0752) = ram(0x0716) = ram(0x0758) = 0x33;
  Model w = model();
  adfb(w);
  returned(call(fn_0D_ADFB_M1X1), "$ADFB");
  is(w, "$ADFB");
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

// Inside a scheduler slice the inline entry of the scroll step (here the
// real one) yields at $AC76 itself, its return address $AE8E on the stack.
TEST_F(Prog4Sub, ScrollStepYieldsInsideASlice) {
  boot(stubs);
  quiet();
  frame();
  const uint16_t s0 = g_cpu.S;
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(g_cpu.master_cycles + (1ull << 40));
  const uint32_t r = bank_0D_AE12_M1X1(&g_cpu);
  const uint32_t resume = g_br.unwind_pc24;
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  EXPECT_GE(r, 0x3FFFFF00u);
  EXPECT_EQ(resume, 0x0DAC76u);
  EXPECT_EQ(g_cpu.S, (uint16_t)(s0 - 2));
  EXPECT_EQ(ram(s0), 0xAE);
  EXPECT_EQ(ram((uint16_t)(s0 - 1)), 0x8E);
  g_trovik_stack_top = 0;
}

TEST_F(Prog4Sub, ResumingAtTheJoinPoints) {
  // The path from $AE12 stopped at each later entry, and the tail $AF0C.
  struct Case {
    TrovikEntryFn inner;
    uint32_t at;
  } cases[] = {{fn_0D_AE38_M1X1, 0x0DAE38}, {fn_0D_AE5F_M1X1, 0x0DAE5F}, {fn_0D_AE8F_M1X1, 0x0DAE8F},
               {fn_0D_AF0C_M1X1, 0x0DAF0C}};
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = 0x08;
    dp(0x5C) = 1;
    dp(0xBB) = 0x06;
    ram(0x0759) = 1;
    ram(0x0FF4) = 0x05;
    g_cpu.A = 0x05;
    long_run_resumes_as_whole(bank_0D_AE12_M1X1, c.at, c.inner, 2, "from $AE12");
  }
  reset();
  ram(0x06DE) = 1;
  ram(0x0219) = 0x31;
  long_run_resumes_as_whole(bank_0D_AF7A_M1X1, 0x0DAF8F, bank_0D_AF8F_M1X1, 2, "state 2's finish");
  reset();
  ram(0x06DE) = 1;
  ram(0x02FF) = 1;
  long_run_resumes_as_whole(bank_0D_AF4B_M1X1, 0x0DAF8F, bank_0D_AF8F_M1X1, 2, "state 3's finish");
  reset();
  ram(0x0237) = 0x30;
  ram(0x0710) = 5;
  resumes_as_whole(fn_0D_AD71_M1X1, 0x0DADFB, fn_0D_ADFB_M1X1, "state 7's finish");
}

}  // namespace
