#include "host/qvr_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_commands.h"
#include "host/host_report.h"
#include "host/util.h"

HostConfig g_config;

static int s_pad_seats = 2;
static bool s_rewind_keys;
static bool s_deadzone_migrated;
static bool s_player_src_seen[8];

void ConfigSetPadSeats(int seats) { s_pad_seats = seats < 2 ? 2 : seats > 8 ? 8 : seats; }
int ConfigPadSeats() { return s_pad_seats; }
void ConfigEnableRewindKeys() { s_rewind_keys = true; }
bool ConfigDeadzoneMigrated() { return s_deadzone_migrated; }
bool ConfigHasPlayerSource(int n) { return n >= 0 && n < 8 && s_player_src_seen[n]; }

// ---- values ----

// Why the last value HandleIniConfig refused was refused, when it was out of
// range; the reader adds it to the line's message.
static char s_refusal[128];

// A leading decimal number with an optional sign (none reads as 0), refused
// outside lo..hi: a value the program cannot honour never reaches it.
static bool parse_ranged(const char* v, long long lo, long long hi, long long* out) {
  errno = 0;
  long long n = std::strtoll(v ? v : "", nullptr, 10);
  if (errno == ERANGE || n < lo || n > hi) {
    std::snprintf(s_refusal, sizeof s_refusal, "%s is outside %lld..%lld", v, lo, hi);
    return false;
  }
  *out = n;
  return true;
}

template <typename T>
static bool set_ranged(T* field, const char* v, long long lo, long long hi) {
  long long n;
  if (!parse_ranged(v, lo, hi, &n)) return false;
  *field = (T)n;
  return true;
}

static bool set_bool(bool* field, const char* v) { return ParseBool(v, field); }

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

static bool parse_window_size(const char* v) {
  if (StringEqualsNoCase(v, "Auto")) {
    g_config.window_width = 0;
    g_config.window_height = 0;
    return true;
  }
  char* end;
  errno = 0;
  long long w = std::strtoll(v, &end, 10);
  if (errno == ERANGE || w < 0 || w > kConfigMaxWindowSide) {
    std::snprintf(s_refusal, sizeof s_refusal, "a width of %.*s is outside 0..%d", (int)(end - v), v,
                  kConfigMaxWindowSide);
    return false;
  }
  if (*end != 'x' || end[1] < '0' || end[1] > '9') {
    g_config.window_width = (int32_t)w;
    return false;
  }
  long long h;
  if (!parse_ranged(end + 1, 0, kConfigMaxWindowSide, &h)) {
    std::snprintf(s_refusal, sizeof s_refusal, "a height of %.40s is outside 0..%d", end + 1, kConfigMaxWindowSide);
    return false;
  }
  g_config.window_width = (int32_t)w;
  g_config.window_height = (int32_t)h;
  return true;
}

static bool parse_vsync(const char* v) {
  if (StringEqualsNoCase(v, "adaptive") || !std::strcmp(v, "2")) {
    g_config.vsync = 2;
    return true;
  }
  bool b;
  if (!ParseBool(v, &b)) return false;
  g_config.vsync = b ? 1 : 0;
  return true;
}

static bool parse_display_aspect(const char* v) {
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
  s_refusal[0] = 0;
  if (!key || !value) return false;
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
      if (StringEqualsNoCase(key, "OutputMethod")) {
        g_config.output_method = StringEqualsNoCase(value, "SDL-Software") ? 1
                                 : StringEqualsNoCase(value, "OpenGL")     ? 2
                                                                           : 0;
        return true;
      }
      if (StringEqualsNoCase(key, "Shader")) {
        g_config.shader = *value ? keep_text(value) : nullptr;
        return true;
      }
      return false;
    }
    case kCfgSecSound:
      if (StringEqualsNoCase(key, "Volume")) {
        long long v;
        if (!parse_ranged(value, INT32_MIN, INT32_MAX, &v)) return false;
        g_config.volume = v < 0 ? 0 : v > 100 ? 100 : (int32_t)v;
        return true;
      }
      if (StringEqualsNoCase(key, "EnableAudio")) return set_bool(&g_config.enable_audio, value);
      if (StringEqualsNoCase(key, "AudioFreq"))
        return set_ranged(&g_config.audio_freq, value, kConfigMinAudioFreq, kConfigMaxAudioFreq);
      if (StringEqualsNoCase(key, "AudioSamples")) {
        uint16_t n = 0;
        if (!set_ranged(&n, value, kConfigMinAudioSamples, kConfigMaxAudioSamples)) return false;
        if (n & (n - 1)) {
          std::snprintf(s_refusal, sizeof s_refusal, "%s is not a power of two", value);
          return false;
        }
        g_config.audio_samples = n;
        return true;
      }
      if (StringEqualsNoCase(key, "AudioChannels")) return set_ranged(&g_config.audio_channels, value, 1, 2);
      return false;
    case kCfgSecGeneral:
      if (StringEqualsNoCase(key, "RunAhead")) return set_ranged(&g_config.run_ahead, value, 0, kConfigMaxRunAhead);
      if (StringEqualsNoCase(key, "Autosave")) {
        long long v;
        if (!parse_ranged(value, INT32_MIN, INT32_MAX, &v)) return false;
        g_config.autosave = v != 0;
        return true;
      }
      if (StringEqualsNoCase(key, "DisplayPerfInTitle")) return set_bool(&g_config.display_perf_in_title, value);
      if (StringEqualsNoCase(key, "DisableFrameDelay")) return set_bool(&g_config.disable_frame_delay, value);
      if (StringEqualsNoCase(key, "SkipLauncher")) return set_bool(&g_config.skip_launcher, value);
      if (StringEqualsNoCase(key, "Interpreter")) return set_bool(&g_config.interpreter, value);
      if (StringEqualsNoCase(key, "EnableSnes9xOracle")) {
        bool ignored;
        return ParseBool(value, &ignored);
      }
      return false;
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
      return HostCommandsGamepadLine(key, value);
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
      }
      return true;
    }
    case kCfgSecControllerProfile:
      return true;
    case kCfgSecVideo:
      if (handle_video_shared(key, value)) return true;
      if (StringEqualsNoCase(key, "FrameBlend") || StringEqualsNoCase(key, "VSync")) return false;
      if (StringEqualsNoCase(key, "RunAhead")) return set_ranged(&g_config.run_ahead, value, 0, kConfigMaxRunAhead);
      if (StringEqualsNoCase(key, "LinearFilter")) return set_bool(&g_config.linear_filtering, value);
      return true;
    case kCfgSecRewind:
      if (StringEqualsNoCase(key, "Enabled")) return set_bool(&g_config.rewind_enabled, value);
      if (StringEqualsNoCase(key, "Depth")) return set_ranged(&g_config.rewind_depth, value, 1, kConfigMaxRewindDepth);
      if (StringEqualsNoCase(key, "Interval"))
        return set_ranged(&g_config.rewind_interval, value, 1, kConfigMaxRewindInterval);
      return true;
    case kCfgSecDiagnostics: {
      bool b;
      if (StringEqualsNoCase(key, "ExposeCoverageMod")) return set_bool(&g_config.expose_coverage_mod, value);
      if (StringEqualsNoCase(key, "CoverageCapture")) {
        if (!ParseBool(value, &b)) return false;
        g_config.coverage_capture = b ? 1 : 0;
        return true;
      }
      return false;
    }
    case kCfgSecKeyMap:
      return HostCommandsKeyMapLine(key, value);
    default:
      return false;
  }
}

// ---- reading ----

static int section_of(const char* header) {
  static const struct {
    const char* text;
    int section;
  } kHeaders[] = {{"[KeyMap]", kCfgSecKeyMap},       {"[Graphics]", kCfgSecGraphics},
                  {"[Sound]", kCfgSecSound},         {"[General]", kCfgSecGeneral},
                  {"[Features]", kCfgSecFeatures},   {"[GamepadMap]", kCfgSecGamepadMap},
                  {"[Netplay]", kCfgSecNetplay},     {"[Controller]", kCfgSecController}};
  for (const auto& h : kHeaders)
    if (StringEqualsNoCase(header, h.text)) return h.section;
  if (StringStartsWithNoCase(header, "[Controller.")) return kCfgSecControllerProfile;
  if (StringEqualsNoCase(header, "[Video]") || StringEqualsNoCase(header, "[Emulation]")) return kCfgSecVideo;
  if (StringEqualsNoCase(header, "[Rewind]")) return kCfgSecRewind;
  if (StringEqualsNoCase(header, "[Diagnostics]")) return kCfgSecDiagnostics;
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

static void warn_unreadable(const std::string& path, const std::string& why) {
  if (why.empty()) std::fprintf(stderr, "Warning: Unable to read %s\n", path.c_str());
  else std::fprintf(stderr, "Warning: Unable to read %s (%s)\n", path.c_str(), why.c_str());
}

bool ParseOneConfigFile(const char* path, int depth) {
  s_read_failure.clear();
  if (!path) return false;
  if (depth == 0) s_load.seen_count = s_load.chain_depth = 0;
  char* text = ReadPlayerFile(path, kSettingsFileMaxBytes, nullptr, &s_read_failure);
  if (!text) {
    if (access(path, F_OK) != 0 && errno == ENOENT) s_read_failure.clear();
    return false;
  }
  struct stat st;
  bool tracked = stat(path, &st) == 0 && s_load.chain_depth <= kConfigMaxIncludeDepth;
  if (tracked) {
    if (s_load.seen_count <= kConfigMaxIncludes) s_load.seen[s_load.seen_count++] = ConfigFileId{st.st_dev, st.st_ino};
    s_load.chain[s_load.chain_depth++] = ConfigFileId{st.st_dev, st.st_ino};
  }
  int section = kCfgSecNone;
  int lineno = 0;
  char* cursor = text;
  while (cursor) {
    char* line = NextLineStripComments(&cursor);
    if (!line) break;
    ++lineno;
    if (!*line) continue;
    if (line[0] == '[') {
      section = section_of(line);
      if (section == kCfgSecInvalid) std::fprintf(stderr, "%s:%d: Invalid .ini section %s\n", path, lineno, line);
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
      if (!why.empty() || depth + 1 > kConfigMaxIncludeDepth) warn_unreadable(resolved, why);
      else if (!ParseOneConfigFile(resolved.c_str(), depth + 1)) warn_unreadable(resolved, s_read_failure);
      continue;
    }
    if (section == kCfgSecInvalid) continue;
    if (section == kCfgSecNone) {
      std::fprintf(stderr, "%s:%d: Expecting [section]\n", path, lineno);
      continue;
    }
    char* value = SplitKeyValue(line);
    if (!value) {
      std::fprintf(stderr, "%s:%d: Expecting 'key=value'\n", path, lineno);
      continue;
    }
    if (HandleIniConfig(section, line, value)) continue;
    if (s_refusal[0]) std::fprintf(stderr, "%s:%d: Can't parse '%s': %s\n", path, lineno, line, s_refusal);
    else std::fprintf(stderr, "%s:%d: Can't parse '%s'\n", path, lineno, line);
  }
  std::free(text);
  if (tracked) --s_load.chain_depth;
  s_read_failure.clear();
  return true;
}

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
  g_config.rewind_depth = 60;
  g_config.rewind_interval = 6;
  g_config.volume = 100;
  for (int i = 0; i < 8; ++i) {
    g_config.enable_gamepad[i] = i < 2;
    g_config.source_player[i] = i == 0 ? 1 : 0;
    s_player_src_seen[i] = false;
  }
  g_config.gamepad_deadzone = 3277;
  s_deadzone_migrated = false;
  HostCommandsReset();
  if (!ParseOneConfigFile(path, 0)) {
    if (s_read_failure.empty()) std::fprintf(stderr, "Warning: Unable to read config file %s\n", path);
    else std::fprintf(stderr, "Warning: Unable to read config file %s (%s)\n", path, s_read_failure.c_str());
  }
  HostCommandsAddDefaults();
}

bool ParseConfigFileOnTop(const char* path) {
  bool ok = ParseOneConfigFile(path, 0);
  if (!ok && !s_read_failure.empty()) warn_unreadable(path, s_read_failure);
  HostCommandsAddDefaults();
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
  set_row(rows, "WindowScale", num(c.window_scale ? c.window_scale : 3));
  set_row(rows, "Fullscreen", num(c.fullscreen));
  set_row(rows, "DisplayAspect", c.display_aspect == 1 ? "8:7" : c.display_aspect == 2 ? "1:1" : "4:3");
  set_row(rows, "OutputMethod", c.output_method == 1 ? "SDL-Software" : c.output_method == 2 ? "OpenGL" : "SDL");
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
  set_row(rows, "Renderer", c.renderer[0] ? c.renderer : "auto");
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

// The key, after blanks and an optional "#" with blanks, then blanks and "=".
static bool line_sets_key(const char* line, const char* key) {
  const char* s = line;
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '#') {
    ++s;
    while (*s == ' ' || *s == '\t') ++s;
  }
  const char* rest = StringStartsWithNoCase(s, key);
  if (!rest) return false;
  while (*rest == ' ' || *rest == '\t') ++rest;
  return *rest == '=';
}

// Lines the writer adds end as the file's own lines do (CRLF or LF); a kept
// last line without an end gets one before anything follows it.
static void end_open_line(std::string& out, const char* eol) {
  if (!out.empty() && out.back() != '\n') out += eol;
}

static void append_row(std::string& out, KvsRow& r, const char* eol) {
  end_open_line(out, eol);
  out += r.key;
  out += " = ";
  out += r.value;
  out += eol;
  r.done = true;
}

static void flush_section(std::string& out, std::vector<KvsRow>& rows, const std::string& section, const char* eol) {
  for (KvsRow& r : rows)
    if (!r.done && StringEqualsNoCase(r.section, section.c_str())) append_row(out, r, eol);
}

// Writes text to a new file beside the target and renames it over the
// target: a crash or a full disk leaves the old file or the new one, never a
// cut one. A symbolic link keeps pointing at the file it named; the file
// keeps its permissions.
static bool replace_file(const char* path, const std::string& text) {
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat lst;
  if (lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(path, resolved)) target = resolved;
  struct stat st;
  mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  std::string tmp = target + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  if (fchmod(fd, mode) != 0) {
  }  // the new file then keeps mkstemp's owner-only mode
  bool ok = true;
  for (size_t off = 0; ok && off < text.size();) {
    ssize_t w = write(fd, text.data() + off, text.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else off += (size_t)w;
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

void WriteConfigFile(const char* path) {
  if (!path) path = "config.ini";
  std::vector<KvsRow> rows = build_rows();
  size_t len = 0;
  char* text = nullptr;
  // A file that is there but cannot be read (a pipe, a folder, one too large)
  // is never replaced: it is not ours to overwrite.
  if (access(path, F_OK) == 0) {
    std::string why;
    text = ReadPlayerFile(path, kSettingsFileMaxBytes, &len, &why);
    if (!text) {
      std::fprintf(stderr, "Warning: unable to write config file %s (%s)\n", path, why.c_str());
      return;
    }
  }
  std::string out;
  std::string section;
  // The file's line end, from its first line.
  const char* eol = "\n";
  if (const char* nl = text ? static_cast<const char*>(std::memchr(text, '\n', len)) : nullptr)
    if (nl > text && nl[-1] == '\r') eol = "\r\n";
  size_t pos = 0;
  while (text && pos < len) {
    size_t end = pos;
    while (end < len && text[end] != '\n') ++end;
    size_t n = end - pos;
    if (n && text[pos + n - 1] == '\r') --n;
    std::string line(text + pos, n);  // whole, however long
    // The line as it stands in the file, its end included: lines the writer
    // does not own are kept byte for byte.
    std::string raw(text + pos, (end < len ? end + 1 : len) - pos);
    pos = end < len ? end + 1 : len;

    const char* s = line.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '[') {
      flush_section(out, rows, section, eol);
      const char* close = std::strchr(s + 1, ']');
      size_t sl = close ? (size_t)(close - (s + 1)) : std::strlen(s + 1);
      section.assign(s + 1, sl > 63 ? 63 : sl);
      end_open_line(out, eol);
      out += raw;
      continue;
    }
    bool replaced = false;
    if (!section.empty()) {
      for (KvsRow& r : rows) {
        if (r.done || !StringEqualsNoCase(r.section, section.c_str()) || !line_sets_key(line.c_str(), r.key)) continue;
        append_row(out, r, eol);
        replaced = true;
        break;
      }
      if (!replaced && StringEqualsNoCase(section.c_str(), "Sound") &&
          (line_sets_key(line.c_str(), "Msu1Enabled") || line_sets_key(line.c_str(), "Msu1Dir")))
        continue;
    }
    if (replaced) continue;
    out += raw;
  }
  std::free(text);
  flush_section(out, rows, section, eol);
  for (KvsRow& r : rows) {
    if (r.done) continue;
    end_open_line(out, eol);
    out += eol;
    out += "[";
    out += r.section;
    out += "]";
    out += eol;
    flush_section(out, rows, r.section, eol);
  }
  if (!replace_file(path, out)) std::fprintf(stderr, "Warning: unable to write config file %s\n", path);
}

// ---- the built-in config.ini ----

#define KV_CONFIG_HEAD                                                                        \
  "[General]\n"                                                                               \
  "# Automatically save state on quit and reload on start\n"                                  \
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
  "[Sound]\n"                                                                                 \
  "EnableAudio = 1\n"                                                                         \
  "\n"                                                                                        \
  "# 0..100; VolumeUp / VolumeDown move it in 5% steps and show a bar.\n"                     \
  "Volume = 100\n"                                                                            \
  "\n"                                                                                        \
  "AudioFreq = 32000\n"                                                                       \
  "AudioChannels = 2\n"                                                                       \
  "AudioSamples = 512\n"                                                                      \
  "\n"                                                                                        \
  "[KeyMap]\n"                                                                                \
  "# This section is for system-level shortcuts (save/load state,\n"                          \
  "# fullscreen, pause, etc.). The 12 SNES controller buttons live\n"                         \
  "# in keybinds.ini next to the executable.\n"                                               \
  "Fullscreen = Alt+Return\n"                                                                 \
  "Reset = Ctrl+r\n"                                                                          \
  "Pause = Shift+p\n"                                                                         \
  "PauseDimmed = p\n"                                                                         \
  "Turbo = Tab\n"                                                                             \
  "WindowBigger = Ctrl+Up\n"                                                                  \
  "WindowSmaller = Ctrl+Down\n"                                                               \
  "VolumeUp = Keypad +\n"                                                                     \
  "VolumeDown = Keypad -\n"                                                                   \
  "DisplayPerf = f\n"                                                                         \
  "ToggleRenderer = r\n"

#define KV_CONFIG_TAIL                                                                        \
  "Save = Shift+F1,Shift+F2,Shift+F3,Shift+F4,Shift+F5,Shift+F6,Shift+F7,Shift+F8,Shift+F9,Shift+F10\n" \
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

static const char kDefaultConfigIniContent[] =
    KV_CONFIG_HEAD
    "SaveStateMenu = F11\n"
    "Rewind = F12\n"
    "Load =      F1,     F2,     F3,     F4,     F5,     F6,     F7,     F8,     F9,     F10\n" KV_CONFIG_TAIL;

static const char kStateMenuConfigIniContent[] =
    KV_CONFIG_HEAD
    "SaveStateMenu = F7\n"
    "Rewind = F8\n"
    "Load = F1,F2,F3,F4,F5,F6,F11,F12,F9,F10\n" KV_CONFIG_TAIL;

const char* ConfigDefaultIniText(bool state_menu) {
  return state_menu ? kStateMenuConfigIniContent : kDefaultConfigIniContent;
}
