// Bank $04's routines on the machine: the VRAM fills through DMA, the
// mailbox tail, the port-0 check and the game-state steps.
#include "program2_fixture.h"

uint32_t fn_04_8000_M1X1(CpuState* cpu);
uint32_t fn_04_80EF_M1X1(CpuState* cpu);
uint32_t fn_04_8209_M1X1(CpuState* cpu);
uint32_t bank_04_8596_M1X1(CpuState* cpu);
uint32_t bank_04_8600_M1X1(CpuState* cpu);
uint32_t bank_04_8640_M1X1(CpuState* cpu);
uint32_t bank_04_86DF_M1X1(CpuState* cpu);
uint32_t bank_04_8817_M1X0(CpuState* cpu);

namespace {

using Bank04 = Prog2;

TEST_F(Bank04, FillsVramWordsThroughTwoPassesEach) {
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  returned(call(fn_04_8000_M1X1, 3));
  EXPECT_EQ(cycles(), 257u) << "one block, as printed";
  for (uint32_t w : {0x0000u, 0x07FFu, 0x0800u, 0x0BFFu, 0x5878u, 0x5FFFu}) {
    EXPECT_EQ(g_ppu->vram[w], w < 0x5000 ? 0x0024 : 0x0028) << std::hex << w;
  }
  EXPECT_EQ(g_ppu->vram[0x0C00], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x5877], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x6000], 0xABCD);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x78);
  EXPECT_EQ(g_cpu.X, 0x19);
  EXPECT_EQ(g_cpu.D, 0);
}

TEST_F(Bank04, HalfFillLeavesTheOtherBytesAndItsStrayStore) {
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  returned(call(fn_04_80EF_M1X1, 3));
  EXPECT_EQ(cycles(), 172u);
  EXPECT_EQ(g_ppu->vram[0x0000], 0xAB27);
  EXPECT_EQ(g_ppu->vram[0x03FF], 0xAB27);
  EXPECT_EQ(g_ppu->vram[0x0400], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x0800], 0x00CD);
  EXPECT_EQ(g_ppu->vram[0x0BFF], 0x00CD);
  EXPECT_EQ(g_ppu->vram[0x0C00], 0xABCD);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x430B), 0x01) << "STY $0B with D = $4300";
  EXPECT_EQ(g_cpu.A, 0x0819);
  EXPECT_EQ(g_cpu.X, 0x24);
}

TEST_F(Bank04, MailboxTailEmptiesAllFour) {
  for (uint16_t a = 0x1600; a < 0x1608; a++) ram(a) = 0x55;
  returned(call(fn_04_8209_M1X1, 3));
  for (uint16_t a = 0x1600; a < 0x1604; a++) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(ram(0x1604), 0x55);
}

TEST_F(Bank04, PortZeroCheck) {
  for (uint8_t port : {0x00, 0x01, 0x80}) {
    boot();
    g_snes->apu->portOut[0] = port;
    returned(call(bank_04_8640_M1X1, 3));
    EXPECT_EQ(ram(0x0772), port ? 0 : 0x0C) << (int)port;
    EXPECT_EQ(ram(0x1680), port ? 0 : 0x80) << (int)port;
  }
}

TEST_F(Bank04, CounterCapsAt7F) {
  struct Case {
    uint8_t before, after;
    bool carry;
  } cases[] = {{0x00, 0x01, false}, {0x7E, 0x7F, false}, {0x7F, 0x7F, true}, {0xFF, 0x00, false}};
  for (const Case& c : cases) {
    boot();
    ram(0x075A) = c.before;
    returned(call(bank_04_8596_M1X1, 3));
    EXPECT_EQ(ram(0x075A), c.after) << (int)c.before;
    EXPECT_EQ(g_cpu.A & 0xFF, c.after) << (int)c.before;
    EXPECT_EQ(g_cpu.flag_c != 0, c.carry) << (int)c.before;
  }
}

TEST_F(Bank04, TransitionStep) {
  struct Case {
    const char* name;
    uint8_t flag1680, entry_flags, radius;
    uint8_t flag_after, radius_after, port0, state;
  } cases[] = {
      {"stopped", 0x80, 0x10, 0x20, 0x80, 0x20, 0x00, 0x00},
      {"not started, bit 4 clear", 0x00, 0xEF, 0x20, 0x00, 0x20, 0x00, 0x00},
      {"starts: $43 on port 0", 0x00, 0x10, 0x20, 0x01, 0x1E, 0x43, 0x00},
      {"running", 0x05, 0x00, 0x03, 0x05, 0x01, 0x00, 0x00},
      {"below zero sets the state", 0x05, 0x00, 0x01, 0x05, 0xFF, 0x00, 0x0D},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0753) = 2;
    ram(0x0FF8) = c.entry_flags;
    ram(0x1680) = c.flag1680;
    ram(0x0B9A) = c.radius;
    returned(call(bank_04_8600_M1X1, 3), c.name);
    EXPECT_EQ(ram(0x1680), c.flag_after) << c.name;
    EXPECT_EQ(ram(0x0B9A), c.radius_after) << c.name;
    EXPECT_EQ(ram(0x1600), c.port0) << c.name;
    EXPECT_EQ(ram(0x0772), c.state) << c.name;
  }
}

TEST_F(Bank04, WordListAppendsThroughItsTerminator) {
  boot([](Prog2Image& img) {
    img.word(0x0486FD, 0x1234);
    img.word(0x0486FF, 0x5678);
    img.word(0x048701, 0xFFFF);
  });
  g_cpu.Y = 0x10;
  g_cpu.PB = 0x04;  // as the JSL leaves it: PHK, PLB reach the bank's list
  returned(call(bank_04_86DF_M1X1, 3));
  EXPECT_EQ(ram16(0x1712), 0x1234);
  EXPECT_EQ(ram16(0x1714), 0x5678);
  EXPECT_EQ(ram16(0x1716), 0xFFFF);
  EXPECT_EQ(ram16(0x1700), 0x10 + 2 * 3);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(Bank04, CellBlockClearLeavesEightBitIndexes) {
  for (uint16_t a = 0x05C0; a < 0x06B0; a++) ram(a) = 0x77;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x1234;
  cpu_mirrors_to_p(&g_cpu);
  returned(call(bank_04_8817_M1X0, 3));
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(ram(0x05CF), 0x77);
  EXPECT_EQ(ram(0x06A0), 0x77);
  for (uint16_t a = 0x05D0; a < 0x06A0; a++) {
    bool preset = (a >= 0x0640 && a <= 0x0642) || (a >= 0x0673 && a <= 0x0676) || (a >= 0x0649 && a <= 0x064E);
    EXPECT_EQ(ram(a), preset ? 0x68 : 0x00) << std::hex << a;
  }
  EXPECT_EQ(ram(0x0EC9), 0x01);
}

}  // namespace
