// The loop's diagnostics: the frame limit, the state trace (a line of
// machine state a frame), the volume demo, and the profile.
#include <cstdio>

#include "base/crc32.h"
#include "base/player_files.h"
#include "host/app/loop_steps.h"
#include "host/audio/host_audio.h"
#include "host/base/host_profile.h"
#include "host/base/host_switches.h"
#include "runtime/core/cpu_state.h"

// A frame or a count by the settings' rule (010 is ten; 0x10, 5px, a
// negative or a huge value is said and never taken as another number);
// fallback when unset or no number.
static long switch_frames(const char* name, long long lo, long fallback) {
  long long n = fallback;
  HostSwitchNumber(name, lo, kSwitchFrameMost, &n);
  return (long)n;
}

LoopDiag loop_open_diagnostics() {
  LoopDiag diag{};
  diag.run_frames = switch_frames("RUN_FRAMES", 1, 0);
  if (const char* p = HostGetenv("STATE_TRACE")) diag.state_trace = CreatePlayerFileSaying("state trace", p);
  diag.volume_demo = switch_frames("VOLUME_DEMO", 0, -1);
  host_profile_setup();
  return diag;
}

void loop_volume_demo(LoopDiag* diag, uint32_t frames) {
  if (diag->volume_demo < 0 || (long)frames != diag->volume_demo) return;
  diag->volume_demo = -1;
  HandleVolumeAdjustment(-1);
}

// The frame, work RAM's CRC-32 and the CPU's registers.
void loop_write_state_trace(const LoopDiag& diag, uint32_t frames) {
  const double trace_start = snes_host_clock_now();
  if (diag.state_trace) {
    uint32_t crc = crc32_compute(g_ram, sizeof g_ram);
    std::fprintf(diag.state_trace, "%u,%08x,%04x,%04x,%04x,%04x,%04x,%02x,%02x,%02x\n", frames, crc, g_cpu.A,
                 g_cpu.X, g_cpu.Y, g_cpu.S, g_cpu.D, g_cpu.DB, g_cpu.PB, g_cpu.P);
  }
  host_profile_add(kStageTrace, snes_host_clock_now() - trace_start);
}

bool loop_frame_limit_reached(const LoopDiag& diag, LoopRun* run) {
  if (diag.run_frames <= 0 || (long)run->frames < diag.run_frames) return false;
  run->reason = "RUN_FRAMES reached";
  return true;
}

// The loop's totals for shut-down; the trace closed and the profile
// finished.
LoopEnd loop_finish(const LoopRun& run, LoopDiag* diag) {
  const LoopEnd end{run.reason, run.frames, run.presentations, snes_host_clock_now() - run.start};
  if (diag->state_trace) std::fclose(diag->state_trace);
  diag->state_trace = nullptr;
  host_profile_finish(run.frames);
  return end;
}
