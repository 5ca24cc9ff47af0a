// Program 4's state-advance step $0D:8ED6 and its inner entry $0D:8EE7 on
// the machine.
#include "bank0d_fixture.h"

uint32_t fn_0D_8ED6_M1X1(CpuState* cpu);
uint32_t fn_0D_8EE7_M1X1(CpuState* cpu);

namespace {

using Prog4Advance = Bank0d;

TEST_F(Prog4Advance, StateAdvance) {
  struct Case {
    const char* name;
    bool inner;
    uint8_t b0, mode, state;
    uint8_t b0_after;
    bool hold;  // $0E7F set to 1
    uint8_t state_after;
  } cases[] = {
      {"$07B0 set: nothing", false, 0x03, 0x00, 0x05, 0x03, 0x00, 0x05},
      {"mode 3: no scroll hold", false, 0x00, 0x03, 0x05, 0x07, 0x00, 0x06},
      {"mode 0: the scroll hold too", false, 0x00, 0x00, 0x08, 0x07, 0x01, 0x09},
      {"the state index wraps", false, 0x00, 0x01, 0xFF, 0x07, 0x01, 0x00},
      {"inner entry with $07B0 set", true, 0x03, 0x00, 0x85, 0x07, 0x00, 0x86},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x07B0) = c.b0;
    ram(0x0770) = c.mode;
    ram(0x073C) = c.state;
    ram(0x0E7F) = 0x5C;
    Ram want = ram_now();
    want[0x07B0] = c.b0_after;
    if (c.hold) want[0x0E7F] = 0x01;
    want[0x073C] = c.state_after;
    returned(call(c.inner ? fn_0D_8EE7_M1X1 : fn_0D_8ED6_M1X1), c.name);
    ram_is(want, c.name);
    if (c.b0 && !c.inner) {
      EXPECT_EQ((uint8_t)g_cpu.A, c.b0) << c.name;
    }
  }
}

TEST_F(Prog4Advance, ResumingAtTheInnerEntryEndsAsTheWholeStep) {
  for (uint8_t mode : {0x00, 0x03}) {
    reset();
    ram(0x07B0) = 0;
    ram(0x0770) = mode;
    ram(0x073C) = 0x05;
    resumes_as_whole(fn_0D_8ED6_M1X1, 0x0D8EE7, fn_0D_8EE7_M1X1, mode ? "mode 3" : "mode 0");
  }
}

}  // namespace
