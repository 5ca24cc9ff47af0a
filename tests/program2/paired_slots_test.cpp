// Program 2, bank $03 on the machine: the slot spawn check $B680 with the
// three-slot loop $B6CB and their RTS $B6E3, and the paired slot update
// $B6E6 with the draw and the ending it carries ($F443, $F4A8).
#include "callee_models_16_19.h"
#include "grid_image.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_B680_M1X1(CpuState* cpu);
uint32_t fn_03_B6CB_M1X1(CpuState* cpu);
uint32_t fn_03_B6E3_M1X1(CpuState* cpu);
uint32_t bank_03_B6E6_M1X1(CpuState* cpu);
uint32_t fn_03_9B1D_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntFD1A = 0x1F90;
constexpr uint16_t kCntFDAD = 0x1F91;
constexpr uint16_t kCntFD23 = 0x1F95;
constexpr uint16_t kCntFDA3 = 0x1F96;
constexpr uint16_t kCntE9B6 = 0x1F97;
constexpr uint16_t kCntE946 = 0x1F98;
constexpr uint16_t kCntEAB9 = 0x1F99;

class Slots : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.count_calls(0x03FD23, kCntFD23);
      img.count_calls(0x03E9B6, kCntE9B6);
      img.count_calls(0x03E946, kCntE946);
      // Counting stand-ins: the slot records the spawn and run cases check
      // are what $FD1A and $FDA3 write too (the zone and offset records),
      // and $EAB9's own touch test decides the run's path. $FDAD's own code,
      // run ahead of $B6E3 with the three above, takes the entry past the
      // reach of the resume test's deadline sweep.
      img.standin_counter(0x03FD1A, kCntFD1A);
      img.standin_counter(0x03FDAD, kCntFDAD);
      img.standin_counter(0x03FDA3, kCntFDA3);
      img.standin_counter(0x03EAB9, kCntEAB9, false);
      img.put(0x03B6E4, {0x10, 0xF0});
      img.put(0x03F4A4, {0xC4, 0xC6, 0xC8});
      grid_tables(img);
    });
    ram(0x0B56) = 0x40;  // slot 0's sprite at $0840
    ram(0x0B57) = 0x44;
    ram(0x0B51) = 0x60;  // slot 0's ending at $0860
    ram(0x0B52) = 0x70;
    ram(0x03AF) = 0x80;
    ram(0x03BA) = 0x50;
    grid_empty();                   // $03:E946's probe finds a blank
    ram(0x005C) = 0;                // the three-slot loop runs
    ram(0x02F7) = ram(0x03D3) = 0;  // and draws its sprite entries at height 1
    ram(0x03D2) = 0;                // a running slot's touch test
  }
  static uint8_t& state(int slot) { return ram(0x0033 + slot); }

  // Models of the runs (D = 0, binary mode), from the routines'
  // descriptions; the callees as their own models have them: $03:C18B and
  // $03:C0BA's motion steps, $03:E9B6's bounds record of object 11 + x,
  // $03:E946's probe below the slot, the pair scan $03:DC70 and $03:B780.
  // The counting stand-in of $03:FD1A ends in its RTS at $03:FD23, so
  // $03:FD23's code is that RTS here: its count goes one up with each JSR
  // $FD23 of $03:B6E6 and each call of $03:FD1A, and it writes nothing.
  uint8_t byte(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $03:DC70 for slot x with the counting stand-in of $03:EAB9, which
  // hands back the carry the scan's gates leave: clear for the kinds these
  // cases give, so no touch (one would show against the model).
  static void pair_scan(Ram& m, uint8_t x) {
    callee_model::pair_scan(
        m, x,
        [](Ram& w, uint8_t, uint8_t) {
          w[kCntEAB9]++;
          return false;
        },
        [](Ram&, uint8_t) {});
  }
  // $03:B6E6 for slot x.
  void update(Ram& m, uint8_t x) const {
    m[0x9E] = x;
    const uint8_t st = m[0x33 + x];
    if (st & 0x80) return ending(m, x);
    if (!st) return;
    if (st != 1) {
      const unsigned lo = m[0x0219] + 4u;
      m[0x0224 + x] = (uint8_t)lo;
      m[0x83 + x] = (uint8_t)(m[0x78] + (lo > 0xFF));
      m[0x0242 + x] = m[0x0237];
      m[0xC6 + x] = 1;
      m[0x68 + x] = byte(0x03B6E4 + (uint8_t)(m[0x0202] - 1));
      m[0xAB + x] = 4;
      m[0x049A + x] = 7;
      m[0x33 + x]--;
    }
    m[0x00] = 0x50;
    m[0x02] = 3;
    callee_model::motion_step(m, (uint8_t)(x + 11), false);
    callee_model::packed_step(m, (uint8_t)(x + 11));
    m[kCntFD23]++;
    m[kCntFDA3]++;
    callee_model::slot_bounds_record(m, x, 0x0B, 2, image_);
    m[kCntE9B6]++;
    callee_model::probe_below(m, image_, x);
    m[kCntE946]++;
    const uint8_t f = m[0x03D2];
    const bool left = m[0x68 + x] & 0x80;
    if (!(f & 0xFC)) {
      pair_scan(m, x);
    } else if ((f & 0xF0) || (left ? (f & 0x0C) == 0x0C : (f & 0x0F) == 0x0F)) {
      m[0x33 + x] = 0;
      return;
    }
    const uint8_t y = m[0x0B56 + x];
    m[0x0801 + y] = m[0x03BA];
    m[0x0800 + y] = m[0x03AF];
    m[0x0802 + y] = (uint8_t)(0xBE | ((m[0x09] >> 2) & 1));  // $BF with bit 2 set
    m[0x0803 + y] = (m[0x09] & 8) ? 0xE8 : 0x28;
    if (left && m[0x03AF] >= 0xF8) m[0x0C00 + y] = 1;
  }
  void ending(Ram& m, uint8_t x) const {
    m[kCntFD23]++;
    const uint8_t y = m[0x0B51 + x];
    if (!(m[0x68 + x] & 0x80)) {
      m[0x03AF] -= 4;
      if (m[0x03AF] >= 0xF8) m[0x0C08 + y] = m[0x0C0C + y] = 1;
    } else if (m[0x03AF] >= 0xF8) {
      m[0x0C00 + y] = m[0x0C04 + y] = 1;
    } else if (m[0x03AF] >= 0xF0) {
      m[0x0C00 + y] = m[0x0C04 + y] = m[0x0C08 + y] = m[0x0C0C + y] = 1;
    }
    const uint8_t f = (m[0x33 + x] >> 1) & 7;
    m[0x33 + x]++;
    if (f >= 3) {
      m[0x33 + x] = 0;
      return;
    }
    for (int e = 0; e < 4; e++) m[0x0802 + y + 4 * e] = byte(0x03F4A4 + f);  // $03:EC3C
    m[0x0801 + y] = m[0x0809 + y] = (uint8_t)(m[0x03BA] - 4);
    m[0x0805 + y] = m[0x080D + y] = (uint8_t)(m[0x03BA] + 4);
    m[0x0800 + y] = m[0x0804 + y] = m[0x03AF];
    m[0x0808 + y] = m[0x080C + y] = (uint8_t)(m[0x03AF] + 8);
    m[0x0803 + y] = 0x28;
    m[0x0807 + y] = 0xA8;
    m[0x080B + y] = 0x68;
    m[0x080F + y] = 0xE8;
  }
  // $03:B680.
  void spawn_check(Ram& m) const {
    if (m[0x0756] >= 2) {
      const uint8_t x = m[0x06CE] & 1;
      if ((m[0x0A] & 0x40) && !(m[0x0D] & 0x40) && !m[0x33 + x] && m[0xBB] == 1 && !m[0x0714] && m[0x28] != 3) {
        m[0x1603] = 6;
        m[0x33 + x] = 2;
        m[0x0711] = m[0x070C];
        m[0x0789] = (uint8_t)(m[0x070C] - 1);
        m[0x06CE]++;
      }
      update(m, 0);
      update(m, 1);
    }
    loop(m);
  }
  // $03:B6CB.
  void loop(Ram& m) const {
    if (m[0x5C]) return;
    for (int x = 2; x >= 0; x--) {
      m[0x9E] = (uint8_t)x;
      callee_model::slot_step(m, (uint8_t)x, image_, true);
      m[kCntFD1A]++;
      m[kCntFD23]++;
      m[kCntFDAD]++;
      // $05:E2AA: one sprite entry from $03B0 and $03BB.
      if (!m[0x02F7] && m[0xBB] == 1 && !(m[0x03D3] & 0x08)) {
        const uint8_t y = m[0x0B53 + x];
        m[0x0800 + y] = m[0x03B0];
        m[0x0801 + y] = m[0x03BB];
        m[0x0802 + y] = 0x9F;
        m[0x0803 + y] = m[0x0F] == 7 ? 0x0A : 0x2A;
      }
    }
  }
};

TEST_F(Slots, SpawnCheck) {
  struct Case {
    const char* name;
    uint8_t power, dp0a, dp0d, v6ce, bb, v714, dp28;
    uint8_t s0, s1;  // states before
    int spawned;     // slot, -1: none
    bool pair;       // both slots updated
  } cases[] = {
      {"power 1: only the loop", 1, 0x40, 0, 0, 1, 0, 0, 0x86, 0x86, -1, false},
      {"power 2: spawn in slot 0", 2, 0x40, 0, 0, 1, 0, 0, 0x00, 0x86, 0, true},
      {"$06CE odd: slot 1", 3, 0x40, 0, 1, 1, 0, 0, 0x86, 0x00, 1, true},
      {"bit 6 in both dp $0A and dp $0D: no spawn, both updated", 2, 0x40, 0x40, 0, 1, 0, 0, 0x86, 0x86, -1, true},
      {"bit 6 of dp $0A clear", 2, 0xBF, 0, 0, 1, 0, 0, 0x00, 0x86, -1, true},
      {"$06CE = 5, slot 1 busy, slot 0 free: none", 2, 0x40, 0, 5, 1, 0, 0, 0x00, 0x86, -1, true},
      {"height 2", 2, 0x40, 0, 0, 2, 0, 0, 0x00, 0x86, -1, true},
      {"$0714 set", 2, 0x40, 0, 0, 1, 1, 0, 0x00, 0x86, -1, true},
      {"case 3", 2, 0x40, 0, 0, 1, 0, 3, 0x00, 0x86, -1, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0756) = c.power;
    ram(0x000A) = c.dp0a;
    ram(0x000D) = c.dp0d;
    ram(0x06CE) = c.v6ce;
    ram(0x00BB) = c.bb;
    ram(0x0714) = c.v714;
    ram(0x0028) = c.dp28;
    state(0) = c.s0;
    state(1) = c.s1;
    ram(0x070C) = 0x05;
    ram(0x0202) = 1;
    ram(0x0219) = ram(0x0078) = 0;  // the reference a spawned slot starts from
    // $05:E2AA's sprite entry of each slot goes to [$0B53 + X].
    for (int k = 0; k < 3; k++) ram(0x0B53 + k) = (uint8_t)(0x20 + 4 * k);
    returned(call(fn_03_B680_M1X1), c.name);
    Ram want = at_call();
    spawn_check(want);
    ram_is(want, c.name);
    const Ram& was = at_call();
    EXPECT_EQ(ram(0x1603), c.spawned >= 0 ? 6 : was[0x1603]) << c.name;
    EXPECT_EQ(ram(0x06CE), c.spawned >= 0 ? c.v6ce + 1 : c.v6ce) << c.name;
    EXPECT_EQ(ram(0x0711), c.spawned >= 0 ? 5 : was[0x0711]) << c.name;
    EXPECT_EQ(ram(0x0789), c.spawned >= 0 ? 4 : was[0x0789]) << c.name;
    for (int s = 0; s < 2; s++) {
      const uint8_t before = s == 0 ? c.s0 : c.s1;
      // Spawned: state 2 started and run at once (1). An ending past its
      // last frame goes to 0 when updated; a free slot stays free.
      uint8_t want = before;
      if (c.spawned == s) want = 1;
      else if (c.pair && before == 0x86) want = 0;
      EXPECT_EQ(state(s), want) << c.name << " slot " << s;
    }
    if (c.spawned >= 0) {
      // From the reference (+4), then the packed step of speed $10 (+1).
      EXPECT_EQ(ram(0x0224 + c.spawned), 5) << c.name << ": started from the reference";
    }
    // The three-slot loop, X = 2, 1, 0.
    EXPECT_EQ(ram(kCntFD1A), 3) << c.name;
    EXPECT_EQ(ram(kCntFDAD), 3) << c.name;
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(ram(0x0822 + 4 * k), c.bb == 1 ? 0x9F : was[0x0822 + 4 * k]) << c.name << " slot " << k;
    EXPECT_EQ(ram(0x009E), 0) << c.name;
    EXPECT_EQ(g_cpu.X, 0xFF) << c.name;
  }
}

TEST_F(Slots, SpawnWrapsAndTheLoopWaitsOnDp5C) {
  ram(0x0756) = 2;
  ram(0x000A) = 0x40;
  ram(0x000D) = 0x00;
  ram(0x0714) = 0x00;
  ram(0x0028) = 0x00;
  ram(0x00BB) = 1;
  ram(0x06CE) = 0xFF;
  ram(0x070C) = 0x00;
  ram(0x005C) = 1;
  state(0) = 0x86;
  state(1) = 0x00;
  returned(call(fn_03_B680_M1X1));
  Ram want = at_call();
  spawn_check(want);
  ram_is(want);
  EXPECT_EQ(ram(0x06CE), 0x00);
  EXPECT_EQ(ram(0x0711), 0x00);
  EXPECT_EQ(ram(0x0789), 0xFF);
  EXPECT_EQ(state(1), 1) << "spawned in slot 1 and run";
  EXPECT_EQ(state(0), 0);
  EXPECT_EQ(ram(kCntFD1A), 0) << "dp $5C set: no loop";
  SetUp();
  ram(0x005C) = 1;
  ram(0x00BB) = 1;
  for (int k = 0; k < 3; k++) ram(0x0B53 + k) = (uint8_t)(0x20 + 4 * k);
  returned(call(fn_03_B6CB_M1X1));
  want = at_call();
  loop(want);
  ram_is(want);
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(ram(0x0822 + 4 * k), at_call()[0x0822 + 4 * k]) << "no loop, no sprite entry " << k;
  SetUp();
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  std::vector<uint8_t> before(g_ram, g_ram + 0x2000);
  returned(call(fn_03_B6E3_M1X1));
  want = at_call();
  ram_is(want);
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  for (uint32_t a = 0x0200; a < 0x2000; a++) ASSERT_EQ(g_ram[a], before[a]) << std::hex << a;
}

TEST_F(Slots, StoppedInsideResumesAtTheLaterEntries) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {{fn_03_B680_M1X1, fn_03_B6CB_M1X1, 0x03B6CB},
               {fn_03_B680_M1X1, fn_03_B6E3_M1X1, 0x03B6E3},
               {fn_03_B6CB_M1X1, fn_03_B6E3_M1X1, 0x03B6E3}};
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x0756) = 2;
    ram(0x000A) = 0x40;
    ram(0x00BB) = 1;
    ram(0x0202) = 2;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << std::hex << p.at;
  }
}

TEST_F(Slots, StartAndRun) {
  struct Case {
    const char* name;
    uint8_t st, v3d2, dir;  // dir: the speed byte $0068 of a running slot; $0202 when starting
    uint8_t st_after;
    bool drawn, touch;
  } cases[] = {
      {"state 1, $03D2 = $03: touch test, drawn", 1, 0x03, 0x10, 1, true, true},
      {"state 1, $10: ends", 1, 0x10, 0x10, 0, false, false},
      {"state 1, $0C moving right: drawn", 1, 0x0C, 0x10, 1, true, false},
      {"state 1, $0C moving left: ends", 1, 0x0C, 0xF0, 0, false, false},
      {"state 1, $0F moving right: ends", 1, 0x0F, 0x10, 0, false, false},
      {"state 1, $04 moving left: drawn", 1, 0x04, 0xF0, 1, true, false},
      {"state 2: started (direction 2), then run", 2, 0x04, 2, 1, true, false},
      {"state 3: started again next call", 3, 0x04, 1, 2, true, false},
      // Bits 5-7 alone end it; with bits 4-7 clear only the low bits the
      // direction names count.
      {"state 1, $E0: ends", 1, 0xE0, 0x10, 0, false, false},
      {"state 1, $0B moving right: drawn", 1, 0x0B, 0x10, 1, true, false},
      {"state 1, $07 moving right: drawn", 1, 0x07, 0x10, 1, true, false},
      {"state 1, $0B moving left: drawn", 1, 0x0B, 0xF0, 1, true, false},
      {"state 1, $07 moving left: drawn", 1, 0x07, 0xF0, 1, true, false},
      // Each of bits 5-7 alone ends it; moving left, bits 2 and 3 end it
      // whatever bit 0 or 1.
      {"state 1, $20: ends", 1, 0x20, 0x10, 0, false, false},
      {"state 1, $40: ends", 1, 0x40, 0x10, 0, false, false},
      {"state 1, $80: ends", 1, 0x80, 0x10, 0, false, false},
      {"state 1, $0D moving left: ends", 1, 0x0D, 0xF0, 0, false, false},
      {"state 1, $0E moving left: ends", 1, 0x0E, 0xF0, 0, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    state(0) = c.st;
    ram(0x03D2) = c.v3d2;
    if (c.st == 1) ram(0x0068) = c.dir;
    else ram(0x0202) = c.dir;
    ram(0x0219) = 0xFE;
    ram(0x0078) = 0x00;
    ram(0x0237) = 0x77;
    for (int n = 0; n <= 8; n++) ram(0x0010 + n) = 0;  // the pair scan skips all slots
    ram(0x0010 + 5) = 1;                               // but slot 5, which passes its gates
    ram(0x001C + 5) = 1;
    ram(0x0029 + 5) = 0;
    ram(0x03D9 + 5) = 0;
    ram(0x0009) = 0;  // the scan runs
    ram(0x0447) = 0;  // the speed fraction $C18B adds to
    g_cpu.X = 0;
    returned(call(bank_03_B6E6_M1X1), c.name);
    Ram want = at_call();
    update(want, 0);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.X, 0) << c.name;
    EXPECT_EQ(ram(0x009E), 0) << c.name;
    // The motion steps on object $0B: $C0BA's whole step (its copy in
    // $0EB6) from the packed speed dp $68, $C18B's acceleration $50 into
    // the speed fraction $0447.
    const uint8_t speed = c.st == 1 ? c.dir : (c.dir == 1 ? 0x10 : 0xF0);
    EXPECT_EQ(ram(0x0EB6), speed == 0x10 ? 0x01 : 0xFF) << c.name;
    EXPECT_EQ(ram(0x0447), 0x50) << c.name;
    if (c.st >= 2) {
      // $FE + 4 from the reference, then one step right or left.
      EXPECT_EQ(ram(0x0224), c.dir == 1 ? 0x03 : 0x01) << c.name;
      EXPECT_EQ(ram(0x0083), 0x01) << c.name << ": the carry";
      EXPECT_EQ(ram(0x0242), 0x7B) << c.name << ": moved by the speed 4";
      EXPECT_EQ(ram(0x00C6), 0x01) << c.name;
      EXPECT_EQ(ram(0x0068), c.dir == 1 ? 0x10 : 0xF0) << c.name;
      EXPECT_EQ(ram(0x00AB), 0x04) << c.name;
      EXPECT_EQ(ram(0x049A), 0x07) << c.name;
    }
    for (uint16_t cnt : {kCntFD23, kCntFDA3, kCntE9B6, kCntE946}) EXPECT_EQ(ram(cnt), 1) << c.name;
    // The pair scan $DC70 runs translated: it tests slot 5's record.
    EXPECT_EQ(ram(kCntEAB9), c.touch ? 1 : 0) << c.name << ": the touch test";
    EXPECT_EQ(state(0), c.st_after) << c.name;
    const Ram& was = at_call();
    EXPECT_EQ(ram(0x0842), c.drawn ? 0xBE : was[0x0842]) << c.name;
    EXPECT_EQ(ram(0x0840), c.drawn ? 0x80 : was[0x0840]) << c.name;
    EXPECT_EQ(ram(0x0841), c.drawn ? 0x50 : was[0x0841]) << c.name;
  }
}

TEST_F(Slots, RunningDraw) {
  struct Case {
    const char* name;
    uint8_t dp09, dir, x;
    uint8_t tile, attr, mark;
  } cases[] = {
      {"dp $09 = $04: tile $BF", 0x04, 0x10, 0x80, 0xBF, 0x28, 0},
      {"dp $09 = $08: flipped", 0x08, 0x10, 0x80, 0xBE, 0xE8, 0},
      {"left at $F7: no mark", 0x00, 0xF0, 0xF7, 0xBE, 0x28, 0},
      {"left at $F8: marked", 0x00, 0xF0, 0xF8, 0xBE, 0x28, 1},
      {"right at $F8: no mark", 0x00, 0x10, 0xF8, 0xBE, 0x28, 0},
      // Bits 2 and 3 alone, the others set.
      {"dp $09 = $FB: flipped", 0xFB, 0x10, 0x80, 0xBE, 0xE8, 0},
      {"dp $09 = $F7: tile $BF", 0xF7, 0x10, 0x80, 0xBF, 0x28, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    state(0) = 1;
    ram(0x03D2) = 0x03;
    ram(0x0009) = c.dp09;
    ram(0x0068) = c.dir;
    ram(0x03AF) = c.x;
    ram(0x0C40) = 0;  // not the mark
    returned(call(bank_03_B6E6_M1X1), c.name);
    Ram want = at_call();
    update(want, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0840), c.x) << c.name;
    EXPECT_EQ(ram(0x0842), c.tile) << c.name;
    EXPECT_EQ(ram(0x0843), c.attr) << c.name;
    EXPECT_EQ(ram(0x0C40), c.mark) << c.name;
  }
}

TEST_F(Slots, EndingFrames) {
  // From $80: frames 0, 0, 1, 1, 2, 2, then free without a draw.
  state(0) = 0x80;
  ram(0x0068) = 0x10;
  ram(0x03AF) = 0x80;
  const uint8_t frames[] = {0xC4, 0xC4, 0xC6, 0xC6, 0xC8, 0xC8};
  for (int call_n = 0; call_n < 7; call_n++) {
    ram(0x0861) = ram(0x0865) = ram(0x0869) = ram(0x086D) = 0;
    ram(0x0862) = ram(0x0866) = ram(0x086A) = ram(0x086E) = 0;
    ram(0x03AF) = 0x80;
    g_cpu.X = 0;
    returned(call(bank_03_B6E6_M1X1), "ending");
    Ram want = at_call();
    update(want, 0);
    ram_is(want, "ending");
    EXPECT_EQ(g_cpu.X, 0) << call_n;
    if (call_n < 6) {
      EXPECT_EQ(state(0), 0x81 + call_n) << call_n;
      for (int e = 0; e < 4; e++) EXPECT_EQ(ram(0x0862 + 4 * e), frames[call_n]) << call_n << " entry " << e;
    } else {
      EXPECT_EQ(state(0), 0) << "after the third frame";
      EXPECT_EQ(ram(0x0862), 0) << "nothing drawn";
    }
  }
  // The last frame's group: $03AF lowered by 4, entries 2x2 around it.
  SetUp();
  state(0) = 0x84;
  ram(0x0068) = 0x10;
  ram(0x03AF) = 0x80;
  ram(0x03BA) = 0x50;
  returned(call(bank_03_B6E6_M1X1));
  Ram want = at_call();
  update(want, 0);
  ram_is(want);
  EXPECT_EQ(ram(0x03AF), 0x7C);
  const uint8_t group[16] = {0x7C, 0x4C, 0xC8, 0x28, 0x7C, 0x54, 0xC8, 0xA8,
                            0x84, 0x4C, 0xC8, 0x68, 0x84, 0x54, 0xC8, 0xE8};
  for (int i = 0; i < 16; i++) EXPECT_EQ(ram(0x0860 + i), group[i]) << "byte " << i;
  EXPECT_EQ(ram(kCntFD23), 1);
  // The frame is bits 1-3 of the state alone: $90, $A0 and $C0 draw frame
  // 0, $B8 (frame 4) frees the slot.
  for (auto [st, after] :
       {std::pair<uint8_t, uint8_t>{0x90, 0x91}, {0xB8, 0x00}, {0xA0, 0xA1}, {0xC0, 0xC1}}) {
    SetUp();
    state(0) = st;
    ram(0x0068) = 0x10;
    ram(0x0862) = 0;
    returned(call(bank_03_B6E6_M1X1));
    want = at_call();
    update(want, 0);
    ram_is(want, "state " + std::to_string(st));
    EXPECT_EQ(state(0), after) << (int)st;
    EXPECT_EQ(ram(0x0862), after ? 0xC4 : 0) << (int)st;
  }
}

TEST_F(Slots, EndingMarks) {
  struct Case {
    const char* name;
    uint8_t dir, x;
    uint8_t x_after;
    uint8_t marks;  // bit per entry
  } cases[] = {
      {"right at $02: $FE, entries 2 and 3", 0x10, 0x02, 0xFE, 0x0C},
      {"right at $80", 0x10, 0x80, 0x7C, 0x00},
      {"left at $EF: none", 0xF0, 0xEF, 0xEF, 0x00},
      {"left at $F4: all four", 0xF0, 0xF4, 0xF4, 0x0F},
      {"left at $FC: entries 0 and 1", 0xF0, 0xFC, 0xFC, 0x03},
  };
  for (const Case& c : cases) {
    SetUp();
    state(0) = 0x80;
    ram(0x0068) = c.dir;
    ram(0x03AF) = c.x;
    for (int e = 0; e < 4; e++) ram(0x0C60 + 4 * e) = 0;  // not the mark
    returned(call(bank_03_B6E6_M1X1), c.name);
    Ram want = at_call();
    update(want, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x03AF), c.x_after) << c.name;
    for (int e = 0; e < 4; e++) EXPECT_EQ(ram(0x0C60 + 4 * e), (c.marks >> e) & 1) << c.name << " entry " << e;
  }
}

TEST_F(Slots, StateZeroWritesOnlyDp9E) {
  state(1) = 0;
  g_cpu.X = 1;
  std::vector<uint8_t> before(g_ram, g_ram + 0x2000);
  returned(call(bank_03_B6E6_M1X1));
  Ram want = at_call();
  update(want, 1);
  ram_is(want);
  for (uint32_t a = 0x0200; a < 0x2000; a++) ASSERT_EQ(g_ram[a], before[a]) << std::hex << a;
  for (uint32_t a = 0; a < 0x0100; a++) ASSERT_EQ(g_ram[a], a == 0x9E ? 1 : before[a]) << std::hex << a;
}

TEST_F(Slots, TheRunningSpriteReachesOam) {
  both_carries_afresh([&] {
    state(0) = 1;
    ram(0x03D2) = 0x03;
    ram(0x0009) = 0x08;
    ram(0x0068) = 0x10;
    ram(0x0B56) = 0x08;  // sprite 2
    returned(call(bank_03_B6E6_M1X1));
    Ram want = at_call();
    update(want, 0);
    ram_is(want);
    // The vertical-blank upload with D at the DMA registers, as the handler
    // calls it.
    g_cpu.D = 0x4300;
    cpu_write8(&g_cpu, 0, 0x2115, 0x80);
    returned(call(fn_03_9B1D_M1X1));
    EXPECT_EQ(g_ppu->oam[4], 0x5080) << "horizontal, vertical";
    EXPECT_EQ(g_ppu->oam[5], 0xE8BE) << "tile, attributes";
  });
}

}  // namespace
