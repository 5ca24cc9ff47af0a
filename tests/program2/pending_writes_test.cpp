// Program 2, bank $03 on the machine: the pending byte-write flush $C084
// and its loop step $C0A9, with the real write report $9384.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_C084_M1X1(CpuState* cpu);
uint32_t fn_03_C0A9_M1X1(CpuState* cpu);

namespace {

class Pending : public Prog2 {
 protected:
  static void request(uint8_t slot, uint8_t flag, uint8_t base, uint8_t off, uint8_t v) {
    ram(0x03EE + slot) = flag;
    ram(0x03E8 + slot) = base;
    ram(0x03E6 + slot) = off;
    ram(0x03EA + slot) = v;
  }
  // $03:C084 (from 1) or the loop from $03:C0A9 (from X - 1), from their
  // description; $03:9384 as its model has it.
  void flush(Ram& m, int from) const {
    for (int x = from; x >= 0; x--) {
      m[0x9E] = (uint8_t)x;
      if (!m[0x03EE + x]) continue;
      m[0x06] = m[0x03E8 + x];
      m[0x07] = 0x05;
      m[0x02] = m[0x03E6 + x];
      m[(uint16_t)(m[0x07] << 8 | m[0x06]) + m[0x02]] = m[0x03EA + x];
      callee_model::block_report(m, m[0x03EA + x], (uint8_t)x, image_);
      m[0x03EE + x] = 0;
    }
  }
};

TEST_F(Pending, Flush) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, f0, f1;
    bool w0, w1;
    uint8_t x_after, dp9e;
  } cases[] = {
      {"both clear", fn_03_C084_M1X1, 0, 0, 0, false, false, 0xFF, 0x00},
      {"both set", fn_03_C084_M1X1, 0, 1, 2, true, true, 0xFF, 0x00},
      {"slot 1 only", fn_03_C084_M1X1, 0, 0, 1, false, true, 0xFF, 0x00},
      {"$C0A9 from 2: as $C084", fn_03_C0A9_M1X1, 2, 1, 1, true, true, 0xFF, 0x00},
      {"$C0A9 from 1: slot 0", fn_03_C0A9_M1X1, 1, 1, 1, true, false, 0xFF, 0x00},
      {"$C0A9 from 0: nothing", fn_03_C0A9_M1X1, 0, 1, 1, false, false, 0xFF, 0x77},
      {"$C0A9 from $81: nothing", fn_03_C0A9_M1X1, 0x81, 1, 1, false, false, 0x80, 0x77},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x009E) = 0x77;
    request(0, c.f0, 0x10, 0x05, 0xA0);
    request(1, c.f1, 0xFF, 0xFF, 0xA1);
    g_cpu.X = c.x;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    flush(want, c.fn == fn_03_C084_M1X1 ? 1 : (int8_t)(c.x - 1));
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0515), c.w0 ? 0xA0 : at_call()[0x0515]) << c.name;
    EXPECT_EQ(ram(0x06FE), c.w1 ? 0xA1 : at_call()[0x06FE]) << c.name << ": $FF + $FF from $0500";
    EXPECT_EQ(ram(0x03EE), c.w0 ? 0 : c.f0) << c.name;
    EXPECT_EQ(ram(0x03EF), c.w1 ? 0 : c.f1) << c.name;
    EXPECT_EQ(ram(0x03F2), (uint8_t)(at_call()[0x03F2] + (c.w0 ? 1 : 0) + (c.w1 ? 1 : 0)))
        << c.name << ": reported";
    EXPECT_EQ(g_cpu.X, c.x_after) << c.name;
    EXPECT_EQ(ram(0x009E), c.dp9e) << c.name;
    if (c.w1 && !c.w0) { EXPECT_EQ(ram(0x0002), 0xFF) << c.name; }
  }
}

TEST_F(Pending, StopAtTheLoopStepResumes) {
  request(0, 1, 0x10, 0x05, 0xA0);
  request(1, 1, 0x20, 0x06, 0xA1);
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_C084_M1X1, fn_03_C0A9_M1X1, 0x03C0A9), 0);
}

}  // namespace
