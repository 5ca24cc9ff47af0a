#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/base/host_clock.h"

TEST(HostClock, ResetRejectsBadRates) {
  const double bad[] = {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")};
  for (double r : bad) {
    HostClock c;
    snes_host_clock_reset(&c, 10.0, r, r);
    EXPECT_DOUBLE_EQ(c.simulation_hz, 60.098811862) << r;
    EXPECT_DOUBLE_EQ(c.presentation_hz, 60.0) << r;
    EXPECT_EQ(c.simulations + c.presentations + c.presentations_skipped, 0u);
    EXPECT_DOUBLE_EQ(c.simulation_deadline, 10.0);
    EXPECT_DOUBLE_EQ(c.presentation_deadline, 10.0);
  }
}

TEST(HostClock, LateFramesWithAndWithoutBacklog) {
  const double T = 1.0 / 50;
  struct {
    bool keep_backlog;
    double periods;
    double late_periods;   // now - deadline, in periods
    double expect_offset;  // new deadline - now, in periods
  } cases[] = {
      {false, 1, 3, 1},   // backlog dropped: one period from now
      {true, 1, 3, -2},   // backlog kept: two periods in the past, due at once
      {false, 1, 0.5, 0.5},
      {false, 2, 0, 2},   // a frame that took two periods
      {false, 0, 0, 1},   // a broken measurement counts as one period
  };
  for (const auto& k : cases) {
    HostClock c;
    snes_host_clock_reset(&c, 100.0, 50, 50);
    double now = 100.0 + k.late_periods * T;
    snes_host_clock_simulation_done(&c, now, k.keep_backlog, k.periods);
    EXPECT_NEAR(c.simulation_deadline - now, k.expect_offset * T, 1e-9) << k.late_periods << " " << k.keep_backlog;
    EXPECT_EQ(c.simulations, 1u);
    EXPECT_EQ(snes_host_clock_simulation_due(&c, now), k.expect_offset <= 0);
  }
}

TEST(HostClock, PresentationStaysOnItsGrid) {
  const double T = 1.0 / 60;
  HostClock c;
  snes_host_clock_reset(&c, 0.0, 60, 60);
  // 2.5 periods late: two skipped, deadline three periods on, half a period ahead.
  double d = snes_host_clock_presentation_done(&c, 2.5 * T);
  EXPECT_NEAR(d, 3 * T, 1e-12);
  EXPECT_EQ(c.presentations_skipped, 2u);
  // Early: no skip, exactly one period on.
  d = snes_host_clock_presentation_done(&c, 2.6 * T);
  EXPECT_NEAR(d, 4 * T, 1e-12);
  EXPECT_EQ(c.presentations_skipped, 2u);
  EXPECT_EQ(c.presentations, 2u);
  EXPECT_FALSE(snes_host_clock_presentation_due(&c, 3.9 * T));
  EXPECT_TRUE(snes_host_clock_presentation_due(&c, 4 * T));
}

TEST(HostClock, AlphaAndNextDeadline) {
  HostClock c;
  snes_host_clock_reset(&c, 0.0, 60, 30);
  snes_host_clock_simulation_done(&c, 0.0, false, 1);  // next frame a full period ahead
  EXPECT_NEAR(snes_host_clock_alpha(&c, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(snes_host_clock_alpha(&c, 0.5 / 60), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(snes_host_clock_alpha(&c, 1.0 / 60), 1.0);
  EXPECT_DOUBLE_EQ(snes_host_clock_alpha(&c, 5.0), 1.0);
  EXPECT_DOUBLE_EQ(snes_host_clock_alpha(&c, -5.0), 0.0);
  EXPECT_DOUBLE_EQ(snes_host_clock_next_deadline(&c), 0.0);  // presentation still due at 0
  snes_host_clock_presentation_done(&c, 0.0);
  EXPECT_NEAR(snes_host_clock_next_deadline(&c), 1.0 / 60, 1e-12);
}

TEST(HostClock, DisplayRates) {
  for (unsigned n : {0u, 60u, 90u, 120u, 144u, 165u, 240u, 360u}) EXPECT_TRUE(snes_host_valid_fps(n)) << n;
  for (unsigned n : {1u, 59u, 75u, 361u, 4294967295u}) EXPECT_FALSE(snes_host_valid_fps(n)) << n;
  EXPECT_DOUBLE_EQ(snes_host_presentation_hz(75, 59.94), 59.94);
  EXPECT_DOUBLE_EQ(snes_host_presentation_hz(0, 500), 360.0);
  EXPECT_DOUBLE_EQ(snes_host_presentation_hz(144, 0), 144.0);
  EXPECT_DOUBLE_EQ(snes_host_presentation_hz(0, 0.5), 60.0);
  EXPECT_DOUBLE_EQ(snes_host_presentation_hz(0, std::nan("")), 60.0);
}
