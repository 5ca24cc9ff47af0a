// The loop's clock and shut-down: the totals, the saves, the releases, a
// restart the in-game launcher asked for, and the exit status.
#include <SDL3/SDL.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/app/host_main.h"
#include "host/app/startup.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_dialogs.h"
#include "host/base/host_globals.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_relaunch.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/play/runtime_menu.h"
#include "host/video/frame_present.h"
#include "host/video/renderer.h"
#include "launcher/menu/trovik_frame_blend.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/step/common_rtl.h"
#include "services/play/play_services.h"

static double cpu_seconds() {
  struct tms t;
  if (times(&t) == (clock_t)-1) return -1;
  long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? (double)(t.tms_utime + t.tms_stime) / hz : -1;
}

static double wall_seconds() { return SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency(); }

StartClock startup_start_clock() {
  StartClock clock;
  clock.wall = wall_seconds();
  clock.cpu = cpu_seconds();
  return clock;
}

// What is still unsaved at the exit, with the file and the reason: on
// standard error and in the report at every end, and in a box where the
// window closed (nothing on screen would say it). A stop signal while that
// box is up still ends with status 1.
static void say_unsaved(bool by_signal) {
  const std::string text = std::string("Some progress could not be saved:\n\n") + RtlSaveFailures();
  std::fprintf(stderr, "%s", text.c_str());
  const char* lines = RtlSaveFailures();
  for (const char* end; *lines; lines = *end ? end + 1 : end) {
    end = std::strchr(lines, '\n');
    if (!end) end = lines + std::strlen(lines);
    host_report_breadcrumb("exit: not saved: %.*s", (int)(end - lines), lines);
  }
  if (by_signal) return;
  host_platform_stop_status(1);
  host_message_box(kHostBoxError, g_window_title, text.c_str(), true);
}

int shutdown_and_exit(const LoopEnd& loop, const StartClock& clock, const char* config_file) {
  double end = wall_seconds();
  double cpu_end = cpu_seconds();
  double wall = end - clock.wall;
  double cpu = (clock.cpu < 0 || cpu_end < 0 || cpu_end < clock.cpu) ? -1 : cpu_end - clock.cpu;
  host_report_breadcrumb("exit: %s after %u frames", loop.reason, loop.frames);
  host_report_breadcrumb("video totals: simulations=%u presentations=%llu seconds=%.3f", loop.frames,
                         (unsigned long long)loop.presentations, wall);
  host_report_breadcrumb("frame service: implementation=%s seconds=%.9f fps=%.3f cpu_seconds=%.9f", "HLE", wall,
                         wall > 0 ? loop.frames / wall : 0.0, cpu);
  // Battery RAM before the autosave's slot: a stop or a failure between the
  // two leaves the newest battery RAM on disk, and the start does not load
  // the slot over it. What is still unsaved now (battery RAM, the autosave,
  // a slot or its picture that failed and was not written since) is said in
  // the box and in the exit status, both alike.
  RtlWriteSram();
  const bool autosave_failed = g_config.autosave && !RtlSaveLoad(1, 0);
  if (g_config.autosave && !autosave_failed) snes_savestate_menu_note_slot_saved(0);  // its thumbnail too
  if (g_volume_changed || g_fullscreen_changed) WriteConfigFile(config_file);
  const bool saves_failed = RtlSaveFailures()[0] != 0;
  // What the exit's own write kept (the save a load took back), which no
  // display shows any more.
  const std::string sram_said = RtlSramTakeNotice();
  host_rtmenu_shutdown();
  snes_rewind_shutdown();
  snes_runahead_shutdown();
  if (g_blend) trovik_frame_blend_destroy(g_blend);
  g_blend = nullptr;
  if (g_game && g_game->shutdown) g_game->shutdown();
  host_audio_close();
  SnesFree();
  if (g_renderer_funcs.Destroy) g_renderer_funcs.Destroy();
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  SDL_Quit();
  if (g_relaunch.requested) {
    const char* rargs[8];
    int n = host_relaunch_arguments(g_relaunch, config_file, rargs, 8);
    if (rerireriru_host_relaunch(n, rargs)) {
      host_report_breadcrumb("in-game launcher: restarted");
    } else {
      host_report_breadcrumb("in-game launcher: restart FAILED; start the game again");
      return 1;
    }
  }
  // After a stop signal no one may be there to answer a box (and one would
  // end the process by the signal at once): standard error and the report
  // say it, and the status is the one the window's close gives.
  const bool by_signal = host_platform_stop_signal() != 0;
  if (!sram_said.empty() && !by_signal) host_message_box(kHostBoxInfo, g_window_title, sram_said.c_str());
  if (saves_failed) say_unsaved(by_signal);
  std::fflush(stdout);
  std::fflush(stderr);
  if (saves_failed) return 1;
  return g_script_failed ? 3 : 0;
}
