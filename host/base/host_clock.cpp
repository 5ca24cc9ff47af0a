#include "host/base/host_clock.h"

#include <cmath>
#include <ctime>

double snes_host_clock_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static bool usable_rate(double hz) { return std::isfinite(hz) && hz > 0; }

void snes_host_clock_reset(HostClock* clock, double now, double simulation_hz, double presentation_hz) {
  clock->simulation_deadline = now;
  clock->presentation_deadline = now;
  clock->simulation_hz = usable_rate(simulation_hz) ? simulation_hz : kHostDefaultFrameHz;
  clock->presentation_hz = usable_rate(presentation_hz) ? presentation_hz : 60.0;
  clock->simulations = 0;
  clock->presentations = 0;
  clock->presentations_skipped = 0;
}

bool snes_host_clock_simulation_due(const HostClock* clock, double now) {
  return now >= clock->simulation_deadline;
}

void snes_host_clock_simulation_done(HostClock* clock, double now, bool keep_backlog, double periods) {
  if (!std::isfinite(periods) || periods <= 0) periods = 1.0;  // a broken measurement counts as one frame
  double next = clock->simulation_deadline + periods / clock->simulation_hz;
  // Without the backlog a late frame schedules one period from now instead of
  // running frames back to back to catch up.
  if (!keep_backlog && next < now) next = now + 1.0 / clock->simulation_hz;
  clock->simulation_deadline = next;
  clock->simulations++;
}

bool snes_host_clock_presentation_due(const HostClock* clock, double now) {
  return now >= clock->presentation_deadline;
}

double snes_host_clock_presentation_done(HostClock* clock, double now) {
  double period = 1.0 / clock->presentation_hz;
  double late = now - clock->presentation_deadline;
  double k = std::floor((late > 0 ? late : 0) / period);
  clock->presentations++;
  clock->presentations_skipped += (uint64_t)k;
  clock->presentation_deadline += (k + 1) * period;
  return clock->presentation_deadline;
}

double snes_host_clock_alpha(const HostClock* clock, double now) {
  double a = 1.0 - (clock->simulation_deadline - now) * clock->simulation_hz;
  return a < 0 ? 0 : a > 1 ? 1 : a;
}

double snes_host_clock_next_deadline(const HostClock* clock) {
  return clock->simulation_deadline < clock->presentation_deadline ? clock->simulation_deadline
                                                                   : clock->presentation_deadline;
}

static bool listed_rate(unsigned n) {
  static const unsigned kRates[] = {60, 90, 120, 144, 165, 240, 360};
  for (unsigned r : kRates)
    if (n == r) return true;
  return false;
}

bool snes_host_valid_fps(unsigned n) { return n == 0 || listed_rate(n); }

double snes_host_presentation_hz(unsigned n, double fallback) {
  if (listed_rate(n)) return (double)n;
  if (!std::isfinite(fallback) || fallback < 1) return 60.0;
  return fallback < 360 ? fallback : 360.0;
}
