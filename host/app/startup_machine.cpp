// Start-up's machine steps: SDL and the controller databases, the window's
// size and the renderer, the machine over the chosen image, the window, and
// the sound.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "host/app/host_main.h"
#include "host/app/startup.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_dialogs.h"
#include "host/base/host_globals.h"
#include "host/base/host_report.h"
#include "host/base/rom_image_verify.h"
#include "host/config/qvr_config.h"
#include "host/video/frame_present.h"
#include "host/video/opengl.h"
#include "host/video/renderer.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/step/common_rtl.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "snes/audio/msu1.h"
#include "snes/machine/rom_loader.h"

// Sound starts on its own: a machine whose audio SDL cannot start (no
// device, an audio driver SDL lacks) plays the game without sound, and
// sound->why says so.
bool startup_start_sdl(StartSound* sound) {
  SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    host_report_breadcrumb("SDL_Init FAILED: %s", SDL_GetError());
    std::printf("Failed to init SDL: %s\n", SDL_GetError());
    return false;
  }
  if (g_config.enable_audio && !SDL_InitSubSystem(SDL_INIT_AUDIO))
    std::snprintf(sound->why, sizeof sound->why, "%s", SDL_GetError());
  return true;
}

static bool file_opens(const char* path) {
  int fd = OpenPlayerFile(path, nullptr);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void startup_load_controller_databases() {
  const char* base = SDL_GetBasePath();
  std::string db = std::string(base ? base : "") + "assets/gamecontrollerdb.txt";
  for (const std::string& p : {db, std::string("gamecontrollerdb.txt")}) {
    if (!file_opens(p.c_str())) continue;
    int n = SDL_AddGamepadMappingsFromFile(p.c_str());
    if (n > 0) host_report_breadcrumb("controller database: %d mappings from %s", n, p.c_str());
  }
  const char* vdrv = SDL_GetCurrentVideoDriver();
  const char* adrv = SDL_GetCurrentAudioDriver();
  host_report_breadcrumb("SDL init ok: video=%s audio=%s", vdrv ? vdrv : "(none)", adrv ? adrv : "(none)");
}

void host_initial_window_size(uint8_t* scale, int* w, int* h) {
  // Within the display when one is known: a size from the settings never
  // asks for more than the screen holds.
  SDL_Rect usable{0, 0, 0, 0};
  SDL_DisplayID display = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetPrimaryDisplay() : 0;
  bool bounded = display && SDL_GetDisplayUsableBounds(display, &usable) && usable.w > 0 && usable.h > 0;
  if (g_config.window_width && g_config.window_height) {
    *w = g_config.window_width;
    *h = g_config.window_height;
    if (bounded) {
      if (*w > usable.w) *w = usable.w;
      if (*h > usable.h) *h = usable.h;
    }
    return;
  }
  WindowBase b = window_base_size();
  while (bounded && *scale > 1 && (*scale * b.bw > usable.w || *scale * b.bh > usable.h)) --*scale;
  *w = *scale * b.bw;
  *h = *scale * b.bh;
}

void startup_window_size(StartWindow* window) { host_initial_window_size(&window->scale, &window->w, &window->h); }

// config.ini keeps the renderer the player set, whichever one runs.
void startup_choose_renderer() {
  ConfigKeepPlayerRenderer();
  RendererApply(RendererChoiceForPlay());
}

// The title's hook, the game registered and the machine built over the
// image; a refused image is the player's error, not a crash: a message and
// status 1.
int startup_build_machine(const GameHost* host, const StartChoice& choice, HostPlayImage* image) {
  uint8_t* rom = reinterpret_cast<uint8_t*>(image->bytes);
  host_report_breadcrumb("rom loaded: %u bytes", (unsigned)image->size);
  if (host->image_loaded) host->image_loaded(rom, image->size);
  RtlRegisterGame(host->game_info);
  msu1_set_rom_path(choice.path);
  Snes* snes = SnesInit(rom, (int)image->size);
  host_report_breadcrumb("SnesInit: %s", snes ? "ok" : "FAILED");
  if (!snes) {
    std::free(image->bytes);
    image->bytes = nullptr;
    return startup_refuse_image(choice.path, snes_rom_load_error());
  }
  return kStartGoOn;
}

// The image plan's program and saves folder, rom.cfg for the title's image
// (any image in a build without digests), and the file's bytes let go: the
// cartridge keeps its own copy.
void startup_settle_image(HostPlayImage* image, const StartChoice& choice) {
  if (!host_image_plan_apply(&image->plan)) Die("unable to use the saves folder");
  host_report_breadcrumb("image plan: %s, saves in %s", image->plan.interpreted ? "interpreter" : "translated",
                         RtlSaveRoot());
  std::string not_remembered;
  if (choice.remember && !image->plan.foreign && !rerireriru_rom_cache_write(choice.path, &not_remembered) &&
      !not_remembered.empty()) {
    char said[600];
    std::snprintf(said, sizeof said, "rom.cfg NOT written: %s", not_remembered.c_str());
    snes_osd_queue_wrapped(said, 8000);
  }
  std::free(image->bytes);
  image->bytes = nullptr;
}

// The mods' plugins, frame blending and run-ahead.
void startup_start_frame_services(bool mods_ready) {
  if (mods_ready) snes_mod_runtime_activate_plugins_c();
  FrameBlendConfigure();
  snes_runahead_set_frames(g_config.run_ahead);
  snes_runahead_configure();
}

// The window for the configured renderer, and the renderer started in it.
// A renderer that cannot start here (a driver SDL lists but this machine
// cannot run) gives way to SDL's own pick, and that to SDL's software
// renderer; the player reads which on the screen and the game plays. False
// when no window or no renderer at all can be had.
bool startup_open_window(StartWindow* window) {
  char failed[kRendererLabelSize] = "";
  g_current_window_scale = window->scale;
  for (;;) {
    const bool gl = g_config.output_method == 2;
    if (gl) {
      window->flags |= 2;
      rerireriru_opengl_set_vsync(renderer_vsync_interval());
      OpenGLRenderer_Create(&g_renderer_funcs);
    } else {
      window->flags &= ~2u;
      sdl_renderer_fill(&g_renderer_funcs);
    }
    g_win_flags = window->flags;
    SDL_WindowFlags wf = SDL_WINDOW_RESIZABLE;
    if (window->flags & 1) wf |= SDL_WINDOW_FULLSCREEN;
    if (gl) wf |= SDL_WINDOW_OPENGL;
    g_window = SDL_CreateWindow(g_window_title, window->w, window->h, wf);
    if (!g_window) {
      host_report_breadcrumb("SDL_CreateWindow FAILED: %s", SDL_GetError());
      std::printf("Failed to create window: %s\n", SDL_GetError());
      return false;
    }
    SDL_SetWindowHitTest(g_window, HitTestCallback, nullptr);
    host_report_breadcrumb("window created: %dx%d flags=0x%x", window->w, window->h, (unsigned)window->flags);
    char id[kRendererLabelSize];  // a copy: the fall-back below rewrites the setting
    std::snprintf(id, sizeof id, "%s", gl ? "opengl" : g_config.output_method == 1 ? "software" : g_config.renderer);
    if (!id[0]) std::snprintf(id, sizeof id, "auto");
    if (g_renderer_funcs.Init(g_window)) {
      host_report_breadcrumb("renderer initialized: %s",
                             gl ? "opengl" : g_config.output_method == 1 ? "sdl-software" : "sdl");
      if (failed[0]) {
        char text[96];
        std::snprintf(text, sizeof text, "%s failed; using %s", failed, renderer_label_of(id));
        snes_osd_queue(text, 8000);
      }
      return true;
    }
    char why[512];
    std::snprintf(why, sizeof why, "%s", SDL_GetError());
    host_report_breadcrumb("renderer init FAILED (%s): %s", id, why);
    if (g_renderer_funcs.Destroy) g_renderer_funcs.Destroy();
    g_renderer_funcs = RendererFuncs{};
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    // SDL's own pick after any named renderer, its software renderer after that.
    const bool was_auto = !gl && g_config.output_method == 0 && !std::strcmp(id, "auto");
    const bool was_software = !gl && g_config.output_method == 1;
    if (!failed[0]) std::snprintf(failed, sizeof failed, "%s", renderer_label_of(id));
    if (was_software) {
      std::fprintf(stderr, "[video] no renderer could start here (%s)\n", why);
      char text[600];
      std::snprintf(text, sizeof text, "No renderer could start on this machine:\n%s", why);
      host_message_box(kHostBoxError, g_window_title, text);
      return false;
    }
    renderer_fall_back();
    if (was_auto) g_config.output_method = 1;
    std::fprintf(stderr, "[video] Renderer %s could not start (%s); playing with %s\n", renderer_label_of(id), why,
                 was_auto ? "Software" : "Auto");
  }
}

// The SPC player, the audio device (or play without sound, saying why),
// and the display's word when the mods are off.
void startup_start_sound(const GameHost* host, StartSound* sound) {
  if (host->spc_player_factory) {
    g_spc_player = static_cast<SpcPlayer*>(host->spc_player_factory());
    if (g_spc_player) host_report_breadcrumb("SPC player initialized");
  }
  if (!g_config.enable_audio) {
    host_report_breadcrumb("audio disabled in config");
    RtlSetAudioOutputRate(0);
  } else if (sound->why[0] || !host_audio_open(g_config.audio_freq, sound->why, sizeof sound->why)) {
    host_audio_play_silent(sound->why);
  }
  host_play_say_mods_off();
}
