// Start-up's last steps, what the first frame needs: its surface and battery
// RAM, the gamepads, an autosave or a resume state, and the run's options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "host/app/startup.h"
#include "host/base/host_globals.h"
#include "host/base/host_paths.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/video/frame_present.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/saves/autosave_start.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/diag/frame_dump.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"

// The first frame's surface, then battery RAM from the saves folder.
void startup_read_battery_ram() {
  PreparePpuFrame();
  RtlEnsureSaveDir();
  RtlReadSram();
}

void startup_open_gamepads() {
  host_selftest_pad_attach();
  OpenAllGamepads();
}

// Never over newer battery RAM: a slot saved with other battery RAM than the
// start read stays for the player to load by hand.
void startup_load_autosave() {
  if (!g_config.autosave) return;
  std::string why;
  const RtlAutosaveStart loaded = RtlAutosaveLoad(0, &why);
  if (loaded == RtlAutosaveStart::kOtherBatteryRam)
    snes_osd_queue_wrapped("Slot 1 not loaded at start: the battery save differs; load it by hand.", 8000);
  // One of another build or image, or something else in its place: the
  // play starts afresh, and says why.
  if (loaded == RtlAutosaveStart::kRefused) {
    const std::string words = RtlSaveFailureWords(why);
    const std::string shown = "Slot 1 NOT loaded at start" + (words.empty() ? "" : ": " + words);
    snes_osd_queue_wrapped(shown.c_str(), 8000);
  }
  GameReset();
}

// --resume-state: read through the bounded reader (regular files only, an
// open that never blocks), then loaded from memory.
void startup_load_resume_state(const char* path) {
  if (!path) return;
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
    routine_proof_watch("the resume state's load");
    GameReset();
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

// --paused, --script, --framedump, and the rewind ring's settings.
void startup_apply_run_options(const HostArgs& args) {
  if (args.start_paused) g_paused = true;
  if (args.script_path) LoadInputScript(args.script_path);
  if (args.framedump_dir) FrameDump_Init(args.framedump_dir);
  // Rewind runs in every title, so its [Rewind] settings apply in every
  // title; the descriptor's rewind flag only offers them in the launcher and
  // the in-game menu.
  snes_rewind_set_defaults(g_config.rewind_enabled, g_config.rewind_depth, g_config.rewind_interval);
  RtlEnableExtendedFrameTiming();
}
