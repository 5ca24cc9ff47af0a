// APU time on the emulation side: the catch-up budget for code the
// interpreter does not account, the wall-clock fallback, the frame
// timeline, the port observers and the CPU's APU-port path.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/audio_lock.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp.h"
#include "snes/machine/snes.h"

bool g_apu_frame_time_valid = false;
bool g_extended_frame_timing = false;
uint64_t g_apu_frame_start_master = 0;
uint64_t g_apu_frame_clock[4] = {0, 0, 0, 0};
bool g_rtl_speculative_frame = false;
uint64_t g_apu_last_sync_cycles = 0;
uint64_t g_apu_last_sync_master = 0;
uint64_t s_apu_boundary_ns = 0;
uint64_t s_apu_boundary_calls = 0;

namespace {
constexpr int kMaxObservers = 8;
ApuPortReadObserver s_apu_read_observers[kMaxObservers];
int s_apu_read_observer_count = 0;
ApuPortObserver s_apu_port_observers[kMaxObservers];
int s_apu_port_observer_count = 0;

double s_touch_scale = -1.0;

// Wall-clock fallback: detects an audio device that stopped pulling.
bool s_have_last_wall = false;
uint64_t s_last_wall_ms = 0;
uint32_t s_last_read_cursor = 0;
bool s_consumer_seen = false;
uint64_t s_consumer_seen_ms = 0;

uint64_t s_sync_timeouts = 0;

// The interpreter bridge's settle of the cycles it owes the APU, installed
// by the bridge at start; with no bridge there is nothing owed.
void settle_nothing() {}
void (*s_settle_locked)() = settle_nothing;

double touchScale() {
  if (s_touch_scale < 0) {
    s_touch_scale = 1.0;
    const char* v = std::getenv("RERIRERIRU_APU_TOUCH_CYCLES");
    if (v && *v) {
      double d = std::strtod(v, nullptr);
      if (d > 0) s_touch_scale = d / 256.0;
    }
  }
  return s_touch_scale;
}

template <typename Fn>
bool addObserver(Fn* list, int& count, Fn fn) {
  if (!fn) return false;
  for (int i = 0; i < count; i++)
    if (list[i] == fn) return true;
  if (count >= kMaxObservers) return false;
  list[count++] = fn;
  return true;
}

template <typename Fn>
void removeObserver(Fn* list, int& count, Fn fn) {
  for (int i = 0; i < count; i++) {
    if (list[i] != fn) continue;
    for (int j = i; j + 1 < count; j++) list[j] = list[j + 1];
    list[--count] = nullptr;
    return;
  }
}

void catchUpByBudget() {
  rtl_accumulate_apu_catchup();
  if (g_snes && g_snes->apu) snes_catchupApu(g_snes);
}
}  // namespace

void rtl_apu_set_settle(RtlApuSettleFn settle_locked) {
  s_settle_locked = settle_locked ? settle_locked : settle_nothing;
}
RtlApuSettleFn rtl_apu_settle() { return s_settle_locked; }
void rtl_apu_settle_locked() { s_settle_locked(); }

bool RtlAddApuPortReadObserver(ApuPortReadObserver fn) {
  return addObserver(s_apu_read_observers, s_apu_read_observer_count, fn);
}
void RtlRemoveApuPortReadObserver(ApuPortReadObserver fn) {
  removeObserver(s_apu_read_observers, s_apu_read_observer_count, fn);
}
bool RtlAddApuPortObserver(ApuPortObserver fn) {
  return addObserver(s_apu_port_observers, s_apu_port_observer_count, fn);
}
void RtlRemoveApuPortObserver(ApuPortObserver fn) {
  removeObserver(s_apu_port_observers, s_apu_port_observer_count, fn);
}

uint8_t rtl_apu_port_observers_read(uint16_t address, uint8_t value) {
  uint8_t cell = value;
  for (int i = 0; i < s_apu_read_observer_count; i++)
    if (s_apu_read_observers[i](address, &cell)) break;
  return cell;
}

int rtl_apu_port_observers_filter(uint16_t address, uint8_t value) {
  int claimed = 0;
  for (int i = 0; i < s_apu_port_observer_count; i++)
    if (s_apu_port_observers[i](address, value)) claimed = 1;
  return claimed;
}

// Headless and repeatable runs turn the wall-clock fallback off: without it
// APU time depends on guest time alone.
static bool s_wall_fallback_enabled = true;
static bool (*s_runahead_active)();
void rtl_apu_set_runahead_probe(bool (*active)()) { s_runahead_active = active; }
void rtl_apu_set_wallclock_fallback(bool enabled) { s_wall_fallback_enabled = enabled; }
bool rtl_apu_wallclock_fallback() { return s_wall_fallback_enabled; }

void rtl_accumulate_apu_catchup() {
  if (g_interp_apu_driving) return;
  uint64_t delta = g_apu_pace_cycles_estimate - g_apu_last_sync_cycles;
  g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
  double add = 2.0 * std::floor(static_cast<double>(delta) * touchScale()) / 7.0;
  if (g_snes) g_snes->apuCatchupCycles += add;
  g_apu_last_sync_master = g_cpu.master_cycles;

  uint64_t now = audio_trace_wall_ms();
  if (s_runahead_active && s_runahead_active()) {
    s_have_last_wall = true;
    s_last_wall_ms = now;
    audio_trace_on_pace(1, 0);
    return;
  }
  Apu* apu = rtl_apu_machine();
  uint32_t cursor = apu && apu->dsp ? apu->dsp->ringRead : 0;
  bool alive = false;
  if (cursor != s_last_read_cursor) {
    s_last_read_cursor = cursor;
    s_consumer_seen = true;
    s_consumer_seen_ms = now;
    alive = true;
  } else if (s_consumer_seen && now - s_consumer_seen_ms < 250) {
    alive = true;
  }
  uint64_t cycles = 0;
  if (!alive && s_have_last_wall && s_wall_fallback_enabled) {
    uint64_t ms = now - s_last_wall_ms;
    cycles = (ms < 32 ? ms : 32) * 1024;
    if (g_snes) g_snes->apuCatchupCycles += static_cast<double>(cycles);
  }
  s_have_last_wall = true;
  s_last_wall_ms = now;
  audio_trace_on_pace(alive ? 1 : 0, cycles);
}

uint64_t rtl_apu_guest_stamp() { return rtl_apu_guest_stamp_at(g_cpu.master_cycles, snes_frame_counter); }

static RtlApuWriteFilter s_write_filter;

void rtl_apu_set_write_filter(RtlApuWriteFilter filter) { s_write_filter = filter; }

void rtl_apu_guest_write(uint16_t address, uint8_t value) {
  if (s_write_filter && s_write_filter(address, value)) return;
  RtlApuWrite(address, value);
}

bool rtl_apu_write_consumed(uint16_t address, uint8_t value) {
  return (s_write_filter && s_write_filter(address, value)) || rtl_apu_port_observers_filter(address, value);
}

void RtlApuWrite(uint16_t address, uint8_t value) {
  if (rtl_apu_port_observers_filter(address, value)) return;
  RtlApuLock();
  rtl_apu_write_locked(address, value);
  RtlApuUnlock();
}

void rtl_apu_write_locked(uint16_t address, uint8_t value) {
  const uint8_t port = address & 3;
  s_settle_locked();
  Apu* apu = rtl_apu_machine();
  if (!apu) return;
  if (!g_apu_frame_time_valid) catchUpByBudget();
  audio_trace_on_cpu_port_write(port, value);
  if (g_apu_frame_time_valid) {
    uint64_t stamp = rtl_apu_guest_stamp();
    while (!apu_schedulePortWrite(apu, port, value, stamp)) apu_cycle(apu);
  } else {
    apu_writePortNow(apu, port, value);
  }
}

// The register path's word read of two APU ports.
static uint16_t read_port_word(uint16_t addr, uint8_t open_bus) {
  uint8_t lo = open_bus, hi = open_bus;
  Apu* apu = g_snes ? g_snes->apu : nullptr;
  RtlApuLock();
  rtl_sync_apu_to_cpu_locked();
  if (apu) {
    lo = apu->portOut[addr & 3];
    hi = apu->portOut[(addr + 1) & 3];
  }
  RtlApuUnlock();
  lo = rtl_apu_port_observers_read(addr, lo);
  hi = rtl_apu_port_observers_read((uint16_t)(addr + 1), hi);
  return (uint16_t)(lo | (hi << 8));
}

// The register dispatch reaches the ports through this, set before main.
[[maybe_unused]] static const bool s_ports_installed = [] {
  rtl_regs_set_apu_ports({rtl_apu_guest_write, read_port_word});
  return true;
}();

bool rtl_sync_apu_to_cpu_locked() {
  s_settle_locked();
  Apu* apu = rtl_apu_machine();
  if (!apu) return false;
  if (!g_apu_frame_time_valid) {
    catchUpByBudget();
    return false;
  }
  audio_trace_set_producer(1);
  uint64_t before = apu->apuClock;
  bool ok = apu_runToGuestCycle(apu, rtl_apu_guest_stamp(), 1048576);
  audio_trace_on_guest_sync(0, apu->apuClock - before);
  audio_trace_set_producer(0);
  if (!ok) {
    uint64_t n = ++s_sync_timeouts;
    if ((n & (n - 1)) == 0) std::fprintf(stderr, "[apu] CPU-port guest-clock sync timed out\n");
  }
  return ok;
}

void rtl_apu_pace_check() {
  if (snes_frame_counter == 0) return;
  if (g_cpu.master_cycles < g_apu_last_sync_master + 1024) return;
  RtlApuLock();
  g_apu_last_sync_master = g_cpu.master_cycles;
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
}

void RtlEnableExtendedFrameTiming() { g_extended_frame_timing = true; }

double RtlLastFramePeriods() {
  if (g_extended_frame_timing && g_apu_frame_clock[3] != 0)
    return static_cast<double>(g_apu_frame_clock[3]) / kApuCyclesPerFrame;
  return 1.0;
}

void rtl_apu_snapshot_pacing(uint64_t* startMaster, bool* valid) {
  if (startMaster) *startMaster = g_apu_frame_start_master;
  if (valid) *valid = g_apu_frame_time_valid;
}

void rtl_apu_restore_pacing(uint64_t startMaster, bool valid) {
  g_apu_frame_start_master = startMaster;
  g_apu_frame_time_valid = valid;
}

void rtl_reset_host_pacing() {
  for (uint64_t& v : g_apu_frame_clock) v = 0;
  snes_frame_counter = 0;
  g_apu_frame_start_master = g_cpu.master_cycles;
  g_apu_last_sync_master = g_cpu.master_cycles;
  g_apu_frame_time_valid = false;
  g_main_cpu_cycles_estimate = 0;
  g_apu_pace_cycles_estimate = 0;
  g_apu_last_sync_cycles = 0;
  rtl_audio_overlay_stop_all();
  snes_refresh_state_set(0, g_cpu.master_cycles);
}

void RtlSetSpeculativeFrame(bool on) { g_rtl_speculative_frame = on; }
bool RtlSpeculativeFrame() { return g_rtl_speculative_frame; }

void rtl_apu_perf_snapshot(uint64_t* ns, uint64_t* calls) {
  if (ns) *ns = s_apu_boundary_ns;
  if (calls) *calls = s_apu_boundary_calls;
}
