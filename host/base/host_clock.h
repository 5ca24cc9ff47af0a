// Pacing deadlines of the main loop: guest frames and presentations.
#pragma once

#include <cstdint>

struct HostClock {
  double simulation_deadline;
  double presentation_deadline;
  double simulation_hz;
  double presentation_hz;
  uint64_t simulations;
  uint64_t presentations;
  uint64_t presentations_skipped;
};

constexpr double kHostDefaultFrameHz = 60.098811862;

// Seconds on the host's monotonic clock.
double snes_host_clock_now();

void snes_host_clock_reset(HostClock* clock, double now, double simulation_hz, double presentation_hz);
bool snes_host_clock_simulation_due(const HostClock* clock, double now);
void snes_host_clock_simulation_done(HostClock* clock, double now, bool keep_backlog, double periods);
bool snes_host_clock_presentation_due(const HostClock* clock, double now);
double snes_host_clock_presentation_done(HostClock* clock, double now);
double snes_host_clock_alpha(const HostClock* clock, double now);
double snes_host_clock_next_deadline(const HostClock* clock);
bool snes_host_valid_fps(unsigned n);
double snes_host_presentation_hz(unsigned n, double fallback);
