#include "host/play/ingame_launcher.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/audio/host_audio.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/base/host_paths.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_relaunch.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/play/launcher_bridge.h"
#include "host/play/live_settings.h"
#include "host/video/picture_dumps.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "host/base/rom_image_verify.h"
#include "host/base/util.h"
#include "launcher/model/launcher_config.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"

namespace {

// Two files hold the same bytes; an unreadable one never does.
bool same_file_bytes(const char* a, const char* b) {
  size_t na = 0, nb = 0;
  char* da = ReadWholeFileBounded(a, kRomImageMaxBytes, &na);
  char* db = da ? ReadWholeFileBounded(b, kRomImageMaxBytes, &nb) : nullptr;
  bool same = da && db && na == nb && std::memcmp(da, db, na) == 0;
  std::free(da);
  std::free(db);
  return same;
}

bool mods_changed(const IngameLauncherChange& c) {
  size_t n = 0;
  char* now = ReadWholeFile(c.mod_state_path, &n);
  bool changed = (now != nullptr) != (c.mod_snapshot != nullptr) ||
                 (now && (n != c.mod_snapshot_size || std::memcmp(now, c.mod_snapshot, n) != 0));
  std::free(now);
  return changed;
}

void clear_switch(const char* name) {
  char var[96];
  std::snprintf(var, sizeof var, "RERIRERIRU_%s", name);
  setenv(var, "", 1);
  if (HostEnvPrefix()[0]) {
    std::snprintf(var, sizeof var, "%s_%s", HostEnvPrefix(), name);
    setenv(var, "", 1);
  }
}

}  // namespace

const char* ingame_launcher_restart_reason(const IngameLauncherChange& c) {
  const char* r = c.chosen_image, *p = c.running_image;
  if (r && r[0] && p && p[0] && std::strcmp(r, p) != 0 && !same_file_bytes(r, p)) return "a different ROM";
  const HostConfig& a = *c.before;
  const HostConfig& b = *c.now;
  if (a.enable_audio != b.enable_audio) return "audio output";
  if (a.output_method != b.output_method) return "the renderer";
  if (std::strcmp(a.renderer, b.renderer) != 0) return "the renderer";
  if (a.audio_freq != b.audio_freq) return "the audio rate";
  if (c.mod_state_path && c.mod_state_path[0] && mods_changed(c)) return "the mods";
  if (c.selftest_restart) return "the self-test";
  return nullptr;
}

void RunInGameLauncher(bool* running, const char** reason) {
  host_report_breadcrumb("in-game launcher OPEN - guest frozen until RESUME (or closing the launcher window)");
  const HostConfig before = g_config;
  g_turbo = false;
  size_t snap_size = 0;
  char* snapshot = g_mod_state_path[0] ? ReadWholeFile(g_mod_state_path, &snap_size) : nullptr;
  g_overlay_modal = true;
  if (g_audio_stream) SDL_PauseAudioStreamDevice(g_audio_stream);
  if (g_window) SDL_HideWindow(g_window);
  trovik_launcher_set_preserve_sdl(1);

  auto* settings = static_cast<TrovikLauncherCSettings*>(std::calloc(1, sizeof(TrovikLauncherCSettings)));
  auto* lcfg = static_cast<TrovikLauncherCConfig*>(std::calloc(1, sizeof(TrovikLauncherCConfig)));
  const char* cfg_path = g_active_config_file ? g_active_config_file : "config.ini";
  char chosen[1024] = "";
  unsigned action = kLauncherNoWindow;
  TrovikLauncherCSettings* built = nullptr;  // what the player left alone stays as config.ini has it
  if (settings && lcfg) {
    BuildLauncherConfig(settings, lcfg, cfg_path, 1);
    built = static_cast<TrovikLauncherCSettings*>(std::malloc(sizeof(TrovikLauncherCSettings)));
    if (built) *built = *settings;
    action = trovik_launcher_run_window(g_launcher_title, settings, lcfg, ".",
                                        g_rom_path && g_rom_path[0] ? g_rom_path : nullptr, chosen, sizeof chosen);
  }
  trovik_launcher_set_preserve_sdl(0);
  if (lcfg && lcfg->after_close) lcfg->after_close(0);
  host_report_breadcrumb("in-game launcher: action=%d rom=%s", (int)action, chosen[0] ? chosen : "(unchanged)");
  if (action != kLauncherNoWindow && settings) ApplyLauncherSettings(settings, cfg_path, built);
  std::free(built);
  std::free(settings);
  std::free(lcfg);

  if (g_window) {
    SDL_ShowWindow(g_window);
    SDL_RaiseWindow(g_window);
  }
  // Closing the launcher window must not end the game.
  SDL_FlushEvent(SDL_EVENT_QUIT);
  if (g_cursor) SDL_ShowCursor();
  else SDL_HideCursor();
  if (g_renderer_funcs.Reconfigure) g_renderer_funcs.Reconfigure();

  if (const char* stop = host_platform_stop_reason()) {
    // The launcher closed on a stop signal: the game ends with it.
    *running = false;
    *reason = stop;
  } else if (action == kLauncherQuit) {
    *running = false;
    *reason = "player quit from the in-game launcher";
  } else if (action == kLauncherLaunch) {
    IngameLauncherChange c{chosen, g_rom_path, &before, &g_config, g_mod_state_path, snapshot, snap_size,
                           HostGetenv("INGAME_LAUNCHER_SELFTEST_RESTART") != nullptr};
    const char* why = ingame_launcher_restart_reason(c);
    if (why && !std::strcmp(why, "the self-test")) {
      clear_switch("INGAME_LAUNCHER_SELFTEST");
      clear_switch("INGAME_LAUNCHER_SELFTEST_RESTART");
    }
    if (!why) {
      ApplyLiveSettings(before);
      host_report_breadcrumb("in-game launcher CLOSED - settings applied, guest resuming");
      if (HostGetenv("INGAME_LAUNCHER_SELFTEST")) RequestScreenshot();
    } else {
      const bool new_image = !std::strcmp(why, "a different ROM");
      std::snprintf(g_relaunch.image_path, sizeof g_relaunch.image_path, "%s",
                    chosen[0] ? chosen : (g_rom_path ? g_rom_path : ""));
      g_relaunch.has_resume_state = false;
      if (!new_image) {
        // The resume state is one of the image's files in its saves folder.
        std::string held;
        if (rtl_save_root_take(&held) &&
            rerireriru_abspath(rtl_resume_state_path().c_str(), g_relaunch.resume_path, sizeof g_relaunch.resume_path))
          g_relaunch.has_resume_state = RtlSaveSnapshot(g_relaunch.resume_path);
        else if (!held.empty())
          std::fprintf(stderr, "[saves] no resume state: %s\n", held.c_str());
      }
      if (new_image || g_relaunch.has_resume_state) {
        g_relaunch.requested = true;
        *running = false;
        *reason = "in-game launcher: restarting to apply a setting";
        host_report_breadcrumb("in-game launcher: %s changed, which a running game cannot take; restarting%s", why,
                               g_relaunch.has_resume_state ? " from this moment" : "");
      } else {
        host_report_breadcrumb(
            "in-game launcher: %s changed but the game could not be saved to restart; it applies next time the game "
            "starts",
            why);
        ApplyLiveSettings(before);
      }
    }
  }

  std::free(snapshot);
  g_overlay_modal = false;
  AudioFlush();
  if (g_audio_stream) {
    if (g_paused) SDL_PauseAudioStreamDevice(g_audio_stream);
    else SDL_ResumeAudioStreamDevice(g_audio_stream);
  }
  g_reset_clock = true;
  g_overlay_release_mask |= g_input_state | g_pad_buttons | g_gamepad[0].stick_dir;
}
