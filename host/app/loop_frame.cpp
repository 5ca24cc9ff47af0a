// One guest frame (run ahead where that is on, never in turbo) and its
// picture, with the state browser's and the rewind ring's notes of it and
// the title's timing hook.
#include "host/app/loop_steps.h"
#include "base/audio_lock.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_profile.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/video/frame_present.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/step/common_rtl.h"
#include "services/play/play_services.h"

// The script's force-pokes go in after the frame as before it.
LoopFrame loop_run_guest_frame(uint32_t input, const LoopPace& pace) {
  if (g_game && g_game->before_frame) g_game->before_frame();
  LoopFrame frame;
  frame.start = snes_host_clock_now();
  g_audio_producer_active = pace.frames_paced && g_audio_device != 0;
  frame.ran_ahead = false;
  if (!g_turbo) frame.ran_ahead = snes_runahead_run_frame(input) != 0;
  if (!frame.ran_ahead) RtlRunFrame(input);
  ScriptApplyForcePokes();
  host_profile_add(kStageGuest, snes_host_clock_now() - frame.start);
  return frame;
}

// Run-ahead drew its own picture; the title's hooks around the drawing.
void loop_draw_frame(const LoopRun& run, const LoopFrame& frame) {
  const double draw_start = snes_host_clock_now();
  if (!frame.ran_ahead) {
    PreparePpuFrame();
    if (g_game && g_game->before_draw) g_game->before_draw(run.frames);
    if (g_rtl_game_info && g_rtl_game_info->draw_ppu_frame) g_rtl_game_info->draw_ppu_frame();
    if (g_game && g_game->after_draw) g_game->after_draw(g_my_pixels, run.frames);
  }
  const int note_w = (g_game && g_game->widescreen) ? g_snes_width : 256;
  snes_savestate_menu_note_frame(g_my_pixels, note_w, g_snes_height);
  snes_rewind_note_framebuffer(g_my_pixels, note_w, g_snes_height);
  snes_rewind_note_frame();
  g_audio_producer_active = false;
  host_profile_add(kStageRaster, snes_host_clock_now() - draw_start);
}

void loop_frame_stats(const LoopRun& run, const LoopFrame& frame) {
  if (!g_game || !g_game->frame_stats) return;
  double t = snes_host_clock_now();
  GameFrameTiming timing{run.frames, t - run.start, t - frame.start,
                         g_audio_device ? (int32_t)RtlAudioOutputRate() : 0};
  g_game->frame_stats(&timing);
  host_profile_add(kStageHook, snes_host_clock_now() - t);
}
