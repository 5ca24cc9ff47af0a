// What the loop starts and keeps up around the guest: the rewind ring after
// a load or a reset, the display's notes, battery RAM that settled, the
// frozen screens, and the frame's counters.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/app/loop_steps.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_profile.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/config/host_commands.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/play/play_screens.h"
#include "host/play/runtime_menu.h"
#include "host/play/selftests.h"
#include "host/video/frame_present.h"
#include "host/video/picture_dumps.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "runtime/core/step/common_rtl.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "snes/machine/snes.h"

constexpr double kSramSettleSeconds = 3.0;

// Nothing run yet; run-ahead draws its pictures with the frame count.
void loop_start_run(LoopRun* run) {
  *run = LoopRun{true, "loop ended", 0, 0, 0, 0};
  snes_runahead_set_capture(RunaheadCapture, &run->frames);
}

// The rewind ring; a start paused (--paused) has no picture yet, so the
// window says why and which key plays, for as long as the pause lasts; the
// menu's pad gestures work from the first frame, but a title with an
// in-game launcher keeps Select + left stick for the launcher until the menu
// has been opened once; the rate meter; the state browser's pictures.
void loop_start_services(LoopRun* run, LoopPause* pause) {
  *pause = LoopPause{true, false, ""};
  snes_rewind_configure();
  if (g_paused) {
    char key[48];
    if (HostCommandKeyText(kCmdPause, key, sizeof key) || HostCommandKeyText(kCmdPauseDimmed, key, sizeof key))
      std::snprintf(pause->note, sizeof pause->note, "Paused: press %s to play", key);
    else
      std::snprintf(pause->note, sizeof pause->note, "Paused: no key is bound to Pause");
    snes_osd_queue(pause->note, kOsdUntilEnded);
  }
  host_rtmenu_configure_gestures();
  if (g_game && g_game->ingame_launcher) g_menu_gesture_pad = PadGesture{};
  // On or off, as Autosave is: any whole number but 0 is on.
  long long fps = 0;
  HostSwitchNumber("OSD_FPS", LLONG_MIN, LLONG_MAX, &fps);
  if (fps != 0 || g_config.display_perf_in_title) snes_osd_set_fps_visible(1);
  run->state_generation = RtlStateGeneration();
  snes_savestate_menu_set_compose(ComposeStateThumbnail);
  host_report_breadcrumb("entering main loop");
}

// The profile's row; a state loaded or the console reset somewhere starts
// the rewind ring afresh; the crash test's tick.
void loop_begin_pass(LoopRun* run) {
  host_profile_pass_begin(run->frames);
  if (RtlStateGeneration() != run->state_generation) {
    AudioFlush();
    snes_rewind_shutdown();
    snes_rewind_configure();
    run->state_generation = RtlStateGeneration();
  }
  host_report_crash_test_tick();
}

// Battery RAM the guest changed and then left alone is written at once, so
// a crash or a power cut loses seconds rather than the session.
void loop_note_battery_ram() {
  RtlSramNoteFrame(snes_host_clock_now(), kSramSettleSeconds);
  for (const std::string& sram_said : {RtlSramTakeNotice(), RtlSramTakePlayNotice()})
    if (!sram_said.empty()) snes_osd_queue_wrapped(sram_said.c_str(), 8000);
  // A write refused and then through again: the newer word is the one seen,
  // at once, even by a play that ends within the older one's time.
  const std::string written = RtlSramTakeWriteNotice();
  if (!written.empty()) snes_osd_queue_wrapped_about("battery RAM written", written.c_str(), 8000);
}

// The self-tests press their pads, then the frozen screens a key or a pad
// gesture asked for run; the filmstrip's restore is no load for the rewind
// ring. The hotkeys are spent either way.
bool loop_frozen_screens(LoopRun* run, const LoopInput& input) {
  host_selftests_tick(run->frames);
  const PlayScreenResult screen = host_play_screens(input.unmasked, &run->running, &run->reason);
  if (screen == kPlayScreenFilmstrip) run->state_generation = RtlStateGeneration();
  g_runtime_menu_hotkey = false;
  g_savestate_menu_hotkey = g_rewind_hotkey = g_open_launcher_hotkey = false;
  return screen != kPlayScreenNone || g_paused;
}

// The rate meter, the counters and their log lines; turbo draws one frame
// in 16 and says so on the display.
void loop_count_frame(LoopRun* run) {
  snes_osd_note_frame();
  const uint32_t frames = ++run->frames;
  g_present_frame = frames;
  if (frames == 1) host_report_breadcrumb("first frame simulated");
  if (frames % 3600 == 0) host_report_breadcrumb("heartbeat: frame=%u", frames);
  if (g_snes) g_snes->skipDraw = (g_turbo && frames % 16 != 0) ? 1 : 0;
  snes_osd_set_turbo(g_turbo ? 1 : 0);
}
