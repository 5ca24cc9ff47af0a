// Beam stepping: IRQ points, NMI latch, auto-joypad busy time, look-ahead.
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "base/state_stream.h"

namespace {

class Beam : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    load(kCartLorom, 0x8000, 0);
  }
  void irq(bool h, bool v, uint16_t htime, uint16_t vtime) {
    snes_->hTimer = htime;
    snes_->vTimer = vtime;
    wr(0x4200, (uint8_t)((h ? 0x10 : 0) | (v ? 0x20 : 0)));
  }
  void at(uint16_t line, uint16_t h) {
    snes_->vPos = line;
    snes_->hPos = h;
  }
};

TEST_F(Beam, HIrqFiresAtItsPointAndResumesAfterIt) {
  irq(true, false, 100, 0);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 400u);
  EXPECT_EQ(snes_sync_master_clock(snes_, 2000), 401u);
  EXPECT_EQ(snes_->masterClock, 401u);
  EXPECT_EQ(snes_->hPos, 401);
  EXPECT_EQ(snes_->irqCondition, 1);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 0u);  // pending
  EXPECT_EQ(rd(0x4211), 0x80);
  // The same point does not fire again.
  EXPECT_EQ(snes_sync_master_clock(snes_, 1300), 899u);
  EXPECT_EQ(snes_->irqCondition, 0);
  EXPECT_EQ(snes_->irqFiredCount, 1u);
  // Next line's point is 1,364 - 1,300 + 400 ahead.
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 464u);
}

TEST_F(Beam, HvIrqOnItsLineOnly) {
  irq(true, true, 10, 5);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 5u * 1364 + 40);
  uint64_t t = 0;
  ASSERT_TRUE(snes_next_irq_master(snes_, 1000, &t));
  EXPECT_EQ(t, 1000u + 5 * 1364 + 40);
  EXPECT_EQ(snes_advance_master_cycles(snes_, 10000), 5u * 1364 + 41);
  EXPECT_EQ(snes_->vPos, 5);
  EXPECT_EQ(snes_->hPos, 41);
  snes_->irqCondition = 0;
  // On its line past the point: a whole frame ahead.
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), kSnesMasterPerFrame + 40 - 41);
}

TEST_F(Beam, LateVIrqIsCountedOnceAndTheFrameMissed) {
  irq(false, true, 0, 3);
  at(3, 10);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), kSnesMasterPerFrame - 10);
  snes_advance_master_cycles(snes_, snes_master_clocks_until_line(snes_, 0));
  EXPECT_EQ(snes_->irqCondition, 0);
  EXPECT_EQ(snes_->irqLateCount, 1u);
  EXPECT_EQ(snes_->irqLateLine, 3);
  EXPECT_EQ(snes_->irqLateBy, 10);
  EXPECT_EQ(snes_->irqMissedFrames, 1u);
  EXPECT_EQ(snes_->irqMissedVTimer, 3);
  // Next frame it fires at hPos 0 of line 3.
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 3u * 1364);
  snes_advance_master_cycles(snes_, 5000);
  EXPECT_EQ(snes_->irqCondition, 1);
  EXPECT_EQ(snes_->vPos, 3);
  EXPECT_EQ(snes_->hPos, 1);
}

TEST_F(Beam, HTimerBeyondTheLineNeverFires) {
  irq(true, false, 341, 0);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 0u);
  uint64_t t;
  EXPECT_FALSE(snes_next_irq_master(snes_, 0, &t));
  EXPECT_EQ(snes_advance_master_cycles(snes_, kSnesMasterPerFrame), kSnesMasterPerFrame);
  EXPECT_EQ(snes_->irqCondition, 0);
  irq(true, true, 341, 10);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 0u);
}

TEST_F(Beam, RasterIrqChecksCanBeSwitchedOff) {
  irq(true, false, 100, 0);
  snes_set_raster_irq_beam_enabled(0);
  EXPECT_EQ(snes_advance_master_cycles(snes_, 2000), 2000u);
  EXPECT_EQ(snes_->irqCondition, 0);
  snes_set_raster_irq_beam_enabled(1);
}

TEST_F(Beam, NmiLatchVblankAndAutoJoypad) {
  wr(0x4200, 0x01);
  snes_->padInput1 = 0x0001;  // B
  snes_advance_master_cycles(snes_, snes_master_clocks_until_line(snes_, 225));
  EXPECT_EQ(snes_->vPos, 225);
  EXPECT_EQ(snes_->nmiFlag, 1);
  EXPECT_EQ(snes_->inVblank, 1);
  EXPECT_EQ(snes_->autoJoyTimer, 0);  // starts with the next step
  snes_advance_master_cycles(snes_, 1);
  EXPECT_EQ(snes_->autoJoyTimer, 4223);
  EXPECT_EQ(rd(0x4212) & 0x81, 0x81);
  EXPECT_EQ(snes_->joyLatched1, 0x0001);
  snes_advance_master_cycles(snes_, 4223 - 64);
  EXPECT_EQ(rd(0x4212) & 0x01, 0);
  snes_advance_master_cycles(snes_, snes_master_clocks_until_line(snes_, 0));
  EXPECT_EQ(snes_->nmiFlag, 0);
  EXPECT_EQ(snes_->inVblank, 0);
}

TEST_F(Beam, SyncBackwardsMovesOnlyTheClock) {
  snes_->masterClock = 1000;
  at(7, 77);
  EXPECT_EQ(snes_sync_master_clock(snes_, 500), 0u);
  EXPECT_EQ(snes_->masterClock, 500u);
  EXPECT_EQ(snes_->vPos, 7);
  EXPECT_EQ(snes_->hPos, 77);
  snes_beam_hold(3);
  EXPECT_EQ(snes_sync_master_clock(snes_, 100000), 3u);
  EXPECT_EQ(snes_->masterClock, 500u);
  snes_beam_hold(0);
}

TEST_F(Beam, LookAheadDistances) {
  EXPECT_EQ(snes_master_clocks_until_line(snes_, 225), 225u * 1364);
  EXPECT_EQ(snes_master_clocks_until_line(snes_, 262), 0u);
  EXPECT_EQ(snes_master_clocks_until_line(nullptr, 5), 0u);
  at(225, 0);
  EXPECT_EQ(snes_master_clocks_until_line(snes_, 225), 0u);
  at(225, 5);
  EXPECT_EQ(snes_master_clocks_until_line(snes_, 225), kSnesMasterPerFrame - 5);
  at(5, 100);
  irq(false, true, 0, 10);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 5u * 1364 - 100);
  irq(true, false, 100, 0);
  at(5, 500);
  EXPECT_EQ(snes_master_clocks_until_irq(snes_), 400u + 1364 - 500);
  uint64_t t;
  ASSERT_TRUE(snes_next_irq_master(snes_, 0, &t));
  EXPECT_EQ(t, 400u + 1364 - 500);
  EXPECT_EQ(snes_master_clocks_until_irq(nullptr), 0u);
}

TEST_F(Beam, ApuCatchupCarriesWhatOneCallCannotPay) {
  uint64_t calls0, cycles0, calls1, cycles1;
  snes_catchup_stats(&calls0, &cycles0);
  snes_->apuCatchupCycles = 25000.5;
  EXPECT_DOUBLE_EQ(snes_catchupApu(snes_), 15000.5);
  EXPECT_DOUBLE_EQ(snes_catchupApu(snes_), 5000.5);
  EXPECT_DOUBLE_EQ(snes_catchupApu(snes_), 0.5);
  EXPECT_DOUBLE_EQ(snes_catchupApu(snes_), 0.5);
  snes_catchup_stats(&calls1, &cycles1);
  EXPECT_EQ(calls1 - calls0, 4u);
  EXPECT_EQ(cycles1 - cycles0, 25000u);
  snes_->apuCatchupCycles = -3;
  EXPECT_DOUBLE_EQ(snes_catchupApu(snes_), 0.0);
}

TEST_F(Beam, OwedApuTimeIsExact) {
  snes_->apuCatchupCycles = 0;
  snes_->apuCatchupFraction = 0;
  // 44,671 master cycles are 2,136 APU cycles exactly, however they are split.
  uint64_t paid = 0;
  for (int i = 0; i < 44671; i++) paid += snes_owe_and_take_apu(snes_, 1);
  EXPECT_EQ(paid, 2136u);
  EXPECT_EQ(snes_->apuCatchupFraction, 0u);
  snes_owe_apu_master(snes_, 44671u * 3 + 1);
  EXPECT_DOUBLE_EQ(snes_->apuCatchupCycles, 3 * 2136.0);
  EXPECT_EQ(snes_->apuCatchupFraction, 2136u);
  // More than one burst, or a budget already holding something: the
  // general form, which carries the rest.
  snes_->apuCatchupCycles = 0;
  snes_->apuCatchupFraction = 0;
  EXPECT_EQ(snes_owe_and_take_apu(snes_, 2u * kSnesMasterPerFrame), 10000u);
  EXPECT_DOUBLE_EQ(snes_->apuCatchupCycles, 2 * 17088.0 - 10000);
  snes_->apuCatchupCycles = 0.5;
  EXPECT_EQ(snes_owe_and_take_apu(snes_, 44671), 2136u);
  EXPECT_DOUBLE_EQ(snes_->apuCatchupCycles, 0.5);
}

// The run loop defers beam syncs below snes_beam_quiet_until: the distance
// must name the nearest line end, HDMA point or IRQ point, and one sync to
// any target below it must end where many small ones do.
TEST_F(Beam, QuietUntilNamesTheNextEvent) {
  struct Case {
    bool hdma;
    int irq;  // 0 none, 1 H at dot 100, 2 V on line 5, 3 H at dot 100 with the raster checks off
    uint16_t line, h;
    uint64_t distance;
  };
  const Case cases[] = {
      {false, 0, 5, 100, 1264}, {true, 0, 5, 100, 924},  {true, 0, 230, 100, 1264}, {true, 0, 5, 1100, 264},
      {false, 1, 5, 100, 301},  {false, 1, 5, 400, 1},   {false, 1, 5, 401, 963},   {true, 1, 5, 100, 301},
      {false, 2, 5, 0, 1},      {false, 2, 5, 10, 1354}, {false, 2, 4, 10, 1354},   {false, 3, 5, 100, 1264},
  };
  for (const Case& c : cases) {
    snes_set_hdma_beam_enabled(snes_, c.hdma ? 1 : 0);
    irq(c.irq == 1 || c.irq == 3, c.irq == 2, 100, 5);
    snes_set_raster_irq_beam_enabled(c.irq == 3 ? 0 : 1);
    at(c.line, c.h);
    snes_->masterClock = 5000;
    EXPECT_EQ(snes_beam_quiet_until(snes_), 5000 + c.distance)
        << "hdma " << c.hdma << " irq " << c.irq << " at " << c.line << "/" << c.h;
  }
  snes_set_raster_irq_beam_enabled(1);
  snes_set_hdma_beam_enabled(snes_, 0);
}

TEST_F(Beam, OneSyncBelowQuietUntilEndsLikeManySmallOnes) {
  struct Start {
    int irq;  // 0 none, 1 H at dot 100, 2 V on line 5
    uint16_t line, h;
  };
  const Start starts[] = {{0, 5, 100}, {1, 5, 100}, {1, 5, 401}, {2, 4, 10}, {0, 225, 0}, {1, 224, 1300}};
  for (const Start& st : starts) {
    irq(st.irq == 1, st.irq == 2, 100, 5);
    wr(0x4200, (uint8_t)((st.irq == 1 ? 0x10 : 0) | (st.irq == 2 ? 0x20 : 0) | 0x01));  // with joypad auto-read
    at(st.line, st.h);
    snes_->masterClock = 7000;
    snes_->irqCondition = 0;
    snes_->irqFiredThisFrame = 0;
    const uint64_t quiet = snes_beam_quiet_until(snes_);
    const Snes start = *snes_;
    for (uint64_t t = 7000; t < quiet - 1; t += 7) snes_sync_master_clock(snes_, t);
    snes_sync_master_clock(snes_, quiet - 1);
    const Snes stepped = *snes_;
    *snes_ = start;
    snes_sync_master_clock(snes_, quiet - 1);
    const std::string where = "irq " + std::to_string(st.irq) + " at " + std::to_string(st.line) + "/" +
                              std::to_string(st.h);
    EXPECT_EQ(snes_->masterClock, stepped.masterClock) << where;
    EXPECT_EQ(snes_->hPos, stepped.hPos) << where;
    EXPECT_EQ(snes_->vPos, stepped.vPos) << where;
    EXPECT_EQ(snes_->irqCondition, 0) << where;
    EXPECT_EQ(snes_->irqLateCount, stepped.irqLateCount) << where;
    EXPECT_EQ(snes_->irqLateBy, stepped.irqLateBy) << where;
    EXPECT_EQ(snes_->autoJoyTimer, stepped.autoJoyTimer) << where;
    EXPECT_EQ(snes_->nmiFlag, stepped.nmiFlag) << where;
    // At the quiet clock itself the event happens: the line ends or the IRQ fires.
    snes_sync_master_clock(snes_, quiet);
    EXPECT_TRUE(snes_->irqCondition || snes_->hPos == 0) << where;
  }
}

// The lazy paths read $4212 and leave syncs for later where snes_beam_peek
// answers: wherever it does, a real sync to the same clock moves nothing
// but the clock, hPos and the auto-joypad busy time, to where it said, and
// a $4212 read after that sync sees what snes_peek_hvbjoy said; where the
// stretch holds more (a line end, the HDMA or an IRQ point, the auto-joypad
// start, a late IRQ point to note, a held beam, an inVblank out of step) it
// declines.
TEST_F(Beam, PeekAnswersOnlyWhereTheSyncJustMovesAlongTheLine) {
  struct Start {
    int irq;  // 0 none, 1 H at dot 100, 2 V on line 5
    bool hdma, joy;
    uint16_t line, h, busy;
    int odd;  // 1: inVblank out of step with the line; 2: beam held
  };
  const Start starts[] = {{0, false, false, 5, 100, 0, 0},   {0, true, false, 5, 100, 0, 0},
                          {1, false, false, 5, 100, 0, 0},   {1, true, true, 5, 401, 0, 0},
                          {2, false, false, 4, 10, 0, 0},    {2, false, false, 5, 0, 0, 0},
                          {0, false, true, 225, 0, 0, 0},    {0, false, true, 225, 0, 900, 0},
                          {0, false, true, 226, 300, 2000, 0}, {0, true, true, 224, 1300, 0, 0},
                          {0, false, false, 230, 50, 0, 1},  {0, false, false, 5, 100, 0, 2}};
  const uint64_t distances[] = {0, 1, 7, 100, 299, 300, 301, 923, 924, 925, 1263, 1264, 1300, 1363, 2000};
  const uint8_t driving = g_interp_apu_driving;
  g_interp_apu_driving = 1;  // a read of $4212 then moves nothing itself
  int answered = 0, declined = 0;
  for (const Start& st : starts) {
    for (uint64_t d : distances) {
      snes_set_hdma_beam_enabled(snes_, st.hdma ? 1 : 0);
      irq(st.irq == 1, st.irq == 2, 100, 5);
      wr(0x4200, (uint8_t)((st.irq == 1 ? 0x10 : 0) | (st.irq == 2 ? 0x20 : 0) | (st.joy ? 0x01 : 0)));
      at(st.line, st.h);
      snes_->masterClock = 9000;
      snes_->irqCondition = snes_->irqFiredThisFrame = 0;
      snes_->autoJoyTimer = st.busy;
      snes_->inVblank = (st.line > 224) != (st.odd == 1);
      if (st.odd == 2) snes_beam_hold(1);
      SnesBeamPeek p{};
      uint8_t seen = 0;
      const bool ok = snes_beam_peek(snes_, 9000 + d, &p);
      EXPECT_EQ(snes_peek_hvbjoy(snes_, 9000 + d, &seen), ok);
      const Snes start = *snes_;
      snes_sync_master_clock(snes_, 9000 + d);
      snes_beam_hold(0);
      const std::string where = "irq " + std::to_string(st.irq) + " hdma " + std::to_string(st.hdma) + " at " +
                                std::to_string(st.line) + "/" + std::to_string(st.h) + " odd " +
                                std::to_string(st.odd) + " +" + std::to_string(d);
      const bool moved_only = snes_->masterClock == 9000 + d && snes_->vPos == start.vPos &&
                              snes_->inVblank == start.inVblank && snes_->irqCondition == start.irqCondition &&
                              snes_->irqLateCount == start.irqLateCount && snes_->nmiFlag == start.nmiFlag &&
                              snes_->irqFiredCount == start.irqFiredCount;
      const bool must_decline = st.odd || (d && st.line == 225 && st.h == 0 && st.joy) || st.h + d >= 1364 ||
                                (st.hdma && st.line <= 224 && st.h < 1024 && st.h + d >= 1024);
      if (!ok) {
        declined++;
        continue;
      }
      EXPECT_FALSE(must_decline) << where;
      answered++;
      EXPECT_TRUE(moved_only) << where;
      EXPECT_EQ(snes_->hPos, p.hPos) << where;
      EXPECT_EQ(snes_->autoJoyTimer, p.autoJoyTimer) << where;
      EXPECT_EQ(rd(0x4212), seen) << where;
    }
  }
  EXPECT_GT(answered, 40);
  EXPECT_GT(declined, 40);
  g_interp_apu_driving = driving;
  snes_set_hdma_beam_enabled(snes_, 0);
}

// The one-pass $4212 peek against its literal form (snes_beam_peek) and
// against a real sync followed by a read, at clocks around every edge: the
// HBlank start and the line end, the VBlank start and end, the auto-joypad
// start and the end of its busy time, each kind of IRQ point (with the
// point already fired, noted late, or neither), the HDMA point, both SETINI
// field and overscan settings, the raster IRQ switched off.
TEST_F(Beam, HvbjoyPeekMatchesTheSyncAroundEveryEdge) {
  struct Setup {
    int irq;  // 0 none, 1 H, 2 V, 3 H and V
    uint16_t htime, vtime;
    bool hdma, joy, raster_off;
    uint8_t setini;
  };
  const Setup setups[] = {{0, 0, 0, false, false, false, 0x00}, {0, 0, 0, true, true, false, 0x04},
                          {1, 256, 0, true, false, false, 0x00}, {1, 0, 0, false, true, false, 0x05},
                          {1, 340, 0, true, true, false, 0x01}, {2, 0, 225, false, true, false, 0x00},
                          {2, 0, 5, true, false, false, 0x04}, {3, 300, 224, true, true, false, 0x00},
                          {3, 100, 5, false, false, false, 0x05}, {3, 100, 5, true, true, true, 0x00},
                          {1, 341, 0, false, false, false, 0x00}, {2, 0, 262, true, true, false, 0x00}};
  const uint16_t lines[] = {0, 4, 5, 223, 224, 225, 226, 261};
  const uint16_t busies[] = {0, 1, 64, 1000, 4224};
  const uint8_t driving = g_interp_apu_driving;
  g_interp_apu_driving = 1;  // a read of $4212 then moves nothing itself
  int answered = 0, declined = 0, mismatched = 0;
  for (const Setup& su : setups) {
    std::vector<uint16_t> hs = {0, 1, 2, 700, 1022, 1023, 1024, 1025, 1300, 1362, 1363};
    const uint16_t point = su.irq == 2 ? 0 : (uint16_t)(su.htime * 4);
    for (int k = -2; k <= 2; k++)
      if (point + k >= 0 && point + k < 1364) hs.push_back((uint16_t)(point + k));
    for (uint16_t line : lines) {
      for (uint16_t h : hs) {
        for (uint16_t busy : busies) {
          for (int late = 0; late < 3; late++) {  // 0 neither, 1 fired this frame, 2 noted late
            std::vector<uint64_t> ds = {0, 1, 2, 63, 64, 65, 339, 340, 341, 1023, 1024, 1025, 1363, 1364, 2000};
            for (int k = -1; k <= 1; k++) {
              if (busy + k >= 0) ds.push_back((uint64_t)(busy + k));
              if (point + k - h >= 0) ds.push_back((uint64_t)(point + k - h));
              if (1024 + k - h >= 0) ds.push_back((uint64_t)(1024 + k - h));
              ds.push_back((uint64_t)(1364 + k - h));
            }
            snes_set_hdma_beam_enabled(snes_, su.hdma ? 1 : 0);
            snes_set_raster_irq_beam_enabled(su.raster_off ? 0 : 1);
            wr(0x2133, su.setini);
            irq(su.irq & 1, su.irq & 2, su.htime, su.vtime);
            wr(0x4200, (uint8_t)(((su.irq & 1) ? 0x10 : 0) | ((su.irq & 2) ? 0x20 : 0) | (su.joy ? 0x01 : 0)));
            at(line, h);
            snes_->masterClock = 50000;
            snes_->irqCondition = 0;
            snes_->irqFiredThisFrame = late == 1;
            snes_->irqLateKey = late == 2 ? ((uint32_t)line << 16 | point) : 0;
            snes_->autoJoyTimer = busy;
            snes_->inVblank = line > 224;
            const Snes start = *snes_;
            for (uint64_t d : ds) {
              const std::string where = "irq " + std::to_string(su.irq) + " " + std::to_string(su.htime) + "/" +
                                        std::to_string(su.vtime) + " hdma " + std::to_string(su.hdma) +
                                        " joy " + std::to_string(su.joy) + " off " +
                                        std::to_string(su.raster_off) + " at " + std::to_string(line) + "/" +
                                        std::to_string(h) + " busy " + std::to_string(busy) + " late " +
                                        std::to_string(late) + " +" + std::to_string(d);
              uint8_t fast = 0xEE, literal = 0xEE;
              const bool ok = snes_peek_hvbjoy(snes_, 50000 + d, &fast);
              const bool ok_literal = snes_peek_hvbjoy_literal(snes_, 50000 + d, &literal);
              if (ok != ok_literal || (ok && fast != literal)) {
                if (++mismatched < 20) ADD_FAILURE() << where << " fast " << ok << "/" << (int)fast << " literal "
                                                     << ok_literal << "/" << (int)literal;
              }
              if (!ok) {
                declined++;
                continue;
              }
              answered++;
              snes_sync_master_clock(snes_, 50000 + d);
              const uint8_t seen = rd(0x4212);
              if (seen != fast && ++mismatched < 20) ADD_FAILURE() << where << " sync read " << (int)seen;
              *snes_ = start;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatched, 0);
  EXPECT_GT(answered, 10000);
  EXPECT_GT(declined, 10000);
  g_interp_apu_driving = driving;
  snes_set_raster_irq_beam_enabled(1);
  snes_set_hdma_beam_enabled(snes_, 0);
  wr(0x2133, 0);
}

// Along a real run of the beam, with IRQ points moved and switched by
// register writes part-way and a state saved and loaded, the one-pass peek
// and the literal one agree at every stop.
TEST_F(Beam, HvbjoyPeekFollowsTheBeamThroughWritesAndStateLoads) {
  snes_set_hdma_beam_enabled(snes_, 1);
  irq(true, false, 200, 0);
  wr(0x4200, 0x11);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::vector<uint8_t> saved;
  int answered = 0;
  for (int i = 0; i < 6000; i++) {
    switch (next(40)) {
      case 0: wr(0x4207, (uint8_t)next(256)); break;
      case 1: wr(0x4209, (uint8_t)next(262)); break;
      case 2: wr(0x4200, (uint8_t)(0x01 | next(4) << 4)); break;
      case 3: {
        StateStream m = state_stream_memory_save(nullptr, 0);
        ASSERT_TRUE(snes_saveload(snes_, &m));
        saved.assign(m.cursor, 0);
        StateStream out = state_stream_memory_save(saved.data(), saved.size());
        ASSERT_TRUE(snes_saveload(snes_, &out));
        break;
      }
      case 4:
        if (!saved.empty()) {
          StateStream in = state_stream_memory_load(saved.data(), saved.size());
          ASSERT_TRUE(snes_saveload(snes_, &in));
        }
        break;
      case 5: rd(0x4211); break;
      default: break;
    }
    const uint64_t ds[] = {0, 1, next(64), next(1400), next(5000)};
    for (uint64_t d : ds) {
      uint8_t fast = 0xEE, literal = 0xEE;
      const uint64_t t = snes_->masterClock + d;
      const bool ok = snes_peek_hvbjoy(snes_, t, &fast);
      ASSERT_EQ(ok, snes_peek_hvbjoy_literal(snes_, t, &literal)) << i << " +" << d;
      if (ok) {
        answered++;
        ASSERT_EQ(fast, literal) << i << " +" << d;
      }
    }
    snes_sync_master_clock(snes_, snes_->masterClock + 1 + next(900));
  }
  EXPECT_GT(answered, 3000);
  snes_set_hdma_beam_enabled(snes_, 0);
}

}  // namespace
