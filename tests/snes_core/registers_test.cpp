// CPU I/O registers: reset values, multiply/divide, RDNMI/TIMEUP/HVBJOY.
#include "machine_fixture.h"

namespace {

class Registers : public MachineTest {};

TEST_F(Registers, ResetValues) {
  EXPECT_EQ(snes_->hTimer, 0x1FF);
  EXPECT_EQ(snes_->vTimer, 0x1FF);
  EXPECT_EQ(rd(0x4216), 0x01);
  EXPECT_EQ(rd(0x4217), 0xFE);
  EXPECT_EQ(rd(0x4214), 0x01);
  EXPECT_EQ(rd(0x4215), 0x01);
  EXPECT_EQ(snes_->multiplyA, 0xFF);
  EXPECT_EQ(snes_->divideA, 0xFFFF);
  EXPECT_EQ(snes_->cpu->S, 0x0100);
  EXPECT_EQ(snes_->cpu->flag_e, 1);
  const DmaChannel& c = snes_->dma->channel[3];
  EXPECT_EQ(rd(0x4330), 0xFF);
  EXPECT_EQ(c.mode, 7);
  EXPECT_EQ(c.aAdr, 0xFFFF);
  EXPECT_EQ(rd(0x433C), 0);
}

TEST_F(Registers, ResetKeepsClockBeamModePadsAndDiagnostics) {
  snes_->masterClock = 123456;
  snes_->hdmaBeamOff = 1;
  snes_->padInput1 = 0x0ABC;
  snes_->irqFiredCount = 7;
  snes_->hPos = 99;
  snes_->ramAdr = 0x1234;
  ram_[5] = 1;
  snes_reset(snes_, 0);
  EXPECT_EQ(snes_->masterClock, 123456u);
  EXPECT_EQ(snes_->hdmaBeamOff, 1);
  EXPECT_EQ(snes_->padInput1, 0x0ABC);
  EXPECT_EQ(snes_->irqFiredCount, 7u);
  EXPECT_EQ(snes_->hPos, 0);
  EXPECT_EQ(snes_->ramAdr, 0u);
  EXPECT_EQ(ram_[5], 1);  // a soft reset keeps work RAM
  snes_reset(snes_, 1);
  EXPECT_EQ(ram_[5], 0);
}

TEST_F(Registers, MultiplyAndDivideAtOnce) {
  struct Div {
    uint16_t dividend;
    uint8_t divisor;
    uint16_t quot, rem;
  };
  const Div cases[] = {{1000, 7, 142, 6}, {0xFFFF, 1, 0xFFFF, 0}, {5, 9, 0, 5}, {0x1234, 0, 0xFFFF, 0x1234}};
  for (const Div& d : cases) {
    wr(0x4204, (uint8_t)d.dividend);
    wr(0x4205, (uint8_t)(d.dividend >> 8));
    wr(0x4206, d.divisor);
    EXPECT_EQ(rd(0x4214) | rd(0x4215) << 8, d.quot);
    EXPECT_EQ(rd(0x4216) | rd(0x4217) << 8, d.rem);
  }
  wr(0x4202, 0xFF);
  wr(0x4203, 0xFF);
  EXPECT_EQ(rd(0x4216) | rd(0x4217) << 8, 0xFE01);
}

TEST_F(Registers, RdnmiAndTimeupClearOnRead) {
  EXPECT_EQ(rd(0x4210), 0x02);
  snes_->nmiFlag = 1;
  EXPECT_EQ(rd(0x4210), 0x82);
  EXPECT_EQ(rd(0x4210), 0x02);
  snes_->inNmi = 1;
  EXPECT_EQ(rd(0x4210), 0x82);
  EXPECT_EQ(snes_->inNmi, 0);
  snes_->irqCondition = 1;
  EXPECT_EQ(rd(0x4211), 0x80);
  EXPECT_EQ(rd(0x4211), 0x00);
  // Clearing both IRQ enables drops a pending IRQ.
  snes_->irqCondition = 1;
  wr(0x4200, 0x81);
  EXPECT_EQ(snes_->nmiEnabled, 1);
  EXPECT_EQ(snes_->autoJoyRead, 1);
  EXPECT_EQ(snes_->irqCondition, 0);
}

TEST_F(Registers, HvbjoyPollingMovesTheBeamButNotTheClock) {
  snes_->masterClock = 5000;
  // 1,024 / 64 = 16 reads reach H-blank on line 0.
  for (int i = 0; i < 15; i++) EXPECT_EQ(rd(0x4212) & 0x40, 0);
  EXPECT_EQ(rd(0x4212) & 0x40, 0x40);
  EXPECT_EQ(snes_->hPos, 1024);
  EXPECT_EQ(snes_->masterClock, 5000u);
  // Polling through to line 225 raises V-blank and the NMI latch; with
  // auto-joypad on, bit 0 is busy for 4,224 cycles.
  wr(0x4200, 0x01);
  int reads = 0;
  while (!(rd(0x4212) & 0x80)) reads++;
  EXPECT_EQ(snes_->vPos, 225);
  EXPECT_EQ(snes_->nmiFlag, 1);
  EXPECT_EQ(rd(0x4212) & 0x01, 0x01);
  for (int i = 0; i < 4224 / 64 + 1; i++) rd(0x4212);
  EXPECT_EQ(rd(0x4212) & 0x01, 0);
  EXPECT_EQ(snes_->masterClock, 5000u);
  EXPECT_GT(reads, 0);
}

TEST_F(Registers, VtimerBehindDiagnostic) {
  snes_->vPos = 100;
  wr(0x4200, 0x20);
  wr(0x4209, 50);  // bit 8 still set from reset: 306 is ahead
  EXPECT_EQ(snes_->vTimerBehindCount, 0u);
  wr(0x420A, 0);
  wr(0x4209, 50);
  EXPECT_EQ(snes_->vTimerBehindCount, 1u);
  EXPECT_EQ(snes_->vTimerBehindValue, 50);
  EXPECT_EQ(snes_->vTimerBehindLine, 100);
}

}  // namespace
