// Program 2, bank $03 on the machine: the paired sub-slot update $C01F and
// its short path $C062. The motion steps $C153 and $C0BA and the entry
// fillers $F3AC and $F358 run translated; the draw calls of the windows not
// built here are counters that reload X from dp $9E as the real ones do.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_C01F_M1X1(CpuState* cpu);
uint32_t fn_03_C062_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCntFD40 = 0x1FC0, kCntFDD1 };

class Paired : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03C14D, {0x05, 0x04});
      img.count_calls(0x03FD40, 0x1FC0);
      img.own(kCntFDD1, kCntFDD1);
      // A counting stand-in: $FDD1's own work moves the slot bytes the
      // update's cases check.
      img.standin(0x03FDD1, {0xEE, 0xC1, 0x1F, 0xA6, 0x9E, 0x60});
      // $03:EC3C as described ($F3AC's calls): A to byte n + 1 of four entries.
      img.put(0x03EC3C, {0x99, 0x0D, 0x08, 0x99, 0x09, 0x08, 0x99, 0x05, 0x08, 0x99, 0x01, 0x08, 0x60});
    });
    ram(0x009E) = 2;
    ram(0x0B51 + 2) = 0x40;  // the slot's entries from $0840
    still(2);
    // What the entry fillers read for the bytes the cases check: $F3AC's
    // byte 3 $2A with no bits from dp $09, no companions; $F358's byte 2
    // of 2 and the companion 2 (a difference below $0100).
    ram(0x000F) = 4;
    ram(0x0009) = 0;
    ram(0x03D4) = ram(0x03D5) = 0;
    ram(0x03EA + 2) = 0x11;
    ram(0x0085 + 2) = 0;
    set16(0x0042, 0);
  }
  // Sub-slots x + 13 and x + 15 at rest: speed and its fraction 0.
  static void still(uint8_t x) {
    for (uint8_t k : {13, 15}) ram(0x00A0 + (uint8_t)(x + k)) = ram(0x043C + (uint8_t)(x + k)) = 0;
  }

  // Models of the runs (D = 0, binary mode), from the routines'
  // descriptions; the callees ($03:C153, $03:C0BA, $03:FD40, $03:F3AC and
  // $03:F358, run as the listings have them) as their own models have them.
  uint8_t byte(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  void c153(Ram& m, uint8_t x) const {
    m[0x00] = 0x50;
    m[0x02] = byte(0x03C14E);
    callee_model::motion_step(m, x, false);
  }
  // $FD40, $FDD1, then the entries: four ($F3AC) or one ($F358).
  static void callees(Ram& m, bool four) {
    m[kCntFD40]++;
    m[kCntFDD1]++;
    callee_model::sub_slot_records(m);
    if (four)
      callee_model::four_entries(m, m[0x9E]);
    else
      callee_model::one_entry(m, m[0x9E]);
  }
  // $03:C01F for slot x.
  void update(Ram& m, uint8_t x) const {
    if (!m[0x35 + x]) return;
    const uint8_t n = m[0x35 + x] & 0x0F;
    if (n == 1) return short_path(m, (uint8_t)(x + 13), n);
    c153(m, (uint8_t)(x + 13));
    callee_model::packed_step(m, (uint8_t)(x + 13));
    c153(m, (uint8_t)(x + 15));
    callee_model::packed_step(m, (uint8_t)(x + 15));
    x = m[0x9E];
    callees(m, true);
    if (!m[0xC8 + x]) return;
    if (m[0x0246 + x] > 0xF0) m[0x0246 + x] = 0xF0;
    if (m[0x0244 + x] >= 0xF0) m[0x35 + x] = 0;
  }
  // $03:C062 on slot x with n pulled.
  void short_path(Ram& m, uint8_t x, uint8_t n) const {
    c153(m, x);
    x = m[0x9E];
    callees(m, false);
    m[0x35 + x] = n;
    if ((m[0x0244 + x] & 0x0F) >= 5) return;
    m[0x03EE + x] = 1;
    m[0x35 + x] = 0;
  }
};

TEST_F(Paired, Update) {
  struct Case {
    const char* name;
    uint8_t flags, c8, v244, v246;
    uint8_t flags_after, v246_after, v3ee;
    bool full;  // both sub-slots and $F3AC, else the short path
    int a;
  } cases[] = {
      {"flag 0: nothing", 0x00, 1, 0xF0, 0xF5, 0x00, 0xF5, 0, false, 0x00},
      {"nibble 0: the full path", 0x20, 1, 0xEF, 0xF1, 0x20, 0xF0, 0, true, 0x00},
      {"$0246 at $F0 stays", 0x22, 1, 0xEF, 0xF0, 0x22, 0xF0, 0, true, 0x02},
      {"$0244 at $F0: cleared", 0x25, 1, 0xF0, 0xF0, 0x00, 0xF0, 0, true, 0x05},
      {"dp $C8 = 0: kept", 0x25, 0, 0xF0, 0xF5, 0x25, 0xF5, 0, true, 0x05},
      {"nibble 1, low nibble 3: request", 0x31, 1, 0x03, 0x00, 0x00, 0x00, 1, false, 0x01},
      {"nibble 1, low nibble 5: the nibble", 0x31, 1, 0x05, 0x00, 0x01, 0x00, 0, false, 0x05},
      // The low nibbles alone count: the flags' and $0244's other bits set,
      // then clear.
      {"nibble 8 under bits 6-7: the full path", 0xC8, 1, 0xEF, 0xF1, 0xC8, 0xF0, 0, true, 0x08},
      {"nibble 1 alone, low nibble 3: request", 0x01, 1, 0x03, 0x00, 0x00, 0x00, 1, false, 0x01},
      {"nibble 1, $0244 $F4: request", 0x31, 1, 0xF4, 0x00, 0x00, 0x00, 1, false, 0x01},
      {"nibble 1, $0244 $8B: the nibble", 0x31, 1, 0x8B, 0x00, 0x01, 0x00, 0, false, 0x0B},
  };
  // X + 13 is a CLC and an ADC: with either carry on entry.
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0035 + 2) = c.flags;
      ram(0x00C8 + 2) = c.c8;
      ram(0x0244 + 2) = c.v244;
      ram(0x0246 + 2) = c.v246;
      g_cpu.X = 2;
      returned(call(fn_03_C01F_M1X1), c.name);
      Ram want = at_call();
      update(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0035 + 2), c.flags_after) << c.name;
      EXPECT_EQ(ram(0x0246 + 2), c.v246_after) << c.name;
      EXPECT_EQ(ram(0x03EE + 2), c.v3ee ? c.v3ee : at_call()[0x03EE + 2]) << c.name;
      if (c.flags) {
        // $C153 on sub-slot 15 (acceleration $50), and on 17 only on the full path.
        EXPECT_EQ(ram(0x043C + 15), 0x50) << c.name;
        EXPECT_EQ(ram(0x043C + 17), c.full ? 0x50 : at_call()[0x043C + 17]) << c.name;
        // $F3AC fills four entries (byte 2 $84, byte 3 $2A with dp $0F not 5),
        // $F358 one (byte 2 2, byte 3 $2B, its companion 2).
        EXPECT_EQ(ram(0x0842), c.full ? 0x84 : 0x02) << c.name;
        EXPECT_EQ(ram(0x0843), c.full ? 0x2A : 0x2B) << c.name;
        EXPECT_EQ(ram(0x084E), c.full ? 0x84 : at_call()[0x084E]) << c.name;
        EXPECT_EQ(ram(0x0C40), c.full ? at_call()[0x0C40] : 0x02) << c.name;
        EXPECT_EQ(ram(kCntFD40), 1) << c.name;
        EXPECT_EQ(ram(kCntFDD1), 1) << c.name;
        EXPECT_EQ(g_cpu.X, 2) << c.name;
        // dp $C8,X after the full path; $F358's offset after the short one.
        EXPECT_EQ(g_cpu.Y, c.full ? c.c8 : 0x40) << c.name;
      }
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
    }
  });
}

// Sub-slots X + 13 and X + 15 wrap within 8 bits.
TEST_F(Paired, SubSlotsWrap) {
  both_carries_afresh([&] {
    ram(0x009E) = 0xF5;
    still(0xF5);
    ram(0x0035 + 0xF5) = 0x20;
    g_cpu.X = 0xF5;
    returned(call(fn_03_C01F_M1X1));
    Ram want = at_call();
    update(want, 0xF5);
    ram_is(want);
    EXPECT_EQ(ram(0x043C + 0x02), 0x50);
    EXPECT_EQ(ram(0x043C + 0x04), 0x50);
  });
}

// Entered directly, $C062 pulls the byte on top of the stack as its nibble.
TEST_F(Paired, ShortPathPullsTheTopByte) {
  ram(0x0244 + 2) = 0x07;
  g_cpu.X = 15;
  returned(call_pushed(fn_03_C062_M1X1, 0x0C));
  Ram want = at_call();
  short_path(want, 15, 0x0C);
  ram_is(want);
  EXPECT_EQ(ram(0x0035 + 2), 0x0C);
  EXPECT_EQ(ram(0x03EE + 2), at_call()[0x03EE + 2]);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x07);
  EXPECT_EQ(ram(0x043C + 15), 0x50);
}

TEST_F(Paired, StopAtTheShortPathResumes) {
  ram(0x0035 + 2) = 0x31;
  ram(0x0244 + 2) = 0x02;
  g_cpu.X = 2;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_C01F_M1X1, fn_03_C062_M1X1, 0x03C062, 1), 0);
}

}  // namespace
