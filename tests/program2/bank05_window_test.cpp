// Bank $05's window: the two line buffers in bank $7F, HDMA channel 3's
// registers in their order and the window shadows, on the machine.
#include "program2_fixture.h"

uint32_t bank_05_E1CE_M1X1(CpuState* cpu);
uint32_t bank_05_E231_M1X1(CpuState* cpu);

namespace {

class Window : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x05;
  }
  void TearDown() override {
    IoWriteLog::stop();
    Prog2::TearDown();
  }
  static uint16_t buffer(uint32_t offset) { return ram16(0x1F000 + offset); }
};

// The pair as the callers make it: buffer A zero, buffer B $00FF, the
// channel's six registers in order (the indirect address left alone), the
// shadows for sprites through window 1; a second set-up changes nothing.
TEST_F(Window, BuffersChannelThreeAndShadows) {
  for (uint32_t i = 0; i < 0x400; i += 2) set16(0x1F000 + i, 0x5A5A);
  set16(0x1F3C0, 0x5A5A);
  cpu_write8(&g_cpu, 0, 0x4335, 0x12);
  cpu_write8(&g_cpu, 0, 0x4336, 0x34);
  ram(0x1203) = 0x21;
  ram(0x1204) = ram(0x1205) = ram(0x1208) = 0x77;
  ram(0x1206) = 0x40;
  ram(0x1207) = 0x01;
  returned(call(bank_05_E231_M1X1));
  EXPECT_EQ(g_cpu.DB, 0x05);
  EXPECT_EQ(g_cpu.X, 0xE0);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xE0);
  EXPECT_EQ(g_cpu.flag_c, 0);
  for (uint32_t i = 0; i < 0x1C0; i += 2) EXPECT_EQ(buffer(i), 0x00FF) << std::hex << i;
  EXPECT_EQ(buffer(0x1C0), 0x5A5A) << "448 bytes of buffer A";
  for (int pass = 0; pass < 2; pass++) {
    IoWriteLog::start();
    returned(call(bank_05_E1CE_M1X1));
    IoWriteLog::stop();
    const Writes want = {{0x4330, 0x41}, {0x4331, 0x26}, {0x4332, 0x2A},
                         {0x4333, 0xE2}, {0x4334, 0x05}, {0x4337, 0x7F}};
    EXPECT_EQ(IoWriteLog::writes(), want) << pass;
    for (uint32_t i = 0; i < 0x200; i += 2) EXPECT_EQ(buffer(i), 0x0000) << std::hex << i;
    for (uint32_t i = 0x200; i < 0x3C0; i += 2) EXPECT_EQ(buffer(i), 0x00FF) << std::hex << i;
    EXPECT_EQ(buffer(0x3C0), 0x5A5A);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4330), 0x41);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4331), 0x26);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4332), 0x2A);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4333), 0xE2);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4334), 0x05);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4335), 0x12);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4336), 0x34);
    EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4337), 0x7F);
    EXPECT_EQ(ram(0x1203), 0x29);
    EXPECT_EQ(ram(0x1204), 0x00);
    EXPECT_EQ(ram(0x1205), 0x00);
    EXPECT_EQ(ram(0x1206), 0x43);
    EXPECT_EQ(ram(0x1207), 0x11);
    EXPECT_EQ(ram(0x1208), 0x00);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x29);
    EXPECT_EQ(g_cpu.DB, 0x05);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

}  // namespace
