// APU time accounting on the emulation side (catch-up budget, wall-clock
// fallback, frame timeline, port observers), the CPU's APU-port path, and
// the audio pull RtlRenderAudio on the audio side.
#pragma once

#include <cstdint>

#include "snes/audio/apu.h"

struct Apu;
struct Dsp;

// Frame timeline (written by RtlRunFrame at each frame's start and end).
extern bool g_apu_frame_time_valid;
extern bool g_extended_frame_timing;
extern uint64_t g_apu_frame_start_master;
// [0] master clock at frame start, [1] APU cycle at frame start,
// [2] APU cycle target at the end of the last frame, [3] last frame's length in APU cycles.
extern uint64_t g_apu_frame_clock[4];
extern bool g_rtl_speculative_frame;

// Accounting state. g_apu_pace_cycles_estimate and g_main_cpu_cycles_estimate
// belong to the guest CPU state (runtime/core/cpu_state.h).
extern uint64_t g_apu_last_sync_cycles;
extern uint64_t g_apu_last_sync_master;
extern uint64_t s_apu_boundary_ns;
extern uint64_t s_apu_boundary_calls;

// Audio pull recovery state after fast-forward.
extern bool g_audio_fast_forward;
extern int g_audio_recovery_frames;
extern int g_audio_recovery_remaining;
extern int16_t g_audio_recovery_anchor_l, g_audio_recovery_anchor_r;
extern int16_t g_audio_last_output_l, g_audio_last_output_r;

constexpr uint32_t kAudioFillTarget = 2136;  // frames queued before playback (re)starts

// Port observers.
using ApuPortReadObserver = int (*)(uint16_t address, uint8_t* value);
using ApuPortObserver = int (*)(uint16_t address, uint8_t value);
bool RtlAddApuPortReadObserver(ApuPortReadObserver fn);
void RtlRemoveApuPortReadObserver(ApuPortReadObserver fn);
bool RtlAddApuPortObserver(ApuPortObserver fn);
void RtlRemoveApuPortObserver(ApuPortObserver fn);
uint8_t rtl_apu_port_observers_read(uint16_t address, uint8_t value);
int rtl_apu_port_observers_filter(uint16_t address, uint8_t value);

// SPC upload shortcut: the guest's upload stream at the 24-bit pointer in
// direct page bytes 0-2 goes straight into audio RAM. 1 on success, 0 for a
// stream that is malformed or leaves the memory it starts in (nothing
// changes then) or when the APU does not reach the upload point. The live
// form finishes through the running sound driver's handshake; the handler
// form also clears A's low byte, X and Y and sets Z as the guest routine does.
struct CpuState;
uint32_t RtlUploadSpcImageFromDpInternal(CpuState* cpu, bool set_registers, bool live);
uint32_t RtlUploadSpcImageFromDp(CpuState* cpu);
uint32_t RtlUploadSpcImageFromDpLive(CpuState* cpu);
uint32_t RtlHandleSpcUpload(CpuState* cpu);

// The mod runtime's APU-write filter, installed by it (non-zero: the write
// is consumed). The guest's port writes pass it before anything else; null
// (the default) consumes nothing.
using RtlApuWriteFilter = int (*)(unsigned address, unsigned value);
void rtl_apu_set_write_filter(RtlApuWriteFilter filter);
// A guest write to a port as the register path makes it: the filter, then
// RtlApuWrite.
void rtl_apu_guest_write(uint16_t address, uint8_t value);
// The filter, then the port observers: true when either consumed the write.
bool rtl_apu_write_consumed(uint16_t address, uint8_t value);

// The bridge's settle of what it owes the APU (the caller holds the audio
// lock), installed by the bridge at start; before that, and without a
// bridge (null), a settle does nothing.
using RtlApuSettleFn = void (*)();
void rtl_apu_set_settle(RtlApuSettleFn settle_locked);
RtlApuSettleFn rtl_apu_settle();
void rtl_apu_settle_locked();

// CPU port path.
void RtlApuWrite(uint16_t address, uint8_t value);
// RtlApuWrite past its port observers; the caller holds the audio lock.
void rtl_apu_write_locked(uint16_t address, uint8_t value);
// Caller holds the audio lock. True where the APU then stands at the CPU's
// moment on the frame timeline (a second sync before the CPU's clock moves
// would do nothing).
bool rtl_sync_apu_to_cpu_locked();
void rtl_accumulate_apu_catchup();   // caller holds the audio lock
void rtl_apu_pace_check();
// APU cycle stamp of master clock `m` on the frame timeline, in frame
// `frame` (snes_frame_counter). Inline: a writing step asks it while a port
// write has anchored the timeline.
inline uint64_t rtl_apu_guest_stamp_at(uint64_t m, int32_t frame) {
  if (g_extended_frame_timing) {
    uint64_t elapsed = m > g_apu_frame_clock[0] ? m - g_apu_frame_clock[0] : 0;
    return g_apu_frame_clock[1] + elapsed * kApuCyclesPerFrame / kMasterCyclesPerFrame;
  }
  uint64_t d = m - g_apu_frame_start_master;
  if (d > kMasterCyclesPerFrame - 1) d = kMasterCyclesPerFrame - 1;
  // 64-bit product: a 32-bit one would overflow after about 35 minutes of play.
  uint64_t base = static_cast<uint64_t>(static_cast<int64_t>(frame)) * kApuCyclesPerFrame;
  return base + d * kApuCyclesPerFrame / kMasterCyclesPerFrame;
}
// The stamp of the CPU's current moment.
uint64_t rtl_apu_guest_stamp();

// Timeline and controls.
// Inline: the interpreter bridge asks on every step.
inline bool rtl_apu_frame_timeline_active() { return g_apu_frame_time_valid; }
inline bool rtl_apu_extended_frame_timing() { return g_extended_frame_timing; }
void RtlEnableExtendedFrameTiming();
double RtlLastFramePeriods();
// On by default: APU time is also advanced by wall time while no audio
// consumer pulls. Off makes APU time a function of guest time alone.
void rtl_apu_set_wallclock_fallback(bool enabled);
// While run-ahead is on the wall-clock fallback stands aside; the run-ahead
// service installs its answer. Without one, run-ahead counts as off.
void rtl_apu_set_runahead_probe(bool (*active)());
bool rtl_apu_wallclock_fallback();
void rtl_apu_snapshot_pacing(uint64_t* startMaster, bool* valid);
void rtl_apu_restore_pacing(uint64_t startMaster, bool valid);
void rtl_reset_host_pacing();
uint32_t RtlAudioProducerCursor();
void RtlAudioRewindProducer(uint32_t cursor);
void RtlSetSpeculativeFrame(bool on);
bool RtlSpeculativeFrame();
void rtl_apu_perf_snapshot(uint64_t* ns, uint64_t* calls);
void RtlSetAudioOutputRate(double rate);
double RtlAudioOutputRate();
void RtlAudioSetFastForward(bool on);

// The audio pull: fills frames x channels interleaved samples (channels 1 or 2;
// mono is the down-mix of left and right). Any other channel count is refused
// and leaves the buffer untouched. Takes the audio lock.
void RtlRenderAudio(int16_t* buffer, int frames, int channels);
// Sound mixed over the machine's (the mod runtime's audio), installed by its
// owner: mix adds into each pulled block under the audio lock (output rate
// in Hz, rounded); stop_all silences it at a reset, a pacing reset and
// after a state load. Without one there is nothing to mix or stop.
struct RtlAudioOverlay {
  void (*mix)(int16_t* samples, int frames, int rate, int channels);
  void (*stop_all)();
};
void rtl_audio_set_overlay(const RtlAudioOverlay* overlay);  // null: none
void rtl_audio_overlay_stop_all();
// Render state back to its start values (reset) / re-priming after a snapshot load.
void rtl_audio_render_reset();
void rtl_audio_render_reprime();
// Unread frames of the machine's output ring (0 without a machine); used by the lock's pacing.
uint32_t rtl_audio_pending_frames();

// The machine's APU (null without one). Tests may stand an APU in for the machine's.
Apu* rtl_apu_machine();
void rtl_apu_set_override(Apu* apu);
