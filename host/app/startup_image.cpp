// Start-up's image steps: the candidate, the launcher or the resolver that
// chooses the image, and the chosen image read and planned, with its
// refusals.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "base/shown_text.h"
#include "host/app/startup.h"
#include "host/base/host_contract.h"
#include "host/base/host_dialogs.h"
#include "host/base/host_globals.h"
#include "host/base/host_paths.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_report.h"
#include "host/base/rom_image_verify.h"
#include "host/config/qvr_config.h"
#include "host/play/launcher_bridge.h"
#include "host/rebuild/rerireriru_codegen_host.h"
#include "host/video/renderer.h"
#include "launcher/model/launcher_config.h"
#include "launcher/ui/launcher_ng_capi.h"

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

void startup_find_candidate(const GameHost* host, const HostArgs& args, StartCandidate* candidate) {
  candidate->path = args.rom_path;
  if (candidate->path || !host->rom_filename || !*host->rom_filename) return;
  char beside[1024];
  if (rerireriru_exe_dir_path(host->rom_filename, beside, sizeof beside) &&
      default_image_opens(beside, candidate->note, sizeof candidate->note)) {
    std::snprintf(candidate->default_path, sizeof candidate->default_path, "%s", beside);
    candidate->path = candidate->default_path;
  } else if (default_image_opens(host->rom_filename, candidate->note, sizeof candidate->note)) {
    std::snprintf(candidate->default_path, sizeof candidate->default_path, "%s", host->rom_filename);
    candidate->path = candidate->default_path;
  }
}

// The options and switches that keep the launcher closed.
static bool launcher_kept_closed(const HostArgs& args) {
  const char* vd = std::getenv("SDL_VIDEODRIVER");
  const char* nl = std::getenv("RERIRERIRU_NO_LAUNCHER");
  return args.script_path || args.framedump_dir || args.start_paused || (vd && !std::strcmp(vd, "dummy")) ||
         args.no_launcher || (nl && *nl);
}

// The launcher's window over config.ini: a launch fills choice and sets
// chosen; a stop or a quit ends start-up with 0, a launch without a path with
// 1; any other result goes on to the resolver.
static int run_launcher(const char* config_file, const StartCandidate& candidate, StartChoice* choice, bool* chosen) {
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
                mods_off && candidate.note[0] ? "\n" : "", candidate.note);
  lcfg->start_note = start_note;
  // The saves row shows the battery RAM of the image selected.
  lcfg->sram_file_for = host_play_sram_file;
  lcfg->sram_note_for = host_play_sram_note;
  lcfg->sram_import_for = host_play_sram_import;
  lcfg->sram_clear_for = host_play_sram_clear;
  int r = trovik_launcher_run_window(g_launcher_title, settings, lcfg, ".", candidate.path, out, sizeof out);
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
    std::snprintf(choice->path, sizeof choice->path, "%s", out);
    *chosen = true;
    choice->remember = true;
  } else if (r == kLauncherQuit) {
    host_report_breadcrumb("exit: player quit from the launcher");
    return 0;
  } else if (r == kLauncherRelaunch) {
    rerireriru_codegen_host_relaunch_or_exit(out);
  }
  return kStartGoOn;
}

// The launcher when it opens (a command-line image keeps it closed;
// SkipLauncher takes rom.cfg's path), else the resolver over the candidate:
// no image is the usage and status 1.
int startup_choose_image(const GameHost* host, const HostArgs& args, const char* config_file,
                         const StartIdentity& identity, const StartCandidate& candidate, StartChoice* choice) {
  const uint8_t* expected = identity.known ? identity.sha256 : nullptr;
  bool chosen = false;
  // rom.cfg learns a path only once the image loaded (and verified).
  choice->remember = false;
  if (!launcher_kept_closed(args)) {
    bool open = args.force_launcher != 0;
    if (!open && args.rom_path) {
      open = false;
    } else if (!open && g_config.skip_launcher) {
      // The cached path is checked like every other path.
      if (rerireriru_rom_cache_take_verified(choice->path, sizeof choice->path, expected)) {
        host_report_breadcrumb("launcher skipped (SkipLauncher=1, cached rom)");
        chosen = true;
      } else {
        open = true;
      }
    } else if (!open) {
      open = true;
    }
    if (open && !chosen) {
      if (int end = run_launcher(config_file, candidate, choice, &chosen); end != kStartGoOn) return end;
    }
  }
  if (!chosen) {
    char* rargv[3] = {const_cast<char*>(args.program_path ? args.program_path : "rerireriru"),
                      const_cast<char*>(candidate.path), nullptr};
    int rargc = candidate.path ? 2 : 1;
    choice->remember = true;
    if (!rerireriru_launcher_resolve_rom_sha256(rargc, rargv, choice->path, sizeof choice->path, expected)) {
      rerireriru_host_args_usage(args.program_path, nullptr);
      std::fprintf(stderr, "\nYou must legally own a copy of %s.\n", host->display_name);
      std::fflush(stderr);
      return 1;
    }
  }
  return kStartGoOn;
}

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

int startup_refuse_image(const char* path, const char* reason) {
  // The path may come from a damaged rom.cfg: control bytes and bytes that
  // are no UTF-8 are quoted, not passed to the terminal and the box.
  const std::string shown = text_shown(path ? path : "");
  host_report_breadcrumb("image refused: %s: %s", shown.c_str(), reason);
  std::fprintf(stderr, "Error: cannot load the cartridge image '%s': %s\n", shown.c_str(), reason);
  std::fflush(stderr);
  char text[1400];
  std::snprintf(text, sizeof text, "Cannot load the cartridge image\n%s\n\n%s", shown.c_str(), reason);
  return refuse_play(text);
}

// g_rom_path from here on; the image is read and planned and the mods
// committed before SDL starts.
int startup_read_chosen_image(const StartChoice& choice, const HostArgs& args, HostPlayImage* image) {
  host_report_breadcrumb("rom resolved: %s", text_shown(choice.path).c_str());
  g_rom_path = choice.path;
  char why[1400];
  if (!host_play_read_image(choice.path, g_config.interpreter || args.interpreter, image, why, sizeof why))
    return startup_refuse_image(choice.path, why);
  if (!host_play_commit_mods(image->plan, choice.path, why, sizeof why)) {
    std::free(image->bytes);
    image->bytes = nullptr;
    return refuse_play(why);
  }
  return kStartGoOn;
}
