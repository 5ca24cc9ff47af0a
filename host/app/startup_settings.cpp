// Start-up's settings steps: where config.ini is, what is read from it and
// config.local.ini, the gestures and coverage capture, the expected digests,
// the mod runtime, and the corrections made before SDL starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "base/shown_text.h"
#include "host/app/host_main.h"
#include "host/app/play_gate.h"
#include "host/app/startup.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_paths.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/base/rom_image_verify.h"
#include "host/config/host_commands.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/video/frame_present.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_ini_writer.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "services/overlay/osd.h"

// The working directory and config.ini when no --config path was given.
// Returns the settings file of a read-only install, else null ("config.ini"
// in the working directory).
static const char* anchor_and_generate_config(const char* default_text) {
  std::string moved;
  int anchored = rerireriru_anchor_to_exe_dir(&moved);
  // Where the player would otherwise look for them in vain, beside the game.
  if (!moved.empty()) snes_osd_queue_wrapped(moved.c_str(), 10000);
  static char kept[1024];
  const char* config = "config.ini";
  if (anchored == 2 && rerireriru_kept_file_path("config.ini", kept, sizeof kept)) config = kept;
  if (!anchored) {
    char cwd[4064];
    if (getcwd(cwd, sizeof cwd)) {
      std::string dir = cwd;
      for (int level = 0; level < 3; ++level) {
        std::string candidate = dir + "/config.ini";
        if (!PlayerFileMissing(candidate.c_str())) {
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
  // the defaults it stands for. Anything else there (a link loop, a pipe)
  // stays for the reader to refuse by name.
  struct stat st;
  const bool empty = stat(config, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  const size_t default_size = std::strlen(default_text);
  if (!PlayerFileMissing(config) && !empty) {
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

// The --config path, else config.ini found or written by the anchoring
// (null: "config.ini" in the working directory).
const char* startup_find_config(const GameHost* host, const HostArgs& args) {
  const char* default_text = host->default_config_text ? host->default_config_text
                                                       : ConfigDefaultIniText(host->state_menu_defaults != 0);
  return args.config_path ? args.config_path : anchor_and_generate_config(default_text);
}

// config.ini, then config.local.ini over it, the title's loader, and the
// rewrites of migrated keys.
void startup_read_settings(const GameHost* host, const HostArgs& args, const char* config_file) {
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
  // Anything at its name is read, and named when it cannot be (a link loop
  // is no missing file).
  if (!PlayerFileMissing(local_ini)) ParseConfigFileOnTop(local_ini);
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
}

void startup_configure_gestures(const GameHost* host) {
  PadGestureConfigure(&g_rewind_gesture, g_config.rewind_gesture, "Select+R3", "rewind", "RewindGesture");
  if (host->ingame_launcher)
    PadGestureConfigure(&g_launcher_gesture, g_config.launcher_gesture, "Select+L3", "launcher", "LauncherGesture");
}

void startup_configure_capture(const HostArgs& args) {
  tier2_capture_configure(args.coverage_mod ? 1 : (g_config.expose_coverage_mod ? 1 : 0), g_config.coverage_capture,
                          args.coverage_override);
}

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

// The SHA-256 decides; a CRC-32 alone is no digest.
StartIdentity startup_decode_digests(const GameHost* host) {
  StartIdentity identity{};
  identity.known = host_decode_digests(host->rom_sha256, host->rom_crc32, identity.sha256, &identity.crc32);
  g_rom_identity_ok = identity.known ? 1 : 0;
  std::memcpy(g_rom_sha256, identity.sha256, sizeof g_rom_sha256);
  g_rom_crc32 = identity.crc32;
  return identity;
}

// The mod runtime runs only in a build that names the title's image; any
// other build mentions mods only when the mod folder holds packages.
// g_mods_ready and g_mod_state_path tell the launcher's checks and the
// in-game launcher.
bool startup_start_mods(const GameHost* host, const HostArgs& args, const StartIdentity& identity) {
  if (!host->image_id || !*host->image_id) return false;
  char folder[1024];
  if (args.config_path) std::snprintf(folder, sizeof folder, "mods/preloaded");
  else if (!rerireriru_exe_dir_path("mods/preloaded", folder, sizeof folder)) return false;
  if (!identity.known) {
    if (snes_mod_runtime_folder_has_packages_c(folder)) {
      std::fprintf(stderr,
                   "mods: unavailable: this build does not name the title's image (KAVOSET_IMAGE_SHA256), so the "
                   "packages in %s are not used\n",
                   folder);
      host_play_mods_unused("this build does not name the title's image, so the installed packages are not used");
    }
    return false;
  }
  char hex[65];
  hex_encode(identity.sha256, 32, hex);
  if (!snes_mod_runtime_initialize_c(folder, host->image_id, hex)) {
    host_play_mods_unavailable(folder);
    return false;
  }
  g_mods_ready = 1;
  std::snprintf(g_mod_state_path, sizeof g_mod_state_path, "%s/state.toml", folder);
  return true;
}

void startup_check_debug_port() {
  if (const char* port = std::getenv("RERIRERIRU_DEBUG_PORT"); port && *port) {
    char* end = nullptr;
    long v = std::strtol(port, &end, 0);
    if (*end || v < 1 || v > 65535)
      std::fprintf(stderr, "[main] Ignoring invalid RERIRERIRU_DEBUG_PORT='%s'\n",
                   text_quoted(port, 40).c_str());
  }
}

uint8_t host_correct_settings() {
  if (g_config.audio_freq < 11025 || g_config.audio_freq > 48000) g_config.audio_freq = 44100;
  if (g_config.audio_channels != 1 && g_config.audio_channels != 2) g_config.audio_channels = 2;
  unsigned s = g_config.audio_samples;
  if (s == 0 || (s & (s - 1))) g_config.audio_samples = 2048;
  int scale = g_config.window_scale;
  return (uint8_t)(scale == 0 ? 2 : scale > 10 ? 10 : scale);
}

// The pad slots emptied, the widescreen margins, the drawing flags, and the
// corrections of the audio and window settings; the window's scale and
// flags for its opening.
StartWindow startup_apply_settings(const GameHost* host) {
  host_input_empty_slots();
  if (host->widescreen) {
    g_ws_extra = (g_snes_width - 256) / 2;
    g_ws_active = g_ws_extra != 0;
  } else {
    g_ws_extra = 0;
    g_ws_active = false;
  }
  g_ppu_render_flags = (g_config.no_sprite_limits ? 8u : 0u) + (g_config.new_renderer ? 1u : 0u);
  StartWindow window{};
  window.flags = 0x20;
  if (g_config.fullscreen == 1 || g_config.fullscreen == 2) window.flags |= 1;
  window.scale = host_correct_settings();
  return window;
}
