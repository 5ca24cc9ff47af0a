// Start-up's steps, in the order rerireriru_desktop_main takes them (host_main.cpp
// reads as their list). What one step hands a later one goes through these
// parameters and records. The globals the rest of the program reads during
// play (g_config, g_window and the others of host_globals.h) are published
// by the step that makes them; a later step reads its record, not the
// global. A step that can end start-up returns the exit status, or
// kStartGoOn.
#pragma once

#include <cstddef>

#include <cstdint>

#include "host/app/host_args.h"
#include "host/app/loop_steps.h"
#include "host/app/play_gate.h"

struct GameHost;

constexpr int kStartGoOn = -1;

// What the build knows of the title's image: its SHA-256 decides, and the
// CRC-32 only comes with it. Published as g_rom_identity_ok, g_rom_sha256
// and g_rom_crc32 for the launcher's checks and saves row, which ask at any
// time.
struct StartIdentity {
  bool known;  // the build names the title's SHA-256
  uint8_t sha256[32];
  uint32_t crc32;  // 0 when the build gives none
};

// The image start-up would offer before any choice: the command line's, else
// the title's file by name (beside the program, then in the working folder).
struct StartCandidate {
  const char* path;           // null: none; else args' path or default_path
  char default_path[1024];
  char note[1200];            // why a file by that name cannot be used, or empty
};

// The image chosen to play. g_rom_path points at path once it is read: the
// in-game launcher reads the running image.
struct StartChoice {
  char path[1024];
  bool remember;  // rom.cfg learns the path once the image loaded
};

// Why the game plays without sound, as SDL said it; empty: no such cause yet.
struct StartSound {
  char why[512];
};

// The window start-up opens: its scale and flags (bit 0 fullscreen, bit 1
// OpenGL, 0x20 always) from the settings, and its size within the display.
// g_current_window_scale and g_win_flags take them as the window opens: the
// window keys, the in-game menu and the live settings change them in play.
struct StartWindow {
  uint8_t scale;
  uint32_t flags;
  int w, h;
};

// The start of the loop, for shut-down's totals.
struct StartClock {
  double wall;
  double cpu;  // -1 when the process times cannot be read
};

// startup_entry.cpp: the descriptor, crash arming and reports, the command line.
bool startup_check_descriptor(const GameHost* host);
void startup_take_descriptor(const GameHost* host);
void startup_arm_reports(const GameHost* host);
int startup_parse_command_line(int* argc, char*** argv, HostArgs* args);

// startup_settings.cpp: config.ini and what is read from it.
const char* startup_find_config(const GameHost* host, const HostArgs& args);
void startup_read_settings(const GameHost* host, const HostArgs& args, const char* config_file);
void startup_configure_gestures(const GameHost* host);
void startup_configure_capture(const HostArgs& args);
StartIdentity startup_decode_digests(const GameHost* host);
// True when the mods run (published as g_mods_ready for the launcher).
bool startup_start_mods(const GameHost* host, const HostArgs& args, const StartIdentity& identity);
void startup_check_debug_port();
StartWindow startup_apply_settings(const GameHost* host);

// startup_image.cpp: the image's choice, with or without the launcher.
void startup_find_candidate(const GameHost* host, const HostArgs& args, StartCandidate* candidate);
int startup_choose_image(const GameHost* host, const HostArgs& args, const char* config_file,
                         const StartIdentity& identity, const StartCandidate& candidate, StartChoice* choice);
int startup_read_chosen_image(const StartChoice& choice, const HostArgs& args, HostPlayImage* image);
// A refusal before play: the box, standard error, status 1 (no crash report).
int startup_refuse_image(const char* path, const char* reason);

// startup_machine.cpp: SDL, the machine, the window and the sound.
bool startup_start_sdl(StartSound* sound);
void startup_load_controller_databases();
void startup_window_size(StartWindow* window);
void startup_choose_renderer();
int startup_build_machine(const GameHost* host, const StartChoice& choice, HostPlayImage* image);
void startup_settle_image(HostPlayImage* image, const StartChoice& choice);
void startup_start_frame_services(bool mods_ready);
bool startup_open_window(StartWindow* window);
void startup_start_sound(const GameHost* host, StartSound* sound);

// startup_play.cpp: what the first frame needs.
void startup_read_battery_ram();
void startup_open_gamepads();
void startup_load_autosave();
void startup_load_resume_state(const char* path);
void startup_apply_run_options(const HostArgs& args);

// host_shutdown.cpp: the loop's clock and shut-down (config.ini rewritten
// there when the volume or the fullscreen changed in play).
StartClock startup_start_clock();
int shutdown_and_exit(const LoopEnd& end, const StartClock& clock, const char* config_file);
