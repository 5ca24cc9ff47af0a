// The picture presented: at once without pacing, else when its time has
// come; a frame turbo skipped is not drawn.
#include "host/app/loop_steps.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/video/frame_present.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/step/common_rtl.h"
#include "snes/machine/snes.h"

// Between two frames where the title presents at its own rate.
void loop_present_picture(LoopPacing* pacing, double now, LoopRun* run) {
  g_present_alpha = pacing->rate == g_simulation_hz ? 1.0 : snes_host_clock_alpha(&pacing->clock, now);
  DrawPpuFrameWithPerf();
  run->presentations++;
  snes_host_clock_presentation_done(&pacing->clock, now);
}

// The clock hears of the frame: without pacing it starts again from now;
// with it, a title may keep the backlog.
void loop_present(LoopPacing* pacing, const LoopPace& pace, LoopRun* run) {
  const double now = snes_host_clock_now();
  if (!pace.frames_paced) {
    snes_host_clock_reset(&pacing->clock, now, g_simulation_hz, pacing->rate);
  } else {
    bool keep = g_game && g_game->frame_predicate && g_game->frame_predicate() != 0;
    snes_host_clock_simulation_done(&pacing->clock, now, keep, RtlLastFramePeriods());
  }
  if (g_snes && g_snes->skipDraw) return;
  if (!pace.presentations_paced || snes_host_clock_presentation_due(&pacing->clock, now))
    loop_present_picture(pacing, now, run);
}
