// The host's settings record (config.ini), its reader and its writer.
#pragma once

#include <cstdint>
#include <string>

#include "services/play/runahead.h"

struct HostConfig {
  int32_t window_width;
  int32_t window_height;
  bool new_renderer;
  bool ignore_aspect_ratio;
  uint8_t display_aspect;  // 0 = 4:3, 1 = 8:7, 2 = 1:1
  uint8_t fullscreen;      // 0 windowed, 1 desktop, 2 with mode change
  uint8_t window_scale;
  bool enable_audio;
  bool linear_filtering;
  bool integer_scale;
  uint8_t output_method;  // 0 SDL, 1 SDL software, 2 OpenGL
  uint16_t audio_freq;
  uint8_t audio_channels;
  uint16_t audio_samples;
  bool autosave;
  bool no_sprite_limits;
  bool widescreen;
  bool display_perf_in_title;
  bool disable_frame_delay;
  bool skip_launcher;
  bool interpreter;  // run the image wholly on the 65816 interpreter
  bool expose_coverage_mod;
  int32_t coverage_capture;  // -1 not given, 0 off, 1 on
  char player_name[64];
  char rewind_gesture[64];
  char launcher_gesture[64];
  bool frame_blend;
  uint8_t vsync;  // 0 off, 1 on, 2 adaptive
  bool rewind_enabled;
  int32_t rewind_depth;
  int32_t rewind_interval;
  int32_t run_ahead;
  char renderer[32];
  int32_t volume;      // 0..100
  const char* shader;  // null = none; lives for the process
  bool enable_gamepad[8];
  int32_t source_player[8];  // 0 none, 1 keyboard, 2 gamepad
  int32_t gamepad_deadzone;
};

extern HostConfig g_config;

void ConfigSetPadSeats(int seats);
int ConfigPadSeats();
// The writer rewrites the [Rewind] keys from then on (off again for tests).
void ConfigEnableRewindKeys(bool on = true);

// path null = "config.ini". Sets the defaults, reads the file and its
// includes, then adds the default key and gamepad bindings.
void ParseConfigFile(const char* path);
// Reads one file and its includes; false only when the file cannot be read.
bool ParseOneConfigFile(const char* path, int depth);
// Reads a file on top (config.local.ini): no defaults set again, the default
// bindings added again. False when it cannot be read.
bool ParseConfigFileOnTop(const char* path);
bool HandleIniConfig(int section, const char* key, char* value);
// The key lines of one file and its includes, in reading order, as the
// reader above sees them (comments cut, blanks trimmed), without touching
// the settings record and without messages: file, line number, the section's
// name as written between the brackets, key and value, and the note the
// reader would make of the line (why it ignores it, or what it makes of a
// value it changes; null when it reads the line as written). A line that is
// no "key = value" line, or stands before the first section header, comes
// whole as the key with a null value and its note. Lines under a header the
// reader refuses are not reported; each refused header is, once, with the
// header line in place of the section, null key and value, and its note. 0 when
// the file cannot be read.
typedef void (*ConfigLineVisit)(void* user, const char* file, int line, const char* section, const char* key,
                                const char* value, const char* note);
int ConfigWalkFile(const char* path, ConfigLineVisit visit, void* user);
// What a settings file's reader said on standard error, on the display when
// play starts: the first line it named, then how many more followed.
void ConfigSayOnDisplay(const char* file, const std::string& first, int more);
// Rewrites path with the settings as they stand (see the writer below).
// False when it could not, with the reason in why when given ("cannot write
// config.ini: it is a folder, not a regular file"); said on standard error.
bool WriteConfigFile(const char* path, std::string* why = nullptr);
// The renderer the player set (Renderer and OutputMethod as they stand now),
// which config.ini keeps whatever renderer runs: one that cannot start gives
// way to another for this run only, and a rewrite of config.ini never saves
// the stand-in over the player's choice. Start-up keeps it before applying
// it; ConfigRendererChosen (the player picked a renderer again) lets the
// running one be written from then on.
void ConfigKeepPlayerRenderer();
void ConfigRendererChosen();

bool ConfigDeadzoneMigrated();
bool ConfigHasPlayerSource(int n);

// The built-in config.ini text; with state_menu the SaveStateMenu, Rewind and
// Load lines carry the state-menu defaults.
const char* ConfigDefaultIniText(bool state_menu);

// Section numbers handed to HandleIniConfig.
enum ConfigSection {
  kCfgSecNone = -1,
  kCfgSecKeyMap = 0,
  kCfgSecGraphics,
  kCfgSecSound,
  kCfgSecGeneral,
  kCfgSecFeatures,
  kCfgSecGamepadMap,
  kCfgSecNetplay,
  kCfgSecController,
  kCfgSecControllerProfile,
  kCfgSecVideo,
  kCfgSecRewind,
  kCfgSecDiagnostics,
  kCfgSecInvalid,
};

// Deepest include level that is still read (the main file is level 0).
constexpr int kConfigMaxIncludeDepth = 11;
// Files read through includes in one load; each file is read at most once.
constexpr int kConfigMaxIncludes = 64;

// Ranges of the numeric settings; a value outside is held to the nearer end
// and said with its file and line (base/ranged_number.h).
constexpr int kConfigMaxWindowSide = 16384;  // also clamped to the display at start-up
constexpr int kConfigMaxWindowScale = 10;
constexpr int kConfigMinAudioFreq = 11025;
constexpr int kConfigMaxAudioFreq = 48000;
constexpr int kConfigMinAudioSamples = 64;  // and a power of two
constexpr int kConfigMaxAudioSamples = 8192;
constexpr int kConfigMaxRunAhead = kRunaheadMaxFrames;
// [Rewind] Depth and Interval take the rewind ring's own ranges
// (services/play/rewind.h).
