#include "host/app/host_main.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/app/host_args.h"
#include "host/audio/host_audio.h"
#include "host/config/host_commands.h"
#include "host/base/host_dialogs.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/base/host_paths.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_relaunch.h"
#include "host/rebuild/rerireriru_codegen_host.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/app/image_plan.h"
#include "launcher/model/launcher_ini_writer.h"
#include "host/app/play_gate.h"
#include "host/input/input_script.h"
#include "host/config/keybinds.h"
#include "host/play/launcher_bridge.h"
#include "host/video/opengl.h"
#include "host/base/post_mortem.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "host/base/rom_image_verify.h"
#include "host/play/runtime_menu.h"
#include "host/base/util.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "launcher/menu/trovik_frame_blend.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/saves/autosave_start.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/diag/frame_dump.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "snes/audio/msu1.h"
#include "snes/machine/rom_loader.h"
#include "base/file_replace.h"
#include "base/player_files.h"
#include "base/hex_text.h"

static char s_rom_path_buf[1024];
static char s_stdout_buf[4096], s_stderr_buf[4096];

static int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)std::tolower((unsigned char)c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

static bool all_hex(const char* s, size_t n) {
  if (!s || std::strlen(s) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (hexdigit(s[i]) < 0) return false;
  return true;
}

bool host_decode_digests(const char* sha_hex, const char* crc_hex, uint8_t sha[32], uint32_t* crc) {
  *crc = 0;
  if (!all_hex(sha_hex, 64)) return false;
  for (int i = 0; i < 32; ++i) sha[i] = (uint8_t)(hexdigit(sha_hex[2 * i]) << 4 | hexdigit(sha_hex[2 * i + 1]));
  if (all_hex(crc_hex, 8))
    for (int i = 0; i < 8; ++i) *crc = *crc << 4 | (uint32_t)hexdigit(crc_hex[i]);
  return true;
}

void host_correct_settings() {
  if (g_config.audio_freq < 11025 || g_config.audio_freq > 48000) g_config.audio_freq = 44100;
  if (g_config.audio_channels != 1 && g_config.audio_channels != 2) g_config.audio_channels = 2;
  unsigned s = g_config.audio_samples;
  if (s == 0 || (s & (s - 1))) g_config.audio_samples = 2048;
  int scale = g_config.window_scale;
  g_current_window_scale = (uint8_t)(scale == 0 ? 2 : scale > 10 ? 10 : scale);
}

void host_initial_window_size(int* w, int* h) {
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
  while (bounded && g_current_window_scale > 1 &&
         (g_current_window_scale * b.bw > usable.w || g_current_window_scale * b.bh > usable.h))
    --g_current_window_scale;
  *w = g_current_window_scale * b.bw;
  *h = g_current_window_scale * b.bh;
}

static double cpu_seconds() {
  struct tms t;
  if (times(&t) == (clock_t)-1) return -1;
  long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? (double)(t.tms_utime + t.tms_stime) / hz : -1;
}

// The working directory and config.ini when no --config path was given.
// Returns the settings file of a read-only install, else null ("config.ini"
// in the working directory).
static const char* anchor_and_generate_config(const char* default_text) {
  int anchored = rerireriru_anchor_to_exe_dir();
  static char kept[1024];
  const char* config = "config.ini";
  if (anchored == 2 && rerireriru_kept_file_path("config.ini", kept, sizeof kept)) config = kept;
  if (!anchored) {
    char cwd[4064];
    if (getcwd(cwd, sizeof cwd)) {
      std::string dir = cwd;
      for (int level = 0; level < 3; ++level) {
        std::string candidate = dir + "/config.ini";
        if (access(candidate.c_str(), F_OK) == 0) {
          if (level > 0) {
            std::printf("Found config.ini in %s\n", dir.c_str());
            if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "Warning: could not chdir to %s\n", dir.c_str());
          }
          break;
        }
        size_t slash = dir.find_last_of('/');
        if (slash == std::string::npos || dir == "/") break;
        dir = slash == 0 ? std::string("/") : dir.substr(0, slash);
      }
    }
  }
  // Written whole through a temporary file: a stop mid-write leaves no cut
  // config.ini. An empty one (what a cut write of an older build left) gets
  // the defaults it stands for.
  struct stat st;
  const bool empty = stat(config, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  const size_t default_size = std::strlen(default_text);
  if (access(config, F_OK) == 0 && !empty) {
  } else if (file_replace(config, default_text, default_size)) {
    if (config == kept) std::printf("[config.ini] Generated %s\n", kept);
    else std::printf("[config.ini] Generated config.ini in the anchored directory\n");
  } else {
    char exe_dir[1024];
    if (rerireriru_exe_dir_path("", exe_dir, sizeof exe_dir)) {
      std::string path = std::string(exe_dir) + "/config.ini";
      if (file_replace(path.c_str(), default_text, default_size)) {
        std::printf("[config.ini] Generated %s\n", path.c_str());
        if (chdir(exe_dir) != 0) std::fprintf(stderr, "Warning: could not chdir to %s\n", exe_dir);
      } else {
        std::fprintf(stderr, "Warning: could not write default config.ini to %s\n", path.c_str());
      }
    }
  }
  char cwd[4096];
  host_report_breadcrumb("config dir anchored: %s (exe-dir anchor: %s)", getcwd(cwd, sizeof cwd) ? cwd : "(unknown)",
                         anchored == 1 ? "ok" : anchored == 2 ? "read-only, XDG folders" : "declined");
  return config == kept ? kept : nullptr;
}

static void game_reset_steps() { GameReset(); }

#if KAVOSET_REBUILD_HOST
// A developer build run from inside its own source tree offers regenerate
// and rebuild; the shipped program is built without it.
static void launcher_autowire(TrovikLauncherCConfig* c, const char* display_name) {
  if (!c->title) c->title = g_launcher_title;
  rerireriru_codegen_host_autowire(c, display_name);
}
static constexpr LauncherAutowireFn kLauncherAutowire = launcher_autowire;
#else
static constexpr LauncherAutowireFn kLauncherAutowire = nullptr;
#endif

// What the crash report shows of the guest.
static bool pm_read_cpu(PostMortemCpu* out) {
  *out = PostMortemCpu{g_cpu.A,  g_cpu.X,      g_cpu.Y,      g_cpu.S,      g_cpu.D,     g_cpu.DB,
                       g_cpu.PB, g_cpu.P,      g_cpu.flag_m, g_cpu.flag_x, g_cpu.flag_e};
  return true;
}
static const uint8_t* pm_work_ram() { return g_ram; }
static int32_t pm_frame_counter() { return snes_frame_counter; }
static uint64_t pm_main_cycles() { return g_cpu.master_cycles; }

static void register_post_mortem_sources() {
  PostMortemSources s{};
  s.read_cpu = pm_read_cpu;
  s.work_ram = pm_work_ram;
  s.frame_counter = pm_frame_counter;
  s.main_cycles = pm_main_cycles;
  trovik_post_mortem_set_sources(&s);
}

static bool file_opens(const char* path) {
  int fd = OpenPlayerFile(path, nullptr);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The image looked for by name (beside the program, then in the working
// folder): one that is there but cannot be read (a pipe, a folder, a device)
// is said, on standard error and in the launcher's footer, rather than
// passed over as if it were missing. The first such note is kept.
static bool default_image_opens(const char* path, char* note, size_t size) {
  std::string why;
  int fd = OpenPlayerFile(path, &why);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  if (!PlayerFileMissing(path) && !note[0]) {
    std::snprintf(note, size, "%s cannot be used as the game image: %s", path, why.c_str());
    std::fprintf(stderr, "image: %s\n", note);
  }
  return false;
}

static int shutdown_and_exit(const char* reason, double loop_start, double cpu_start);

// A refusal before play is an ordinary error exit: the player sees the
// cause in a box and on standard error, and no crash report is left.
static int refuse_play(const char* text) {
  host_message_box(kHostBoxError, g_window_title, text);
  if (g_renderer_funcs.Destroy) g_renderer_funcs.Destroy();
  g_renderer_funcs = RendererFuncs{};
  SDL_Quit();
  std::fflush(stdout);
  return 1;
}

static int refuse_image(const char* path, const char* reason) {
  host_report_breadcrumb("image refused: %s: %s", path, reason);
  std::fprintf(stderr, "Error: cannot load the cartridge image '%s': %s\n", path, reason);
  std::fflush(stderr);
  char text[1400];
  std::snprintf(text, sizeof text, "Cannot load the cartridge image\n%s\n\n%s", path, reason);
  return refuse_play(text);
}

// The mod runtime runs only in a build that names the title's image; any
// other build mentions mods only when the mod folder holds packages.
static void start_mods(const GameHost* host, const HostArgs& args) {
  if (!host->image_id || !*host->image_id) return;
  char folder[1024];
  if (args.config_path) std::snprintf(folder, sizeof folder, "mods/preloaded");
  else if (!rerireriru_exe_dir_path("mods/preloaded", folder, sizeof folder)) return;
  if (!g_rom_identity_ok) {
    if (snes_mod_runtime_folder_has_packages_c(folder)) {
      std::fprintf(stderr,
                   "mods: unavailable: this build does not name the title's image (KAVOSET_IMAGE_SHA256), so the "
                   "packages in %s are not used\n",
                   folder);
      host_play_mods_unused("this build does not name the title's image, so the installed packages are not used");
    }
    return;
  }
  char hex[65];
  hex_encode(g_rom_sha256, 32, hex);
  if (snes_mod_runtime_initialize_c(folder, host->image_id, hex)) {
    g_mods_ready = 1;
    std::snprintf(g_mod_state_path, sizeof g_mod_state_path, "%s/state.toml", folder);
  } else {
    host_play_mods_unavailable(folder);
  }
}

// The window for the configured renderer, and the renderer started in it.
// A renderer that cannot start here (a driver SDL lists but this machine
// cannot run) gives way to SDL's own pick, and that to SDL's software
// renderer; the player reads which on the screen and the game plays. False
// when no window or no renderer at all can be had.
static bool open_window_and_renderer(int win_w, int win_h) {
  char failed[kRendererLabelSize] = "";
  for (;;) {
    const bool gl = g_config.output_method == 2;
    if (gl) {
      g_win_flags |= 2;
      rerireriru_opengl_set_vsync(renderer_vsync_interval());
      OpenGLRenderer_Create(&g_renderer_funcs);
    } else {
      g_win_flags &= ~2u;
      sdl_renderer_fill(&g_renderer_funcs);
    }
    SDL_WindowFlags wf = SDL_WINDOW_RESIZABLE;
    if (g_win_flags & 1) wf |= SDL_WINDOW_FULLSCREEN;
    if (gl) wf |= SDL_WINDOW_OPENGL;
    g_window = SDL_CreateWindow(g_window_title, win_w, win_h, wf);
    if (!g_window) {
      host_report_breadcrumb("SDL_CreateWindow FAILED: %s", SDL_GetError());
      std::printf("Failed to create window: %s\n", SDL_GetError());
      return false;
    }
    SDL_SetWindowHitTest(g_window, HitTestCallback, nullptr);
    host_report_breadcrumb("window created: %dx%d flags=0x%x", win_w, win_h, (unsigned)g_win_flags);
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

// What the display showed, in the log as one line: a bug report tells what
// the player was told.
static void record_display(const char* text) {
  char line[512];
  std::snprintf(line, sizeof line, "%s", text);
  for (char* c = line; *c; ++c)
    if (*c == '\n') *c = ' ';
  host_report_breadcrumb("display: %s", line);
}

int rerireriru_desktop_main(const GameHost* host, int argc, char** argv) {
  // 1-3: descriptor, titles and frame geometry.
  if (!host || !host->game_info || !host->display_name) {
    std::fprintf(stderr, "rerireriru_desktop_main: descriptor needs display_name and game_info\n");
    return 2;
  }
  g_game = host;
  if (host->window_title && *host->window_title)
    std::snprintf(g_window_title, sizeof g_window_title, "%s", host->window_title);
  else
    std::snprintf(g_window_title, sizeof g_window_title, "%s (Verirudadi)", host->display_name);
  if (host->launcher_title && *host->launcher_title)
    std::snprintf(g_launcher_title, sizeof g_launcher_title, "%s", host->launcher_title);
  else
    std::snprintf(g_launcher_title, sizeof g_launcher_title, "%s \xE2\x80\x94 Launcher", host->display_name);
  g_snes_width = host->frame_width > 0 ? host->frame_width : 256;
  g_snes_height = host->frame_height > 0 ? host->frame_height : 224;
  g_simulation_hz = (host->frame_rate > 0 && std::isfinite(host->frame_rate)) ? host->frame_rate : 60.098811862;
  rerireriru_opengl_set_viewport(host->viewport);
  HostSetEnvPrefix(host->env_prefix);

  // 5-8: crash arming, buffered output, reports.
  post_mortem_install();
  host_platform_install_stop_handlers();
  host_platform_ignore_file_size_limit();
  register_post_mortem_sources();
  std::setvbuf(stdout, s_stdout_buf, _IOFBF, sizeof s_stdout_buf);
  std::setvbuf(stderr, s_stderr_buf, _IOFBF, sizeof s_stderr_buf);
  host_report_init(host->display_name, host->version ? host->version : "dev");
  host_report_set_box_title(g_window_title);
  snes_osd_set_record(record_display);
  g_program_path = argc >= 1 ? argv[0] : nullptr;

  // 9: command line.
  static HostArgs args;
  rerireriru_host_args_set_capture_hook(tier2_capture_configure);
  if (!rerireriru_host_args_parse(&argc, &argv, &args)) return 2;
  if (args.want_help) {
    rerireriru_host_args_usage(g_program_path, nullptr);
    std::fflush(stderr);
    return 0;
  }
  if (!rerireriru_host_args_reject_unknown(argc, argv, g_program_path, nullptr)) return 2;

  // 10-11: working directory and config.ini.
  const char* default_text = host->default_config_text ? host->default_config_text
                                                       : ConfigDefaultIniText(host->state_menu_defaults != 0);
  const char* config_file = args.config_path;
  if (!args.config_path) config_file = anchor_and_generate_config(default_text);

  // 12-17: settings.
  if (host->state_menu_defaults) ConfigUseStateMenuDefaults();
  if (host->ingame_launcher) ConfigUseInGameLauncherDefaults();
  ConfigSetPadSeats(host->players < 2 ? 2 : host->players > 8 ? 8 : host->players);
  g_config.integer_scale = true;
  ParseConfigFile(config_file);
  g_active_config_file = config_file;
  // A rewrite of config.ini or rom.cfg that a kill cut short leaves its
  // temporary file.
  launcher_file_replace_sweep(config_file ? config_file : "config.ini");
  rerireriru_rom_cache_sweep();
  char local_ini[1024] = "config.local.ini";
  if (config_file && !args.config_path) rerireriru_kept_file_path("config.local.ini", local_ini, sizeof local_ini);
  if (access(local_ini, F_OK) == 0) ParseConfigFileOnTop(local_ini);
  // The launcher shows what this reader gives, config.local.ini included.
  launcher_config_set_reader(ConfigWalkFile, local_ini);
  if (host->rewind) ConfigEnableRewindKeys();
  if (host->settings_loader) host->settings_loader();
  if (g_config.volume < 0) g_config.volume = 0;
  if (g_config.volume > 100) g_config.volume = 100;
  g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
  if (HostGetenv("KEYMAP_DUMP")) HostKeymapDump();
  bool keymap_migrated = ConfigKeyMapMigrated(), deadzone_migrated = ConfigDeadzoneMigrated();
  if (keymap_migrated)
    host_report_breadcrumb(
        "config: VolumeUp/VolumeDown moved from Shift+= / Shift+- to Keypad + / Keypad - (rewriting config.ini)");
  if (deadzone_migrated)
    host_report_breadcrumb(
        "config: GamepadDeadzone moved from the former default 10000 (30%%) to %d (10%%) (rewriting config.ini)",
        3277);
  if (keymap_migrated || deadzone_migrated) WriteConfigFile(config_file);
  host_report_breadcrumb("config parsed: output=%d new_renderer=%d scale=%d fullscreen=%d audio=%d freq=%d samples=%d",
                         g_config.output_method, g_config.new_renderer, g_config.window_scale, g_config.fullscreen,
                         g_config.enable_audio, g_config.audio_freq, g_config.audio_samples);

  // 18-19: gestures and coverage capture.
  PadGestureConfigure(&g_rewind_gesture, g_config.rewind_gesture, "Select+R3", "rewind", "RewindGesture");
  if (host->ingame_launcher)
    PadGestureConfigure(&g_launcher_gesture, g_config.launcher_gesture, "Select+L3", "launcher", "LauncherGesture");

  tier2_capture_configure(args.coverage_mod ? 1 : (g_config.expose_coverage_mod ? 1 : 0), g_config.coverage_capture,
                          args.coverage_override);

  // 20-22: expected digests (the SHA-256 decides; a CRC-32 alone is no
  // digest), mod runtime and image candidates.
  g_rom_identity_ok = host_decode_digests(host->rom_sha256, host->rom_crc32, g_rom_sha256, &g_rom_crc32) ? 1 : 0;
  start_mods(host, args);
  const char* candidate = args.rom_path;
  static char default_image[1024];
  char image_note[1200] = "";
  if (!candidate && host->rom_filename && *host->rom_filename) {
    char beside[1024];
    if (rerireriru_exe_dir_path(host->rom_filename, beside, sizeof beside) &&
        default_image_opens(beside, image_note, sizeof image_note)) {
      std::snprintf(default_image, sizeof default_image, "%s", beside);
      candidate = default_image;
    } else if (default_image_opens(host->rom_filename, image_note, sizeof image_note)) {
      std::snprintf(default_image, sizeof default_image, "%s", host->rom_filename);
      candidate = default_image;
    }
  }

  // 23-26: launcher decision and resolution.
  const char* vd = std::getenv("SDL_VIDEODRIVER");
  const char* nl = std::getenv("RERIRERIRU_NO_LAUNCHER");
  bool closed = args.script_path || args.framedump_dir || args.start_paused || (vd && !std::strcmp(vd, "dummy")) ||
                args.no_launcher || (nl && *nl);
  bool chosen = false;
  // rom.cfg learns a path only once the image loaded (and verified).
  bool remember_image = false;
  if (!closed) {
    bool open = args.force_launcher != 0;
    if (!open && args.rom_path) {
      open = false;
    } else if (!open && g_config.skip_launcher) {
      // The cached path is checked like every other path.
      if (rerireriru_rom_cache_take_verified(s_rom_path_buf, sizeof s_rom_path_buf,
                                             g_rom_identity_ok ? g_rom_sha256 : nullptr)) {
        host_report_breadcrumb("launcher skipped (SkipLauncher=1, cached rom)");
        chosen = true;
      } else {
        open = true;
      }
    } else if (!open) {
      open = true;
    }
    if (open && !chosen) {
      host_report_breadcrumb("launcher: opening GUI");
      char out[1024] = "";
      // The records are large: on the heap for the launcher's run only.
      auto* settings = static_cast<TrovikLauncherCSettings*>(std::calloc(1, sizeof(TrovikLauncherCSettings)));
      auto* lcfg = static_cast<TrovikLauncherCConfig*>(std::calloc(1, sizeof(TrovikLauncherCConfig)));
      if (!settings || !lcfg) Die("out of memory for the launcher");
      const char* cfg_path = config_file ? config_file : "config.ini";
      BuildLauncherConfig(settings, lcfg, cfg_path, 0, kLauncherAutowire);
      // What the player leaves alone stays as config.ini has it.
      auto* built = static_cast<TrovikLauncherCSettings*>(std::malloc(sizeof(TrovikLauncherCSettings)));
      if (built) *built = *settings;
      // PLAY asks what start-up would refuse, so a refusal stays in the
      // launcher's footer.
      lcfg->play_check = host_play_check;
      const char* mods_off = host_play_mods_off_note();
      char start_note[2400];
      std::snprintf(start_note, sizeof start_note, "%s%s%s", mods_off ? mods_off : "",
                    mods_off && image_note[0] ? "\n" : "", image_note);
      lcfg->start_note = start_note;
      // The saves row shows the battery RAM of the image selected.
      lcfg->sram_file_for = host_play_sram_file;
      lcfg->sram_note_for = host_play_sram_note;
      lcfg->sram_import_for = host_play_sram_import;
      lcfg->sram_clear_for = host_play_sram_clear;
      int r = trovik_launcher_run_window(g_launcher_title, settings, lcfg, ".", candidate, out, sizeof out);
      host_report_breadcrumb("launcher: action=%d rom=%s", r, out[0] ? out : "(none)");
      if (lcfg->after_close) lcfg->after_close(0);
      if (r != kLauncherNoWindow) ApplyLauncherSettings(settings, cfg_path, built);
      std::free(built);
      std::free(settings);
      std::free(lcfg);
      if (const char* stop = host_platform_stop_reason()) {
        // A stop signal closed the window: no game starts.
        host_report_breadcrumb("exit: %s at the launcher", stop);
        return 0;
      }
      if (r == kLauncherLaunch) {
        if (!out[0]) {
          std::fprintf(stderr, "launcher: LAUNCH returned without a ROM path; refusing to fall back to a file picker\n");
          return 1;
        }
        std::snprintf(s_rom_path_buf, sizeof s_rom_path_buf, "%s", out);
        chosen = true;
        remember_image = true;
      } else if (r == kLauncherQuit) {
        host_report_breadcrumb("exit: player quit from the launcher");
        return 0;
      } else if (r == kLauncherRelaunch) {
        rerireriru_codegen_host_relaunch_or_exit(out);
      }
    }
  }
  if (!chosen) {
    char* rargv[3] = {const_cast<char*>(g_program_path ? g_program_path : "rerireriru"),
                      const_cast<char*>(candidate), nullptr};
    int rargc = candidate ? 2 : 1;
    remember_image = true;
    if (!rerireriru_launcher_resolve_rom_sha256(rargc, rargv, s_rom_path_buf, sizeof s_rom_path_buf,
                                                g_rom_identity_ok ? g_rom_sha256 : nullptr)) {
      rerireriru_host_args_usage(g_program_path, nullptr);
      std::fprintf(stderr, "\nYou must legally own a copy of %s.\n", host->display_name);
      std::fflush(stderr);
      return 1;
    }
  }
  host_report_breadcrumb("rom resolved: %s", s_rom_path_buf);
  g_rom_path = s_rom_path_buf;
  // The image is read and planned and the mods committed before SDL starts.
  HostPlayImage image;
  char why[1400];
  if (!host_play_read_image(g_rom_path, g_config.interpreter || args.interpreter, &image, why, sizeof why))
    return refuse_image(g_rom_path, why);
  if (!host_play_commit_mods(image.plan, g_rom_path, why, sizeof why)) {
    std::free(image.bytes);
    return refuse_play(why);
  }

  // 27-29: debug port, slots, widescreen, settings checks.
  if (const char* port = std::getenv("RERIRERIRU_DEBUG_PORT"); port && *port) {
    char* end = nullptr;
    long v = std::strtol(port, &end, 0);
    if (*end || v < 1 || v > 65535) std::fprintf(stderr, "[main] Ignoring invalid RERIRERIRU_DEBUG_PORT='%s'\n", port);
  }
  host_input_empty_slots();
  if (host->widescreen) {
    g_ws_extra = (g_snes_width - 256) / 2;
    g_ws_active = g_ws_extra != 0;
  } else {
    g_ws_extra = 0;
    g_ws_active = false;
  }
  g_ppu_render_flags = (g_config.no_sprite_limits ? 8u : 0u) + (g_config.new_renderer ? 1u : 0u);
  g_win_flags = 0x20;
  if (g_config.fullscreen == 1 || g_config.fullscreen == 2) g_win_flags |= 1;
  host_correct_settings();

  // 30-32: SDL, controller databases, keyboard binds.
  SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    host_report_breadcrumb("SDL_Init FAILED: %s", SDL_GetError());
    std::printf("Failed to init SDL: %s\n", SDL_GetError());
    std::free(image.bytes);
    return 1;
  }
  // Sound starts on its own: a machine whose audio SDL cannot start (no
  // device, an audio driver SDL lacks) plays the game without sound.
  char no_sound[512] = "";
  if (g_config.enable_audio && !SDL_InitSubSystem(SDL_INIT_AUDIO))
    std::snprintf(no_sound, sizeof no_sound, "%s", SDL_GetError());
  {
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
  keybinds_init(g_program_path);

  // 33-34: window size and renderer.
  int win_w = 0, win_h = 0;
  host_initial_window_size(&win_w, &win_h);
  // config.ini keeps the renderer the player set, whichever one runs.
  ConfigKeepPlayerRenderer();
  RendererApply(RendererChoiceForPlay());

  // 35-36: the image and the machine.
  // A refused image is the player's error, not a crash: a message and status 1.
  char* rom = image.bytes;
  size_t rom_size = image.size;
  host_report_breadcrumb("rom loaded: %u bytes", (unsigned)rom_size);
  if (host->image_loaded) host->image_loaded(reinterpret_cast<uint8_t*>(rom), rom_size);
  RtlRegisterGame(host->game_info);
  msu1_set_rom_path(g_rom_path);
  Snes* snes = SnesInit(reinterpret_cast<uint8_t*>(rom), (int)rom_size);
  host_report_breadcrumb("SnesInit: %s", snes ? "ok" : "FAILED");
  if (!snes) {
    std::free(rom);
    return refuse_image(g_rom_path, snes_rom_load_error());
  }
  if (!host_image_plan_apply(&image.plan)) Die("unable to use the saves folder");
  host_report_breadcrumb("image plan: %s, saves in %s", image.plan.interpreted ? "interpreter" : "translated",
                         RtlSaveRoot());
  // rom.cfg remembers the title's image (any image in a build without digests).
  std::string not_remembered;
  if (remember_image && !image.plan.foreign && !rerireriru_rom_cache_write(g_rom_path, &not_remembered) &&
      !not_remembered.empty()) {
    char said[600];
    std::snprintf(said, sizeof said, "rom.cfg NOT written: %s", not_remembered.c_str());
    snes_osd_queue_wrapped(said, 8000);
  }
  std::free(rom);  // the cartridge keeps its own copy
  if (g_mods_ready) snes_mod_runtime_activate_plugins_c();
  FrameBlendConfigure();
  snes_runahead_set_frames(g_config.run_ahead);
  snes_runahead_configure();

  // 37-38: window and renderer.
  if (!open_window_and_renderer(win_w, win_h)) return 1;

  // 39-41: audio lock, SPC player, audio device.
  if (host->spc_player_factory) {
    g_spc_player = static_cast<SpcPlayer*>(host->spc_player_factory());
    if (g_spc_player) host_report_breadcrumb("SPC player initialized");
  }
  if (!g_config.enable_audio) {
    host_report_breadcrumb("audio disabled in config");
    RtlSetAudioOutputRate(0);
  } else if (no_sound[0] || !host_audio_open(g_config.audio_freq, no_sound, sizeof no_sound)) {
    host_audio_play_silent(no_sound);
  }
  host_play_say_mods_off();

  // 42-48: first frame surface, battery RAM, gamepads, autosave, resume, script.
  PreparePpuFrame();
  RtlEnsureSaveDir();
  RtlReadSram();
  host_selftest_pad_attach();
  OpenAllGamepads();
  if (g_config.autosave) {
    // Never over newer battery RAM: a slot saved with other battery RAM than
    // the start read stays for the player to load by hand.
    if (RtlAutosaveLoad(0) == RtlAutosaveStart::kOtherBatteryRam)
      snes_osd_queue_wrapped("Slot 1 not loaded at start: the battery save differs; load it by hand.", 8000);
    game_reset_steps();
  }
  if (args.resume_state_path) {
    const char* path = args.resume_state_path;
    // Read through the bounded reader (regular files only, an open that
    // never blocks), then loaded from memory.
    std::string why;
    size_t size = 0;
    char* bytes = ReadPlayerFile(path, kSnapshotMaxFileBytes, &size, &why);
    // A state that cannot load is said on the display too: the player asked
    // for it and gets a fresh start instead.
    const char* name = std::strrchr(path, '/');
    char shown[1400];
    std::snprintf(shown, sizeof shown, "Resume state %s not loaded; the game starts afresh", name ? name + 1 : path);
    if (!bytes) {
      std::fprintf(stderr, "resume state %s refused: %s\n", path, why.c_str());
      host_report_breadcrumb("resume state %s: %s", "refused (kept)", path);
      snes_osd_queue_wrapped(shown, 8000);
    } else if (RtlLoadSnapshotFile(reinterpret_cast<const uint8_t*>(bytes), size, path)) {
      game_reset_steps();
      host_report_breadcrumb("resume state %s: %s", "loaded", path);
      // Only the host's own resume file is consumed; a state the player named
      // on the command line stays.
      const std::string own = rtl_resume_state_path();
      char a[1024], b[1024];
      if (rerireriru_abspath(path, a, sizeof a) && rerireriru_abspath(own.c_str(), b, sizeof b) && !std::strcmp(a, b))
        std::remove(path);
    } else {
      host_report_breadcrumb("resume state %s: %s", "FAILED to load (kept)", path);
      snes_osd_queue_wrapped(shown, 8000);
    }
    std::free(bytes);
  }
  if (args.start_paused) g_paused = true;
  if (args.script_path) LoadInputScript(args.script_path);
  if (args.framedump_dir) FrameDump_Init(args.framedump_dir);
  // Rewind runs in every title, so its [Rewind] settings apply in every
  // title; the descriptor's rewind flag only offers them in the launcher and
  // the in-game menu.
  snes_rewind_set_defaults(g_config.rewind_enabled, g_config.rewind_depth, g_config.rewind_interval);
  RtlEnableExtendedFrameTiming();

  // 49: the loop, then shut-down.
  double loop_start = SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
  double cpu_start = cpu_seconds();
  const char* reason = host_main_loop();
  return shutdown_and_exit(reason, loop_start, cpu_start);
}

static int shutdown_and_exit(const char* reason, double loop_start, double cpu_start) {
  double end = SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
  double cpu_end = cpu_seconds();
  host_loop_close_diagnostics();
  double wall = end - loop_start;
  double cpu = (cpu_start < 0 || cpu_end < 0 || cpu_end < cpu_start) ? -1 : cpu_end - cpu_start;
  host_report_breadcrumb("exit: %s after %u frames", reason, g_loop_stats.frames);
  host_report_breadcrumb("video totals: simulations=%u presentations=%llu seconds=%.3f", g_loop_stats.frames,
                         (unsigned long long)g_loop_stats.presentations, wall);
  host_report_breadcrumb("frame service: implementation=%s seconds=%.9f fps=%.3f cpu_seconds=%.9f", "HLE", wall,
                         wall > 0 ? g_loop_stats.frames / wall : 0.0, cpu);
  // Battery RAM before the autosave's slot: a stop or a failure between the
  // two leaves the newest battery RAM on disk, and the start does not load
  // the slot over it. A failed autosave loses the session's progress as a
  // failed battery-RAM write does: both are said in the box and in the exit
  // status.
  RtlWriteSram();
  const bool autosave_failed = g_config.autosave && !RtlSaveLoad(1, 0);
  if (g_config.autosave && !autosave_failed) snes_savestate_menu_note_slot_saved(0);  // its thumbnail too
  if (g_volume_changed || g_fullscreen_changed) WriteConfigFile(g_active_config_file);
  const bool saves_failed = RtlSaveFailures()[0] != 0;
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
    int n = host_relaunch_arguments(g_relaunch, g_active_config_file, rargs, 8);
    if (rerireriru_host_relaunch(n, rargs)) {
      host_report_breadcrumb("in-game launcher: restarted");
    } else {
      host_report_breadcrumb("in-game launcher: restart FAILED; start the game again");
      return 1;
    }
  }
  if (saves_failed) {
    // Nothing on screen would say it: a box, with the file and the reason.
    std::string text = std::string("Some progress could not be saved:\n\n") + RtlSaveFailures();
    host_message_box(kHostBoxError, g_window_title, text.c_str());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (RtlSramWriteFailed() || autosave_failed) return 1;
  return g_script_failed ? 3 : 0;
}
