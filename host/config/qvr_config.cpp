#include "host/config/qvr_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replace.h"
#include "base/ranged_number.h"
#include "base/shown_text.h"
#include "base/text_lines.h"
#include "host/base/host_report.h"
#include "host/base/util.h"
#include "host/config/host_commands.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_ini_writer.h"
#include "launcher/model/launcher_settings_table.h"
#include "services/overlay/osd.h"
#include "services/play/rewind.h"

HostConfig g_config;

static int s_pad_seats = 2;
static bool s_rewind_keys;
static bool s_deadzone_migrated;
static bool s_player_src_seen[8];
// The player's renderer while a stand-in runs (see ConfigKeepPlayerRenderer).
static bool s_renderer_kept;
static char s_kept_renderer[sizeof g_config.renderer];
static uint8_t s_kept_output_method;

void ConfigSetPadSeats(int seats) { s_pad_seats = seats < 2 ? 2 : seats > 8 ? 8 : seats; }
int ConfigPadSeats() { return s_pad_seats; }
void ConfigEnableRewindKeys(bool on) { s_rewind_keys = on; }
bool ConfigDeadzoneMigrated() { return s_deadzone_migrated; }
bool ConfigHasPlayerSource(int n) { return n >= 0 && n < 8 && s_player_src_seen[n]; }

void ConfigKeepPlayerRenderer() {
  std::memcpy(s_kept_renderer, g_config.renderer, sizeof s_kept_renderer);
  s_kept_renderer[sizeof s_kept_renderer - 1] = 0;
  s_kept_output_method = g_config.output_method;
  s_renderer_kept = true;
}
void ConfigRendererChosen() { s_renderer_kept = false; }

// ---- values ----

// Why the last value HandleIniConfig refused was refused; the reader adds it
// to the line's message. What it quotes of the file is printable and cut
// between characters (text_quoted).
static std::string s_refusal;
// What the last value it took was held to, when it was outside its range
// (Volume = 200 is read as 100): said with the line.
static std::string s_notice;
// The key of the line being read, as written, and its section's name, for
// those messages.
static const char* s_key = "";
static const char* s_section_name = "";
// Set while the launcher's walk asks whether a line would be taken: nothing
// is bound and no text kept.
static bool s_dry;

// A value that is a number, a switch or a word, read as the launcher reads
// it: a ';' starts a comment there ("Volume = -5 ; quiet" is -5 for both).
static std::string word_of(const char* v) { return std::string(text_setting_word(v ? v : "")); }

static std::string held_note(const char* key, const char* text, long long lo, long long hi, long long value,
                             const char* who) {
  char note[256];
  ranged_number_held_note(note, sizeof note, key, text, lo, hi, value, who);
  return note;
}

// A decimal number with an optional sign and nothing after it, by the rule
// every reader of a ranged setting shares (base/ranged_number.h): outside
// lo..hi it is held to the nearer end and the line says so. False for
// anything else ("2junk", "1e309", "0x10", and an empty value, which is not
// 0: the setting keeps its built-in value).
static bool parse_ranged(const char* v, long long lo, long long hi, long long* out) {
  const std::string text = word_of(v);
  switch (ranged_number_read(text.c_str(), lo, hi, out)) {
    case RangedRead::kTaken:
      return true;
    case RangedRead::kHeld:
      s_notice = held_note(s_key, text.c_str(), lo, hi, *out, "the game");
      return true;
    case RangedRead::kNotNumber:
      break;
  }
  s_refusal = ranged_number_refusal(text.c_str());
  return false;
}

// A key the launcher keeps beside the game's own (its dead zones in percent,
// its MSU-1 folder): the game passes it over, but names a value the
// launcher refuses or holds to its range, as for its own keys.
static bool launchers_key(const char* section, const char* key, const char* value) {
  const LauncherSettingRow* row = launcher_settings_row(section, key);
  if (!row) return false;
  if (row->kind == kSettingText) return true;
  int32_t v = 0;
  RangedRead how = RangedRead::kTaken;
  const std::string word = word_of(value);
  if (!launcher_setting_parse(*row, value, &v, &how)) {
    s_refusal = row->kind == kSettingBool ? text_quoted(word) + " is none of true, false, 1 and 0"
                                          : ranged_number_refusal(word.c_str());
    return false;
  }
  if (how == RangedRead::kHeld)
    s_notice = held_note(key, word.c_str(), row->min, row->max, v, "the launcher");
  return true;
}

// A key of [Controller], [Video]/[Emulation] or [Rewind] that the game does
// not read: those sections take any key (the launcher keeps its own there,
// and other front ends theirs), so the line is no error; but one that
// neither the game nor the launcher reads ("Dept = 100") changes nothing,
// and is said with its line.
static bool accepted_key(const char* section, const char* key, const char* value) {
  if (launcher_settings_row(section, key)) return launchers_key(section, key, value);
  s_notice = "neither the game nor the launcher reads " + text_quoted(key, 40) + " in [" +
             text_quoted(section, 20) + "]; the line changes nothing";
  return true;
}

template <typename T>
static bool set_ranged(T* field, const char* v, long long lo, long long hi) {
  long long n;
  if (!parse_ranged(v, lo, hi, &n)) return false;
  *field = (T)n;
  return true;
}

static bool set_bool(bool* field, const char* v) { return ParseBool(word_of(v).c_str(), field); }

static void copy_text(char* dst, size_t size, const char* v) { std::snprintf(dst, size, "%s", v ? v : ""); }

// Shader texts stay valid for the life of the process: every text ever read
// is kept on a list that is never freed.
struct KeptText {
  KeptText* next;
  char text[1];
};
static KeptText* s_kept_texts;

static const char* keep_text(const char* v) {
  size_t n = std::strlen(v);
  KeptText* k = static_cast<KeptText*>(std::malloc(sizeof(KeptText) + n));
  if (!k) Die("malloc failed");
  std::memcpy(k->text, v, n + 1);
  k->next = s_kept_texts;
  s_kept_texts = k;
  return k->text;
}

static bool parse_window_size(const char* value) {
  const std::string word = word_of(value);
  const char* v = word.c_str();
  if (StringEqualsNoCase(v, "Auto")) {
    g_config.window_width = 0;
    g_config.window_height = 0;
    return true;
  }
  if (!*v) {
    s_refusal = "an empty value is no window size (Auto or WidthxHeight)";
    return false;
  }
  const char* x = std::strchr(v, 'x');
  const std::string width(v, x ? (size_t)(x - v) : std::strlen(v));
  long long w = 0, h = 0;
  const RangedRead wr = ranged_number_read(width.c_str(), 0, kConfigMaxWindowSide, &w);
  if (wr == RangedRead::kNotNumber) {
    s_refusal = "a width of " + text_quoted(width, 40) + " is not a whole number";
    return false;
  }
  // One number alone is no size: the window keeps the WindowScale size, so
  // the line is ignored whole and said so.
  if (!x || x[1] < '0' || x[1] > '9') {
    s_refusal = text_quoted(v, 40) + " names a width but no height (WidthxHeight)";
    return false;
  }
  const RangedRead hr = ranged_number_read(x + 1, 0, kConfigMaxWindowSide, &h);
  if (hr == RangedRead::kNotNumber) {
    s_refusal = "a height of " + text_quoted(x + 1, 40) + " is not a whole number";
    return false;
  }
  if (wr == RangedRead::kHeld || hr == RangedRead::kHeld)
    s_notice = std::string(s_key) + " = " + text_quoted(v) + " is outside 0.." +
               std::to_string(kConfigMaxWindowSide) + "; the game uses " + std::to_string(w) + "x" +
               std::to_string(h);
  g_config.window_width = (int32_t)w;
  g_config.window_height = (int32_t)h;
  return true;
}

static bool parse_vsync(const char* value) {
  const std::string word = word_of(value);
  const char* v = word.c_str();
  if (StringEqualsNoCase(v, "adaptive") || !std::strcmp(v, "2")) {
    g_config.vsync = 2;
    return true;
  }
  bool b;
  if (!ParseBool(v, &b)) return false;
  g_config.vsync = b ? 1 : 0;
  return true;
}

static bool parse_output_method(const char* value) {
  const std::string word = word_of(value);
  const char* v = word.c_str();
  static const char* const kWords[] = {"SDL", "SDL-Software", "OpenGL"};
  for (uint8_t i = 0; i < 3; ++i)
    if (StringEqualsNoCase(v, kWords[i])) {
      g_config.output_method = i;
      return true;
    }
  s_refusal = text_quoted(v) + " is none of SDL, SDL-Software and OpenGL";
  return false;
}

static bool parse_display_aspect(const char* value) {
  const std::string word = word_of(value);
  const char* v = word.c_str();
  static const struct {
    const char* word;
    uint8_t value;
  } kWords[] = {{"4:3", 0}, {"CRT", 0}, {"0", 0}, {"8:7", 1}, {"SquarePixels", 1}, {"1", 1},
                {"1:1", 2}, {"SquareFrame", 2}, {"2", 2}};
  for (const auto& w : kWords)
    if (StringEqualsNoCase(v, w.word)) {
      g_config.display_aspect = w.value;
      return true;
    }
  return false;
}

// "EnableGamepad" or "SourceP" followed by one digit 1-8: that player (0-7), else -1.
static int numbered_key(const char* key, const char* stem) {
  const char* rest = StringStartsWithNoCase(key, stem);
  if (!rest || rest[0] < '1' || rest[0] > '8' || rest[1]) return -1;
  return rest[0] - '1';
}

static bool handle_video_shared(const char* key, char* value) {
  if (StringEqualsNoCase(key, "FrameBlend")) return set_bool(&g_config.frame_blend, value);
  if (StringEqualsNoCase(key, "VSync")) return parse_vsync(value);
  if (StringEqualsNoCase(key, "Renderer")) {
    copy_text(g_config.renderer, sizeof g_config.renderer, value);
    return true;
  }
  return false;
}

bool HandleIniConfig(int section, const char* key, char* value) {
  s_refusal.clear();
  s_notice.clear();
  if (!key || !value) return false;
  s_key = key;
  switch (section) {
    case kCfgSecGraphics: {
      if (StringEqualsNoCase(key, "FrameBlend") || StringEqualsNoCase(key, "VSync") ||
          StringEqualsNoCase(key, "Renderer"))
        return handle_video_shared(key, value);
      if (StringEqualsNoCase(key, "WindowSize")) return parse_window_size(value);
      if (StringEqualsNoCase(key, "NewRenderer")) return set_bool(&g_config.new_renderer, value);
      if (StringEqualsNoCase(key, "IgnoreAspectRatio")) return set_bool(&g_config.ignore_aspect_ratio, value);
      if (StringEqualsNoCase(key, "LinearFiltering")) return set_bool(&g_config.linear_filtering, value);
      if (StringEqualsNoCase(key, "IntegerScale")) return set_bool(&g_config.integer_scale, value);
      if (StringEqualsNoCase(key, "NoSpriteLimits")) return set_bool(&g_config.no_sprite_limits, value);
      if (StringEqualsNoCase(key, "Widescreen")) return set_bool(&g_config.widescreen, value);
      if (StringEqualsNoCase(key, "DisplayAspect")) return parse_display_aspect(value);
      if (StringEqualsNoCase(key, "Fullscreen")) return set_ranged(&g_config.fullscreen, value, 0, 2);
      if (StringEqualsNoCase(key, "WindowScale")) return set_ranged(&g_config.window_scale, value, 0, kConfigMaxWindowScale);
      if (StringEqualsNoCase(key, "OutputMethod")) return parse_output_method(value);
      if (StringEqualsNoCase(key, "Shader")) {
        if (!s_dry) g_config.shader = *value ? keep_text(value) : nullptr;
        return true;
      }
      return launchers_key("Graphics", key, value);
    }
    case kCfgSecSound:
      if (StringEqualsNoCase(key, "Volume")) return set_ranged(&g_config.volume, value, 0, 100);
      if (StringEqualsNoCase(key, "EnableAudio")) return set_bool(&g_config.enable_audio, value);
      if (StringEqualsNoCase(key, "AudioFreq"))
        return set_ranged(&g_config.audio_freq, value, kConfigMinAudioFreq, kConfigMaxAudioFreq);
      if (StringEqualsNoCase(key, "AudioSamples")) {
        uint16_t n = 0;
        if (!set_ranged(&n, value, kConfigMinAudioSamples, kConfigMaxAudioSamples)) return false;
        if (n & (n - 1)) {
          s_refusal = text_quoted(word_of(value)) + " is not a power of two";
          return false;
        }
        g_config.audio_samples = n;
        return true;
      }
      if (StringEqualsNoCase(key, "AudioChannels")) return set_ranged(&g_config.audio_channels, value, 1, 2);
      return launchers_key("Sound", key, value);
    case kCfgSecGeneral:
      if (StringEqualsNoCase(key, "RunAhead")) return set_ranged(&g_config.run_ahead, value, 0, kConfigMaxRunAhead);
      if (StringEqualsNoCase(key, "Autosave")) {  // on or off, not a range: any number but 0 is on
        long long v;
        if (!parse_ranged(value, LLONG_MIN, LLONG_MAX, &v)) return false;
        s_notice.clear();
        g_config.autosave = v != 0;
        return true;
      }
      if (StringEqualsNoCase(key, "DisplayPerfInTitle")) return set_bool(&g_config.display_perf_in_title, value);
      if (StringEqualsNoCase(key, "DisableFrameDelay")) return set_bool(&g_config.disable_frame_delay, value);
      if (StringEqualsNoCase(key, "SkipLauncher")) return set_bool(&g_config.skip_launcher, value);
      if (StringEqualsNoCase(key, "Interpreter")) return set_bool(&g_config.interpreter, value);
      if (StringEqualsNoCase(key, "EnableSnes9xOracle")) {
        bool ignored;
        return set_bool(&ignored, value);
      }
      return launchers_key("General", key, value);
    case kCfgSecGamepadMap: {
      int n = numbered_key(key, "EnableGamepad");
      if (n >= 0) return set_bool(&g_config.enable_gamepad[n], value);
      if (StringEqualsNoCase(key, "GamepadDeadzone")) {
        int32_t v;
        if (!set_ranged(&v, value, 0, 32767)) return false;
        if (v == 10000) {  // the former default of 30 %
          v = 3277;
          s_deadzone_migrated = true;
        }
        g_config.gamepad_deadzone = v;
        return true;
      }
      return (s_dry ? HostCommandsNamesCommand(key) : HostCommandsGamepadLine(key, value)) ||
             launchers_key("GamepadMap", key, value);
    }
    case kCfgSecNetplay:
      if (StringEqualsNoCase(key, "PlayerName")) {
        copy_text(g_config.player_name, sizeof g_config.player_name, value);
        return true;
      }
      return false;
    case kCfgSecController: {
      if (StringEqualsNoCase(key, "RewindGesture")) {
        copy_text(g_config.rewind_gesture, sizeof g_config.rewind_gesture, value);
        return true;
      }
      if (StringEqualsNoCase(key, "LauncherGesture")) {
        copy_text(g_config.launcher_gesture, sizeof g_config.launcher_gesture, value);
        return true;
      }
      int n = numbered_key(key, "SourceP");
      if (n >= 0) {
        if (!set_ranged(&g_config.source_player[n], value, 0, 2)) return false;
        s_player_src_seen[n] = true;
        return true;
      }
      return accepted_key("Controller", key, value);
    }
    case kCfgSecControllerProfile:
      return true;
    case kCfgSecVideo:
      if (handle_video_shared(key, value)) return true;
      if (StringEqualsNoCase(key, "FrameBlend") || StringEqualsNoCase(key, "VSync")) return false;
      if (StringEqualsNoCase(key, "RunAhead")) return set_ranged(&g_config.run_ahead, value, 0, kConfigMaxRunAhead);
      if (StringEqualsNoCase(key, "LinearFilter")) return set_bool(&g_config.linear_filtering, value);
      return accepted_key(*s_section_name ? s_section_name : "Video", key, value);
    case kCfgSecRewind:
      if (StringEqualsNoCase(key, "Enabled")) return set_bool(&g_config.rewind_enabled, value);
      if (StringEqualsNoCase(key, "Depth"))
        return set_ranged(&g_config.rewind_depth, value, kRewindMinDepth, kRewindMaxDepth);
      if (StringEqualsNoCase(key, "Interval"))
        return set_ranged(&g_config.rewind_interval, value, kRewindMinInterval, kRewindMaxInterval);
      return accepted_key("Rewind", key, value);
    case kCfgSecDiagnostics: {
      bool b;
      if (StringEqualsNoCase(key, "ExposeCoverageMod")) return set_bool(&g_config.expose_coverage_mod, value);
      if (StringEqualsNoCase(key, "CoverageCapture")) {
        if (!set_bool(&b, value)) return false;
        g_config.coverage_capture = b ? 1 : 0;
        return true;
      }
      return false;
    }
    case kCfgSecKeyMap: {
      // A key it skips (an unknown name, one bound already) is said with
      // the line.
      const bool read = s_dry ? HostCommandsKeyMapWalkLine(key, value) : HostCommandsKeyMapLine(key, value);
      if (read) s_notice = HostCommandsKeyMapNote();
      return read;
    }
    default:
      return false;
  }
}

// ---- reading ----

// The section a well-formed header names ("Graphics" of "[Graphics]").
static int section_of(std::string_view name) {
  static const struct {
    const char* text;
    int section;
  } kNames[] = {{"KeyMap", kCfgSecKeyMap},     {"Graphics", kCfgSecGraphics},     {"Sound", kCfgSecSound},
                {"General", kCfgSecGeneral},   {"Features", kCfgSecFeatures},     {"GamepadMap", kCfgSecGamepadMap},
                {"Netplay", kCfgSecNetplay},   {"Controller", kCfgSecController}, {"Video", kCfgSecVideo},
                {"Emulation", kCfgSecVideo},   {"Rewind", kCfgSecRewind},         {"Diagnostics", kCfgSecDiagnostics}};
  const std::string text(name);
  for (const auto& n : kNames)
    if (StringEqualsNoCase(text.c_str(), n.text)) return n.section;
  if (StringStartsWithNoCase(text.c_str(), "Controller.")) return kCfgSecControllerProfile;
  return kCfgSecInvalid;
}

static bool is_absolute(const char* name) {
  return name[0] == '/' || name[0] == '\\' ||
         (((name[0] | 32) >= 'a' && (name[0] | 32) <= 'z') && name[1] == ':');
}

// One load (the main file and its includes): every file is read at most
// once, however many paths lead to it, and the files read are counted; the
// chain of files being read tells a cycle from a second visit.
struct ConfigFileId {
  dev_t dev;
  ino_t ino;
};
struct ConfigLoad {
  ConfigFileId seen[kConfigMaxIncludes + 1];
  int seen_count;
  ConfigFileId chain[kConfigMaxIncludeDepth + 1];
  int chain_depth;
};
static ConfigLoad s_load;
static std::string s_read_failure;  // why the last file could not be read; empty when it is missing

static bool same_file(const ConfigFileId& id, const struct stat& st) { return id.dev == st.st_dev && id.ino == st.st_ino; }

// Why an include line is not followed, or empty to follow it.
static std::string include_refusal(const char* resolved, int depth) {
  if (depth + 1 > kConfigMaxIncludeDepth) return "";
  struct stat st;
  if (stat(resolved, &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  std::string why;
  if (!PlayerFileIsRegular(resolved, &why)) return why;
  for (int i = 0; i < s_load.chain_depth; ++i)
    if (same_file(s_load.chain[i], st)) return "it includes itself";
  for (int i = 0; i < s_load.seen_count; ++i)
    if (same_file(s_load.seen[i], st)) return "already read";
  if (s_load.seen_count > kConfigMaxIncludes) return "more than " + std::to_string(kConfigMaxIncludes) + " files included";
  return "";
}

// What one reading of a settings file said on standard error, for the
// display to say too when play starts: the first line, and how many more.
struct ConfigSaid {
  std::string first;
  int more = 0;
};
static ConfigSaid s_said;

static void say_line(const char* path, int lineno, const std::string& note) {
  const std::string text = file_shown(path) + ":" + std::to_string(lineno) + ": " + note;
  std::fprintf(stderr, "%s\n", text.c_str());
  if (s_said.first.empty())
    s_said.first = text;
  else
    ++s_said.more;
}

void ConfigSayOnDisplay(const char* file, const std::string& first, int more) {
  if (first.empty()) return;
  snes_osd_queue_wrapped(first.c_str(), 8000);
  // A message of its own: the display holds four short lines.
  if (more)
    snes_osd_queue_wrapped(("(and " + std::to_string(more) + " more such line" + (more > 1 ? "s" : "") +
                            " in " + file_shown(file) + ", named on standard error)")
                               .c_str(),
                           5000);
}

// The display hears what standard error heard: with no launcher (an image
// on the command line) it is the only place the player looks.
static void say_on_display(const char* path) {
  ConfigSayOnDisplay(path, s_said.first, s_said.more);
  s_said = ConfigSaid{};
}

static void warn_unreadable(const std::string& path, const std::string& why) {
  if (why.empty()) std::fprintf(stderr, "Warning: Unable to read %s\n", path.c_str());
  else std::fprintf(stderr, "Warning: Unable to read %s (%s)\n", path.c_str(), why.c_str());
}

// What is said of a key line the game ignores, with the reason the reader
// left in s_refusal: one wording on standard error and in the launcher's
// footer.
static std::string refused_note(const char* key, const char* value) {
  std::string note = "the game cannot read '" + text_quoted(std::string(key) + " = " + value, 80) + "'";
  if (!s_refusal.empty()) note += ": " + s_refusal;
  return note + "; it ignores the line";
}

// What is said of a line that is no setting: before any section, or no
// "key = value".
static std::string stray_note(const char* line, bool before_sections) {
  return "'" + text_quoted(line, 80) + "'" +
         (before_sections ? " stands before any [section]; the game ignores it"
                          : " is not a 'key = value' line; the game ignores it");
}

// What is said of a section header the game does not read.
static std::string header_note(const char* line, bool named) {
  if (!named)
    return "\"" + text_quoted(line, 80) +
           "\" is not a section header (one is [Name] alone on its line): the game and the launcher ignore "
           "the "
           "settings under it";
  return "the game knows no section " + text_quoted(line, 60) +
         ": it and the launcher ignore the settings under it";
}

// The game's verdict on one key line, taken without changing the settings:
// why it ignores the line, or what it makes of a value it changes, or empty
// when it reads the line as written.
static std::string line_note(int section, const char* key, const char* value) {
  const HostConfig kept = g_config;
  const bool kept_migrated = s_deadzone_migrated;
  bool kept_seen[8];
  std::memcpy(kept_seen, s_player_src_seen, sizeof kept_seen);
  std::string scratch = value;
  s_dry = true;
  const bool read = HandleIniConfig(section, key, scratch.data());
  s_dry = false;
  g_config = kept;
  s_deadzone_migrated = kept_migrated;
  std::memcpy(s_player_src_seen, kept_seen, sizeof kept_seen);
  return read ? s_notice : refused_note(key, value);
}

// Who sees the lines of one load: the settings record (with a message for
// every line it refuses), or a caller that only wants the lines.
struct ConfigVisitor {
  ConfigLineVisit visit;  // null: the settings record
  void* user;
};

static bool walk_file(const char* path, int depth, const ConfigVisitor& v) {
  s_read_failure.clear();
  if (!path) return false;
  if (depth == 0) s_load.seen_count = s_load.chain_depth = 0;
  if (depth == 0 && v.visit) HostCommandsWalkBegin();
  size_t length = 0;
  char* text = ReadPlayerFile(path, kSettingsFileMaxBytes, &length, &s_read_failure);
  if (!text) {
    if (access(path, F_OK) != 0 && errno == ENOENT) s_read_failure.clear();
    return false;
  }
  // A stray NUL byte would end the text early and hide the rest of the file
  // from the reader, though the writer keeps and rewrites those lines: read
  // it as a blank so both see the same lines.
  for (size_t i = 0; i < length; ++i)
    if (text[i] == 0) text[i] = ' ';
  struct stat st;
  bool tracked = stat(path, &st) == 0 && s_load.chain_depth <= kConfigMaxIncludeDepth;
  if (tracked) {
    if (s_load.seen_count <= kConfigMaxIncludes) s_load.seen[s_load.seen_count++] = ConfigFileId{st.st_dev, st.st_ino};
    s_load.chain[s_load.chain_depth++] = ConfigFileId{st.st_dev, st.st_ino};
  }
  const bool quiet = v.visit != nullptr;
  int section = kCfgSecNone;
  std::string section_name;
  int lineno = 0;
  char* cursor = text;
  while (cursor) {
    char* line = NextLineStripComments(&cursor);
    if (!line) break;
    ++lineno;
    if (!*line) continue;
    if (line[0] == '[') {
      // "[Graphics" and "[Graphics] more" name no section, as for the
      // launcher's writer: nothing below them is read or written.
      std::string_view name;
      const bool named = text_section_header(line, &name) == TextHeader::kNamed;
      section = named ? section_of(name) : kCfgSecInvalid;
      section_name.assign(named ? name : std::string_view());
      if (section == kCfgSecInvalid) {
        const std::string note = header_note(line, named);
        if (!quiet)
          say_line(path, lineno, note);
        else
          v.visit(v.user, path, lineno, line, nullptr, nullptr, note.c_str());
      }
      continue;
    }
    if (const char* rest = SkipPrefix(line, "!include ")) {
      char* name_cursor = const_cast<char*>(rest);
      char* name = NextPossiblyQuotedString(&name_cursor);
      // An absolute name stands as it is; a relative one is taken from the
      // including file's folder.
      std::string resolved;
      if (name && is_absolute(name)) {
        resolved = name;
      } else {
        char* joined = ReplaceFilenameWithNewPath(path, name ? name : "");
        resolved = joined;
        std::free(joined);
      }
      std::string why = include_refusal(resolved.c_str(), depth);
      if (!why.empty() || depth + 1 > kConfigMaxIncludeDepth) {
        if (!quiet) warn_unreadable(resolved, why);
      } else if (!walk_file(resolved.c_str(), depth + 1, v) && !quiet) {
        warn_unreadable(resolved, s_read_failure);
      }
      continue;
    }
    s_section_name = section_name.c_str();
    if (quiet) {
      if (section == kCfgSecInvalid) continue;
      const std::string whole = line;
      char* value = section == kCfgSecNone ? nullptr : SplitKeyValue(line);
      const std::string note = section == kCfgSecNone || !value
                                   ? stray_note(whole.c_str(), section == kCfgSecNone)
                                   : line_note(section, line, value);
      v.visit(v.user, path, lineno, section_name.c_str(), value ? line : whole.c_str(), value,
              note.empty() ? nullptr : note.c_str());
      continue;
    }
    if (section == kCfgSecInvalid) continue;
    // Said as the launcher's footer says it: "<file>:<line>: <note>".
    const std::string whole = line;
    char* value = section == kCfgSecNone ? nullptr : SplitKeyValue(line);
    if (!value) {
      say_line(path, lineno, stray_note(whole.c_str(), section == kCfgSecNone));
      continue;
    }
    if (HandleIniConfig(section, line, value)) {
      if (!s_notice.empty()) say_line(path, lineno, s_notice);
      continue;
    }
    say_line(path, lineno, refused_note(line, value));
  }
  std::free(text);
  s_section_name = "";
  if (tracked) --s_load.chain_depth;
  s_read_failure.clear();
  return true;
}

bool ParseOneConfigFile(const char* path, int depth) { return walk_file(path, depth, ConfigVisitor{nullptr, nullptr}); }

int ConfigWalkFile(const char* path, ConfigLineVisit visit, void* user) {
  if (!visit) return 0;
  return walk_file(path, 0, ConfigVisitor{visit, user}) ? 1 : 0;
}

static void remember_file_rows(const char* path);
static void refresh_file_rows();

void ParseConfigFile(const char* path) {
  if (!path) path = "config.ini";
  g_config.display_aspect = 0;
  g_config.enable_audio = true;
  g_config.audio_freq = 32040;
  g_config.audio_channels = 2;
  g_config.audio_samples = 512;
  g_config.skip_launcher = false;
  g_config.interpreter = false;
  g_config.coverage_capture = -1;
  g_config.vsync = 1;
  g_config.rewind_enabled = true;
  g_config.rewind_depth = kRewindDefaultDepth;
  g_config.rewind_interval = kRewindDefaultInterval;
  g_config.volume = 100;
  for (int i = 0; i < 8; ++i) {
    g_config.enable_gamepad[i] = i < 2;
    g_config.source_player[i] = i == 0 ? 1 : 0;
    s_player_src_seen[i] = false;
  }
  g_config.gamepad_deadzone = 3277;
  s_deadzone_migrated = false;
  s_renderer_kept = false;
  HostCommandsReset();
  s_said = ConfigSaid{};
  if (!ParseOneConfigFile(path, 0)) {
    if (s_read_failure.empty()) {
      std::fprintf(stderr, "Warning: Unable to read config file %s\n", path);
    } else {
      // A pipe, a folder or a file too large there: said in the launcher's
      // words, on standard error and on the display.
      const std::string text = launcher_config_unreadable_words(path, s_read_failure);
      std::fprintf(stderr, "%s\n", text.c_str());
      s_said = ConfigSaid{text, 0};
    }
  }
  say_on_display(path);
  HostCommandsAddDefaults();
  remember_file_rows(path);
}

bool ParseConfigFileOnTop(const char* path) {
  s_said = ConfigSaid{};
  bool ok = ParseOneConfigFile(path, 0);
  if (!ok && !s_read_failure.empty()) warn_unreadable(path, s_read_failure);
  say_on_display(path);
  HostCommandsAddDefaults();
  refresh_file_rows();
  return ok;
}

// ---- writing ----

struct KvsRow {
  const char* section;
  const char* key;
  char value[600];
  bool done;
};

static void set_row(std::vector<KvsRow>& rows, const char* key, const char* value) {
  for (KvsRow& r : rows)
    if (!std::strcmp(r.key, key)) {
      std::snprintf(r.value, sizeof r.value, "%s", value);
      return;
    }
  Die("WriteConfigFile: no kvs row for the requested key");
}

static std::vector<KvsRow> build_rows() {
  static const char* const kLayout[][2] = {
      {"Graphics", "WindowScale"},  {"Graphics", "Fullscreen"},     {"Graphics", "DisplayAspect"},
      {"Graphics", "OutputMethod"}, {"Graphics", "LinearFiltering"}, {"Graphics", "IntegerScale"},
      {"Graphics", "Shader"},       {"Graphics", "Widescreen"},     {"Sound", "EnableAudio"},
      {"Sound", "AudioFreq"},       {"GamepadMap", "EnableGamepad1"}, {"GamepadMap", "EnableGamepad2"},
      {"General", "SkipLauncher"},  {"GamepadMap", "GamepadDeadzone"}, {"Netplay", "PlayerName"},
      {"Graphics", "FrameBlend"},   {"Graphics", "VSync"},          {"Graphics", "Renderer"},
      {"General", "RunAhead"},      {"Sound", "Volume"},            {"Controller", "SourceP1"},
      {"Controller", "SourceP2"},   {"GamepadMap", "EnableGamepad3"}, {"Controller", "SourceP3"},
      {"GamepadMap", "EnableGamepad4"}, {"Controller", "SourceP4"}, {"GamepadMap", "EnableGamepad5"},
      {"Controller", "SourceP5"},   {"GamepadMap", "EnableGamepad6"}, {"Controller", "SourceP6"},
      {"GamepadMap", "EnableGamepad7"}, {"Controller", "SourceP7"}, {"GamepadMap", "EnableGamepad8"},
      {"Controller", "SourceP8"},   {"Rewind", "Enabled"},          {"Rewind", "Depth"},
      {"Rewind", "Interval"},       {"KeyMap", "VolumeUp"},         {"KeyMap", "VolumeDown"},
  };
  std::vector<KvsRow> rows;
  for (const auto& l : kLayout) {
    KvsRow r{};
    r.section = l[0];
    r.key = l[1];
    rows.push_back(r);
  }
  const HostConfig& c = g_config;
  char buf[64];
  auto num = [&](long v) {
    std::snprintf(buf, sizeof buf, "%ld", v);
    return buf;
  };
  set_row(rows, "WindowScale", num(c.window_scale));  // 0: the game picks it, and keeps picking
  set_row(rows, "Fullscreen", num(c.fullscreen));
  set_row(rows, "DisplayAspect", c.display_aspect == 1 ? "8:7" : c.display_aspect == 2 ? "1:1" : "4:3");
  const uint8_t method = s_renderer_kept ? s_kept_output_method : c.output_method;
  const char* renderer = s_renderer_kept ? s_kept_renderer : c.renderer;
  set_row(rows, "OutputMethod", method == 1 ? "SDL-Software" : method == 2 ? "OpenGL" : "SDL");
  set_row(rows, "LinearFiltering", c.linear_filtering ? "1" : "0");
  set_row(rows, "IntegerScale", c.integer_scale ? "1" : "0");
  set_row(rows, "Shader", c.shader ? c.shader : "");
  set_row(rows, "Widescreen", c.widescreen ? "1" : "0");
  set_row(rows, "EnableAudio", num(c.enable_audio));
  set_row(rows, "AudioFreq", num(c.audio_freq));
  set_row(rows, "SkipLauncher", c.skip_launcher ? "1" : "0");
  set_row(rows, "GamepadDeadzone", num(c.gamepad_deadzone));
  set_row(rows, "PlayerName", c.player_name);
  set_row(rows, "FrameBlend", c.frame_blend ? "1" : "0");
  set_row(rows, "VSync", c.vsync == 0 ? "0" : c.vsync == 2 ? "adaptive" : "1");
  set_row(rows, "Renderer", renderer[0] ? renderer : "auto");
  set_row(rows, "RunAhead", num(c.run_ahead));
  set_row(rows, "Volume", num(c.volume));
  set_row(rows, "Enabled", num(c.rewind_enabled));
  set_row(rows, "Depth", num(c.rewind_depth));
  set_row(rows, "Interval", num(c.rewind_interval));
  set_row(rows, "VolumeUp", "Keypad +");
  set_row(rows, "VolumeDown", "Keypad -");
  for (int p = 0; p < 8; ++p) {
    char key[32];
    std::snprintf(key, sizeof key, "EnableGamepad%d", p + 1);
    set_row(rows, key, c.enable_gamepad[p] ? "true" : "false");
    std::snprintf(key, sizeof key, "SourceP%d", p + 1);
    set_row(rows, key, num(c.source_player[p]));
    if (p >= s_pad_seats)
      for (KvsRow& r : rows)
        if (!std::strcmp(r.key, key) || (!std::strncmp(r.key, "EnableGamepad", 13) && r.key[13] == '1' + p))
          r.done = true;
  }
  for (KvsRow& r : rows) {
    if (!s_rewind_keys && !std::strcmp(r.section, "Rewind")) r.done = true;
    if (!ConfigKeyMapMigrated() && !std::strcmp(r.section, "KeyMap")) r.done = true;
  }
  return rows;
}

// What config.ini stands for, row by row, as the game last read or wrote it;
// a migration read at load (GamepadDeadzone = 10000, VolumeUp = Shift+=)
// stands for nothing, so that the next rewrite writes it.
struct FileRows {
  std::string path;
  std::vector<std::string> values;
};
static FileRows s_file_rows;

static void take_file_rows(bool read) {
  s_file_rows.values.clear();
  for (const KvsRow& r : build_rows()) {
    const bool migrated = read && ((!std::strcmp(r.key, "GamepadDeadzone") && s_deadzone_migrated) ||
                                   (!std::strcmp(r.section, "KeyMap") && ConfigKeyMapMigrated()));
    s_file_rows.values.push_back(migrated ? std::string() : std::string(r.value));
  }
}

static void remember_file_rows(const char* path) {
  s_file_rows.path = path;
  take_file_rows(true);
}

// config.local.ini read on top: the rows now stand for both files.
static void refresh_file_rows() {
  if (!s_file_rows.path.empty()) take_file_rows(true);
}

// One rewrite through the launcher's line-preserving writer: every row is
// set where the file has it (an active line first, so a commented line above
// it never leaves the old value in force; else a commented one), or added
// after the last line of its section; every other line stays as it was.
bool WriteConfigFile(const char* path, std::string* why_not) {
  if (!path) path = "config.ini";
  auto refused = [&](const std::string& why) {
    std::fprintf(stderr, "Warning: unable to write config file %s (%s)\n", path, why.c_str());
    if (why_not) *why_not = std::string("cannot write ") + path + ": " + why;
    return false;
  };
  std::vector<KvsRow> rows = build_rows();
  // A row whose value is what the file already stands for is left as the
  // player wrote it: WindowScale = banana, Volume = 200 held to 100.
  if (s_file_rows.path == path)
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].value == s_file_rows.values[i]) rows[i].done = true;
  LauncherIniDoc doc;
  // A file that is there but cannot be read (a pipe, a folder, one too large)
  // is never replaced: it is not ours to overwrite.
  if (access(path, F_OK) == 0) {
    std::string why;
    size_t len = 0;
    char* text = ReadPlayerFile(path, kSettingsFileMaxBytes, &len, &why);
    if (!text) return refused(why);
    launcher_ini_doc_split(text, len, &doc);
    std::free(text);
  }
  // The MSU-1 lines of [Sound], commented out or not, are dropped.
  launcher_ini_doc_remove_key(&doc, "Sound", "Msu1Enabled");
  launcher_ini_doc_remove_key(&doc, "Sound", "Msu1Dir");
  for (const KvsRow& r : rows)
    if (!r.done) launcher_ini_doc_set(&doc, r.section, r.key, r.value);
  std::string out = launcher_ini_doc_text(doc);
  std::string why;
  if (!file_replace(path, out.data(), out.size(), &why)) return refused(why);
  s_file_rows.path = path;
  take_file_rows(false);
  return true;
}

// ---- the built-in config.ini ----

#define KV_CONFIG_HEAD                                                                        \
  "[General]\n"                                                                               \
  "# Automatically save state on quit and reload on start, in slot 1 (the\n"                  \
  "# slot F1 loads and Shift+F1 saves). A slot 1 that cannot be loaded (from\n"               \
  "# a newer build or another image) is kept beside it as a dated .bak first\n"               \
  "Autosave = 0\n"                                                                            \
  "\n"                                                                                        \
  "# Disable the SDL_Delay that happens each frame (slightly better\n"                        \
  "# perf if your display is set to exactly 60hz)\n"                                          \
  "DisableFrameDelay = 0\n"                                                                   \
  "\n"                                                                                        \
  "[Graphics]\n"                                                                              \
  "# Window size (Auto or WidthxHeight)\n"                                                    \
  "WindowSize = Auto\n"                                                                       \
  "\n"                                                                                        \
  "# Fullscreen mode (0=windowed, 1=desktop fullscreen, 2=fullscreen w/mode change)\n"        \
  "Fullscreen = 0\n"                                                                          \
  "\n"                                                                                        \
  "# Window scale (1=100%, 2=200%, 3=300%, etc.)\n"                                           \
  "WindowScale = 3\n"                                                                         \
  "\n"                                                                                        \
  "# How the picture reaches the window: SDL (SDL picks its renderer),\n"                     \
  "# SDL-Software, or OpenGL (shaders and screenshots need it)\n"                             \
  "OutputMethod = SDL\n"                                                                      \
  "\n"                                                                                        \
  "# A renderer by name (opengl, software, or an SDL driver such as vulkan)\n"                \
  "# wins over OutputMethod; auto defers to it. One that cannot start here\n"                 \
  "# gives way to SDL's own pick, and the game says so on the screen.\n"                      \
  "Renderer = auto\n"                                                                         \
  "\n"                                                                                        \
  "# Use the optimized SNES PPU implementation\n"                                             \
  "NewRenderer = 1\n"                                                                         \
  "\n"                                                                                        \
  "# Don't keep the aspect ratio\n"                                                           \
  "IgnoreAspectRatio = 0\n"                                                                   \
  "\n"                                                                                        \
  "# Whole-number zoom keeps every pixel sharp\n"                                             \
  "IntegerScale = 1\n"                                                                        \
  "\n"                                                                                        \
  "# Remove the sprite limits per scan line\n"                                                \
  "NoSpriteLimits = 1\n"                                                                      \
  "\n"                                                                                        \
  "# Widescreen presentation: this title offers no widescreen frame, so\n"                    \
  "# the setting changes nothing here\n"                                                      \
  "Widescreen = 0\n"                                                                          \
  "\n"                                                                                        \
  "[Sound]\n"                                                                                 \
  "EnableAudio = 1\n"                                                                         \
  "\n"                                                                                        \
  "# 0..100; VolumeUp / VolumeDown move it in 5% steps and show a bar.\n"                     \
  "Volume = 100\n"                                                                            \
  "\n"                                                                                        \
  "# Output rate in Hz\n"                                                                     \
  "AudioFreq = 32000\n"                                                                       \
  "\n"                                                                                        \
  "# Not used: the output is always stereo, and the device takes one\n"                       \
  "# emulated frame of sound per block whatever AudioSamples says (the\n"                     \
  "# value is only shown in the log)\n"                                                       \
  "AudioChannels = 2\n"                                                                       \
  "AudioSamples = 512\n"                                                                      \
  "\n"                                                                                        \
  "[Rewind]\n"                                                                                \
  "# The Rewind key opens a filmstrip of the last seconds of play: Depth\n"                   \
  "# snapshots (2..600) taken every Interval frames (1..60); the defaults\n"                  \
  "# keep 6 seconds. A ring of more than 100 MB is said on the screen.\n"                     \
  "Enabled = 1\n"                                                                             \
  "Depth = 60\n"                                                                              \
  "Interval = 6\n"                                                                            \
  "\n"                                                                                        \
  "[Netplay]\n"                                                                               \
  "# A name for online play: this title has no online play, so nothing\n"                     \
  "# uses it\n"                                                                               \
  "PlayerName = \n"                                                                           \
  "\n"                                                                                        \
  "[KeyMap]\n"                                                                                \
  "# This section is for system-level shortcuts (save/load state,\n"                          \
  "# fullscreen, pause, etc.). The 12 SNES controller buttons live\n"                         \
  "# in keybinds.ini next to the executable.\n"

#define KV_CONFIG_TAIL_SAVE \
  "Save = Shift+F1,Shift+F2,Shift+F3,Shift+F4,Shift+F5,Shift+F6,Shift+F7,Shift+F8,Shift+F9,Shift+F10\n"

#define KV_CONFIG_TAIL                                                                        \
  "\n"                                                                                        \
  "[GamepadMap]\n"                                                                            \
  "# Gamepads are detected automatically; player n reads gamepad slot n\n"                    \
  "# when EnableGamepadn is on.\n"                                                            \
  "EnableGamepad1 = true\n"                                                                   \
  "EnableGamepad2 = true\n"                                                                   \
  "\n"                                                                                        \
  "# Order: Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R\n"                         \
  "Controls =   DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"     \
  "ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"

// The hotkey lines come from the launcher's hotkey table, so the launcher
// shows the keys this text binds.
static std::string default_ini_text(bool state_menu) {
  std::string text = KV_CONFIG_HEAD;
  for (int i : kHotkeyDefaultTextOrder) {
    text += kHotkeyKey[i];
    text += " = ";
    text += launcher_hotkey_default(i, state_menu);
    text += '\n';
  }
  text += state_menu ? "Load = F1,F2,F3,F4,F5,F6,F11,F12,F9,F10\n"
                     : "Load =      F1,     F2,     F3,     F4,     F5,     F6,     F7,     F8,     F9,     F10\n";
  text += KV_CONFIG_TAIL_SAVE;
  text += "# Screenshots need OutputMethod = OpenGL; they go to screenshots/ beside\n";
  text += "# saves/ (the executable's folder, unless --config names a file).\n";
  text += "Screenshot = PrintScreen\n";
  text += KV_CONFIG_TAIL;
  return text;
}

const char* ConfigDefaultIniText(bool state_menu) {
  static const std::string kPlain = default_ini_text(false), kStateMenu = default_ini_text(true);
  return state_menu ? kStateMenu.c_str() : kPlain.c_str();
}
