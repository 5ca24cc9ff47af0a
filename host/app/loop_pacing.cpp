// The loop's clock: the presentation rate the display and the title ask
// for, the pause that runs no frame, and the wait for a frame's time.
#include <SDL3/SDL.h>

#include "host/app/loop_steps.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_profile.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/video/frame_present.h"
#include "host/video/picture_dumps.h"
#include "services/overlay/osd.h"

namespace {

double display_refresh() {
  if (!g_window) return 60.0;
  const SDL_DisplayMode* m = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(g_window));
  return (m && m->refresh_rate > 0) ? m->refresh_rate : 60.0;
}

double presentation_rate_for(double refresh) {
  if (g_game && g_game->rate_hook) {
    double r = g_game->rate_hook(refresh);
    if (r > 0) return r;
  }
  return g_simulation_hz;
}

bool title_paces_presentation() { return g_game && g_game->rate_hook && g_game->rate_hook(0.0) > 0.0; }

}  // namespace

// The loop's start, and the clock at the display's rate.
LoopPacing loop_start_clock(LoopRun* run) {
  run->start = snes_host_clock_now();
  LoopPacing pacing{};
  pacing.rate = presentation_rate_for(display_refresh());
  snes_host_clock_reset(&pacing.clock, snes_host_clock_now(), g_simulation_hz, pacing.rate);
  pacing.next_display_check = 0;
  pacing.last_now = snes_host_clock_now();
  return pacing;
}

// The sound follows the pause, and the start's note goes once play resumes.
// While paused (and no screen is asked for) the pass only waits; before the
// first frame nothing else draws the display's messages.
bool loop_hold_while_paused(LoopPause* pause, LoopPacing* pacing, const LoopRun& run) {
  if (g_paused != pause->seen) {
    if (g_audio_stream) {
      if (g_paused) SDL_PauseAudioStreamDevice(g_audio_stream);
      else SDL_ResumeAudioStreamDevice(g_audio_stream);
    }
    pause->seen = g_paused;
    if (!g_paused && pause->note[0]) {
      snes_osd_end(pause->note);
      pause->note[0] = 0;
    }
  }
  if (g_paused && !g_savestate_menu_hotkey && !g_rewind_hotkey && !g_open_launcher_hotkey) {
    if (!pause->idle_said) host_report_breadcrumb("paused: no frame runs until play resumes");
    pause->idle_said = true;
    snes_host_clock_reset(&pacing->clock, snes_host_clock_now(), g_simulation_hz, pacing->rate);
    if (run.frames == 0 && snes_osd_needs_present()) PresentFrozenWithOverlay();
    SDL_Delay(16);
    return true;
  }
  pause->idle_said = false;
  return false;
}

// A pass long after the last one restarts the clock; the display's rate is
// looked at four times a second.
LoopPace loop_pace(LoopPacing* pacing) {
  LoopPace pace;
  pace.now = snes_host_clock_now();
  if (pace.now - pacing->last_now > 0.05) g_reset_clock = true;
  pacing->last_now = pace.now;
  pace.frames_paced = !g_turbo && !g_config.disable_frame_delay;
  pace.presentations_paced = pace.frames_paced && title_paces_presentation();
  if (pace.now >= pacing->next_display_check) {
    double r = presentation_rate_for(display_refresh());
    if (r != pacing->rate) {
      pacing->rate = r;
      pacing->clock.presentation_hz = r;
      pacing->clock.presentation_deadline = pace.now;
    }
    pacing->next_display_check = pace.now + 0.25;
  }
  if (g_reset_clock) {
    snes_host_clock_reset(&pacing->clock, pace.now, g_simulation_hz, pacing->rate);
    g_reset_clock = false;
  }
  return pace;
}

// Until the frame's time (or a presentation's, where the title paces them,
// presenting when one is due first).
bool loop_wait_until_due(LoopPacing* pacing, const LoopPace& pace, LoopRun* run) {
  if (!pace.frames_paced || snes_host_clock_simulation_due(&pacing->clock, pace.now)) return false;
  double target = pacing->clock.simulation_deadline;
  if (pace.presentations_paced) {
    if (snes_host_clock_presentation_due(&pacing->clock, pace.now)) loop_present_picture(pacing, pace.now, run);
    target = snes_host_clock_next_deadline(&pacing->clock);
  }
  const double wait_start = snes_host_clock_now();
  for (;;) {
    const double now = snes_host_clock_now();
    if (target <= now) break;
    double r = (target - now) * 1000.0;
    SDL_Delay(r > 1.5 ? (Uint32)(r - 0.5) : 0);
  }
  pacing->last_now = snes_host_clock_now();
  host_profile_add(kStageWait, pacing->last_now - wait_start);
  return true;
}
