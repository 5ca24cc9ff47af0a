// The main loop: events, pacing, input, one guest frame, drawing and
// presentation; plus the loop's diagnostics (frame limit, state trace,
// volume demo).
#include <SDL3/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_contract.h"
#include "base/audio_lock.h"
#include "base/crc32.h"
#include "base/player_files.h"
#include "host/video/frame_present.h"
#include "host/audio/host_audio.h"
#include "host/base/host_clock.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/app/host_main.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_profile.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/input/input_script.h"
#include "host/config/host_commands.h"
#include "host/config/keybinds.h"
#include "host/video/picture_dumps.h"
#include "host/play/play_screens.h"
#include "host/config/qvr_config.h"
#include "host/play/runtime_menu.h"
#include "host/play/selftests.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

HostLoopStats g_loop_stats;
constexpr double kSramSettleSeconds = 3.0;

namespace {

struct LoopDiag {
  long run_frames = 0;
  std::FILE* state_trace = nullptr;
  long volume_demo = -1;
};
LoopDiag s_diag;
HostClock s_clock;
uint64_t s_state_generation = 0;

long switch_long(const char* name, long fallback) {
  const char* v = HostGetenv(name);
  if (!v || !*v) return fallback;
  return std::strtol(v, nullptr, 0);
}

double now_seconds() { return snes_host_clock_now(); }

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

void write_state_trace(uint32_t frame) {
  if (!s_diag.state_trace) return;
  uint32_t crc = crc32_compute(g_ram, sizeof g_ram);
  std::fprintf(s_diag.state_trace, "%u,%08x,%04x,%04x,%04x,%04x,%04x,%02x,%02x,%02x\n", frame, crc, g_cpu.A, g_cpu.X,
               g_cpu.Y, g_cpu.S, g_cpu.D, g_cpu.DB, g_cpu.PB, g_cpu.P);
}

void present(double now, double pres_rate) {
  g_present_alpha = pres_rate == g_simulation_hz ? 1.0 : snes_host_clock_alpha(&s_clock, now);
  DrawPpuFrameWithPerf();
  g_loop_stats.presentations++;
  snes_host_clock_presentation_done(&s_clock, now);
}

int player_seats() {
  int n = g_game ? g_game->players : 2;
  n = n < 2 ? 2 : n > 8 ? 8 : n;
  int p = RtlPlayerCount();
  if (p < n) n = p < 2 ? 2 : p;
  return n;
}

}  // namespace

// Keys drive player 1 whenever no pad sits in its seat, whatever its source
// says: a fresh install defaults to a gamepad, and with none attached the
// keyboard is all the player has.
static bool keys_drive_player1(int seats) {
  const int src = g_config.source_player[0];
  return src == 1 || (seats == 1 && src == 2) || g_gamepad[0].instance_id == -1;
}

// Seat s (0-based) reads the binds of player s + 1: [player1] for pad 1.
void host_loop_read_keyboard(const bool* keys, int seats) {
  uint32_t word = 0;
  if (keys_drive_player1(seats)) word |= keybinds_read_player_runner(keys, 1);
  if (g_config.source_player[1] == 1) word |= (uint32_t)keybinds_read_player_runner(keys, 2) << 12;
  g_input_state = word;
  for (int s = 2; s < 8; ++s)
    g_seat_keys[s] = g_config.source_player[s] == 1 ? keybinds_read_player_runner(keys, s + 1) : 0;
}

void host_loop_close_diagnostics() {
  if (s_diag.state_trace) std::fclose(s_diag.state_trace);
  s_diag.state_trace = nullptr;
  host_profile_finish(g_loop_stats.frames);
}

const char* host_main_loop() {
  bool running = true;
  const char* reason = "loop ended";
  uint32_t frames = 0;
  g_loop_stats = HostLoopStats{};
  snes_runahead_set_capture(RunaheadCapture, &frames);
  s_diag = LoopDiag{};
  s_diag.run_frames = switch_long("RUN_FRAMES", 0);
  if (const char* p = HostGetenv("STATE_TRACE"))
    s_diag.state_trace = CreatePlayerFileSaying("state trace", p);
  s_diag.volume_demo = switch_long("VOLUME_DEMO", -1);
  host_profile_setup();
  const double start = now_seconds();

  double pres_rate = presentation_rate_for(display_refresh());
  snes_host_clock_reset(&s_clock, now_seconds(), g_simulation_hz, pres_rate);
  double next_display_check = 0;
  bool pause_seen = true;
  bool idle_said = false;  // this pause's line is in the log
  double last_now = now_seconds();

  snes_rewind_configure();
  // A start paused (--paused) has no picture yet: the window says why, and
  // which key plays, for as long as the pause lasts.
  char paused_note[96] = "";
  if (g_paused) {
    char key[48];
    if (HostCommandKeyText(kCmdPause, key, sizeof key) || HostCommandKeyText(kCmdPauseDimmed, key, sizeof key))
      std::snprintf(paused_note, sizeof paused_note, "Paused: press %s to play", key);
    else
      std::snprintf(paused_note, sizeof paused_note, "Paused: no key is bound to Pause");
    snes_osd_queue(paused_note, kOsdUntilEnded);
  }
  // The menu's pad gestures work from the first frame; a title with an
  // in-game launcher keeps Select + left stick for the launcher until the menu
  // has been opened once.
  host_rtmenu_configure_gestures();
  if (g_game && g_game->ingame_launcher) g_menu_gesture_pad = PadGesture{};
  if (switch_long("OSD_FPS", 0) != 0 || g_config.display_perf_in_title) snes_osd_set_fps_visible(1);
  s_state_generation = RtlStateGeneration();
  snes_savestate_menu_set_compose(ComposeStateThumbnail);
  host_report_breadcrumb("entering main loop");

  while (running) {
    host_profile_pass_begin(frames);
    // 1: a state loaded or the console reset somewhere.
    if (RtlStateGeneration() != s_state_generation) {
      AudioFlush();
      snes_rewind_shutdown();
      snes_rewind_configure();
      s_state_generation = RtlStateGeneration();
    }
    host_report_crash_test_tick();

    // 2: events.
    const double events_start = now_seconds();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (HandleDeviceEvent(&e)) continue;
      switch (e.type) {
        case SDL_EVENT_QUIT:
          running = false;
          reason = "SDL_QUIT event";
          break;
        case SDL_EVENT_KEY_DOWN: host_input_key(&e.key, true); break;
        case SDL_EVENT_KEY_UP: host_input_key(&e.key, false); break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN: host_input_mouse_button(&e.button); break;
        case SDL_EVENT_MOUSE_WHEEL: host_input_mouse_wheel(&e.wheel); break;
        default: break;
      }
    }
    host_profile_add(kStageEvents, now_seconds() - events_start);
    if (const char* stop = host_platform_stop_reason()) {
      running = false;
      reason = stop;
    }
    if (!running) break;
    // Battery RAM the guest changed and then left alone is written at once,
    // so a crash or a power cut loses seconds rather than the session.
    RtlSramNoteFrame(now_seconds(), kSramSettleSeconds);
    for (const std::string& sram_said : {RtlSramTakeNotice(), RtlSramTakePlayNotice()})
      if (!sram_said.empty()) snes_osd_queue_wrapped(sram_said.c_str(), 8000);

    // 3: volume demo.
    if (s_diag.volume_demo >= 0 && (long)frames == s_diag.volume_demo) {
      s_diag.volume_demo = -1;
      HandleVolumeAdjustment(-1);
    }

    // 4-5: pause.
    if (g_paused != pause_seen) {
      if (g_audio_stream) {
        if (g_paused) SDL_PauseAudioStreamDevice(g_audio_stream);
        else SDL_ResumeAudioStreamDevice(g_audio_stream);
      }
      pause_seen = g_paused;
      if (!g_paused && paused_note[0]) {
        snes_osd_end(paused_note);
        paused_note[0] = 0;
      }
    }
    if (g_paused && !g_savestate_menu_hotkey && !g_rewind_hotkey && !g_open_launcher_hotkey) {
      if (!idle_said) host_report_breadcrumb("paused: no frame runs until play resumes");
      idle_said = true;
      snes_host_clock_reset(&s_clock, now_seconds(), g_simulation_hz, pres_rate);
      // Before the first frame nothing else draws the display's messages.
      if (frames == 0 && snes_osd_needs_present()) PresentFrozenWithOverlay();
      SDL_Delay(16);
      continue;
    }
    idle_said = false;

    // 6: keyboard directions win over the stick.
    if (g_input_state & 0xF0) g_gamepad[0].stick_dir = 0;
    if (g_input_state & 0xF0000) g_gamepad[1].stick_dir = 0;

    // 7-10: clock.
    double now = now_seconds();
    if (now - last_now > 0.05) g_reset_clock = true;
    last_now = now;
    const bool pacing = !g_turbo && !g_config.disable_frame_delay;
    const bool pres_pacing = pacing && title_paces_presentation();
    if (now >= next_display_check) {
      double r = presentation_rate_for(display_refresh());
      if (r != pres_rate) {
        pres_rate = r;
        s_clock.presentation_hz = r;
        s_clock.presentation_deadline = now;
      }
      next_display_check = now + 0.25;
    }
    if (g_reset_clock) {
      snes_host_clock_reset(&s_clock, now, g_simulation_hz, pres_rate);
      g_reset_clock = false;
    }

    // 11: not due.
    if (pacing && !snes_host_clock_simulation_due(&s_clock, now)) {
      double target = s_clock.simulation_deadline;
      if (pres_pacing) {
        if (snes_host_clock_presentation_due(&s_clock, now)) present(now, pres_rate);
        target = snes_host_clock_next_deadline(&s_clock);
      }
      const double wait_start = now_seconds();
      for (;;) {
        now = now_seconds();
        if (target <= now) break;
        double r = (target - now) * 1000.0;
        SDL_Delay(r > 1.5 ? (Uint32)(r - 0.5) : 0);
      }
      last_now = now_seconds();
      host_profile_add(kStageWait, last_now - wait_start);
      continue;
    }

    // 12: keyboard words from the binds file.
    const int seats = g_game ? g_game->players : 2;
    host_loop_read_keyboard(SDL_GetKeyboardState(nullptr), seats);

    // 14-16: guest input before the frozen screens.
    uint32_t F = snes_savestate_menu_filter_guest_input(g_input_state | g_pad_buttons | g_gamepad[0].stick_dir);
    const uint32_t unmasked = host_play_release_masked(F);
    host_selftests_tick(frames);
    const PlayScreenResult screen = host_play_screens(unmasked, &running, &reason);
    if (screen == kPlayScreenFilmstrip) s_state_generation = RtlStateGeneration();
    g_runtime_menu_hotkey = false;
    g_savestate_menu_hotkey = g_rewind_hotkey = g_open_launcher_hotkey = false;
    if (screen != kPlayScreenNone) continue;
    if (g_paused) continue;

    // 17: the script.
    uint32_t script_bits = TickScript();
    if (g_script_quit) {
      reason = g_script_failed ? "script until timed out" : "script quit";
      break;
    }

    // 18-19: the input word and further seats.
    uint32_t input = ((uint32_t)g_gamepad[1].stick_dir << 12) | (F & ~g_overlay_release_mask) | script_bits;
    bool p1 = g_gamepad[0].instance_id != -1 || (g_script_controllers & 1) || keys_drive_player1(seats);
    bool p2 = g_gamepad[1].instance_id != -1 || (g_script_controllers & 2) || g_config.source_player[1] == 1;
    if (p1) input |= 1u << 30;
    if (p2) input |= 1u << 31;
    int n = player_seats();
    for (int s = 3; s <= n; ++s)
      RtlSetPadState(s - 1, (uint16_t)(g_seat_keys[s - 1] | g_seat_keymap[s - 1] | g_seat_pad[s - 1] |
                                       g_gamepad[s - 1].stick_dir));

    // 20-22: the frame.
    if (g_game && g_game->before_frame) g_game->before_frame();
    const double frame_start = now_seconds();
    g_audio_producer_active = pacing && g_audio_device != 0;
    bool ran_ahead = false;
    if (!g_turbo) ran_ahead = snes_runahead_run_frame(input) != 0;
    if (!ran_ahead) RtlRunFrame(input);
    ScriptApplyForcePokes();
    host_profile_add(kStageGuest, now_seconds() - frame_start);

    // 23-25: counters and turbo.
    snes_osd_note_frame();
    ++frames;
    g_present_frame = frames;
    g_loop_stats.frames = frames;
    if (frames == 1) host_report_breadcrumb("first frame simulated");
    if (frames % 3600 == 0) host_report_breadcrumb("heartbeat: frame=%u", frames);
    if (g_snes) g_snes->skipDraw = (g_turbo && frames % 16 != 0) ? 1 : 0;
    snes_osd_set_turbo(g_turbo ? 1 : 0);

    // 26-27: drawing.
    const double draw_start = now_seconds();
    if (!ran_ahead) {
      PreparePpuFrame();
      if (g_game && g_game->before_draw) g_game->before_draw(frames);
      if (g_rtl_game_info && g_rtl_game_info->draw_ppu_frame) g_rtl_game_info->draw_ppu_frame();
      if (g_game && g_game->after_draw) g_game->after_draw(g_my_pixels, frames);
    }
    const int note_w = (g_game && g_game->widescreen) ? g_snes_width : 256;
    snes_savestate_menu_note_frame(g_my_pixels, note_w, g_snes_height);
    snes_rewind_note_framebuffer(g_my_pixels, note_w, g_snes_height);
    snes_rewind_note_frame();
    g_audio_producer_active = false;
    host_profile_add(kStageRaster, now_seconds() - draw_start);
    if (g_game && g_game->frame_stats) {
      double t = now_seconds();
      GameFrameTiming timing{frames, t - start, t - frame_start, g_audio_device ? (int32_t)RtlAudioOutputRate() : 0};
      g_game->frame_stats(&timing);
      host_profile_add(kStageHook, now_seconds() - t);
    }

    // 28: state trace.
    const double trace_start = now_seconds();
    write_state_trace(frames);
    host_profile_add(kStageTrace, now_seconds() - trace_start);

    // 29-30: clock and presentation.
    now = now_seconds();
    if (!pacing) {
      snes_host_clock_reset(&s_clock, now, g_simulation_hz, pres_rate);
    } else {
      bool keep = g_game && g_game->frame_predicate && g_game->frame_predicate() != 0;
      snes_host_clock_simulation_done(&s_clock, now, keep, RtlLastFramePeriods());
    }
    if (!(g_snes && g_snes->skipDraw)) {
      if (!pres_pacing || snes_host_clock_presentation_due(&s_clock, now)) present(now, pres_rate);
    }

    // 31: frame limit.
    if (s_diag.run_frames > 0 && (long)frames >= s_diag.run_frames) {
      reason = "RUN_FRAMES reached";
      break;
    }
  }
  g_loop_stats.seconds = now_seconds() - start;
  return reason;
}
