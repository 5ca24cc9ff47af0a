#include "launcher/model/launcher_settings_table.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ranged_number.h"
#include "base/shown_text.h"
#include "base/text_lines.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_ini_writer.h"
#include "launcher/model/system_profile.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"

#define S_FIELD(f) offsetof(TrovikLauncherCSettings, f)
#define S_SIZE(f) sizeof(TrovikLauncherCSettings::f)
#define C_OFFER(f) (int)offsetof(TrovikLauncherCConfig, f)

const LauncherSettingRow kSettings[kSettingsCount] = {
    {"Graphics", "WindowScale", S_FIELD(window_scale), 0, -1, kSettingInt, 0, 10},  // 0 automatic
    {"Graphics", "Fullscreen", S_FIELD(fullscreen), 0, -1, kSettingInt, 0, 2},
    {"Graphics", "IgnoreAspectRatio", S_FIELD(ignore_aspect_ratio), 0, -1, kSettingBool, 0, 1},
    {"Graphics", "LinearFiltering", S_FIELD(linear_filtering), 0, -1, kSettingBool, 0, 1},
    {"Graphics", "OutputMethod", S_FIELD(output_method), 0, -1, kSettingOutputMethod, 0, 2},
    {"Graphics", "Shader", S_FIELD(shader), S_SIZE(shader), C_OFFER(shader_offered), kSettingText, 0, 0},
    {"Graphics", "DisplayAspect", S_FIELD(display_aspect), 0, C_OFFER(display_aspect_offered), kSettingAspect, 0, 2},
    {"Graphics", "FrameBlend", S_FIELD(frame_blend), 0, C_OFFER(frame_blend_offered), kSettingBool, 0, 1},
    {"Graphics", "VSync", S_FIELD(vsync), 0, C_OFFER(vsync_offered), kSettingVsync, 1, 3},
    {"Graphics", "Renderer", S_FIELD(renderer), S_SIZE(renderer), C_OFFER(renderer_offered), kSettingText, 0, 0},
    {"Sound", "EnableAudio", S_FIELD(audio_enabled), 0, -1, kSettingBool, 0, 1},
    {"Sound", "AudioFreq", S_FIELD(audio_freq), 0, -1, kSettingInt, 11025, 48000},
    {"Sound", "Volume", S_FIELD(volume), 0, -1, kSettingInt, 0, 100},
    {"Sound", "Msu1Enabled", S_FIELD(msu1_enabled), 0, C_OFFER(msu1_offered), kSettingBool, 0, 1},
    {"Sound", "Msu1Dir", S_FIELD(msu1_dir), S_SIZE(msu1_dir), C_OFFER(msu1_offered), kSettingText, 0, 0},
    {"General", "SkipLauncher", S_FIELD(skip_launcher), 0, -1, kSettingBool, 0, 1},
    {"General", "RunAhead", S_FIELD(run_ahead), 0, C_OFFER(run_ahead_offered), kSettingInt, 0, kRunaheadMaxFrames},
    {"Rewind", "Enabled", S_FIELD(rewind_enabled), 0, C_OFFER(rewind_offered), kSettingBool, 0, 1},
    {"Rewind", "Depth", S_FIELD(rewind_depth), 0, C_OFFER(rewind_offered), kSettingInt, kRewindMinDepth, kRewindMaxDepth},
    {"Rewind", "Interval", S_FIELD(rewind_interval), 0, C_OFFER(rewind_offered), kSettingInt, kRewindMinInterval,
     kRewindMaxInterval},
    {"Controller", "SourceP1", S_FIELD(source[0]), 0, -1, kSettingInt, 0, 2},
    {"Controller", "SourceP2", S_FIELD(source[1]), 0, -1, kSettingInt, 0, 2},
    {"GamepadMap", "Deadzone", S_FIELD(deadzone[0]), 0, -1, kSettingInt, 0, 100},
    {"GamepadMap", "DeadzoneP2", S_FIELD(deadzone[1]), 0, -1, kSettingInt, 0, 100},
    {"Controller", "GuidP1", S_FIELD(pad_guid[0]), S_SIZE(pad_guid[0]), -1, kSettingText, 0, 0},
    {"Controller", "GuidP2", S_FIELD(pad_guid[1]), S_SIZE(pad_guid[1]), -1, kSettingText, 0, 0},
};

const LauncherSettingRow* launcher_settings_row(const char* section, const char* key) {
  if (!section || !key) return nullptr;
  for (const LauncherSettingRow& r : kSettings)
    if (equal(r.section, section) && equal(r.key, key)) return &r;
  return nullptr;
}

namespace {

bool offered(const LauncherSettingRow& r, const TrovikLauncherCConfig* c) {
  if (r.offer < 0) return true;
  int32_t flag;
  std::memcpy(&flag, reinterpret_cast<const char*>(c) + r.offer, sizeof flag);
  return flag != 0;
}

int32_t* int_field(TrovikLauncherCSettings* s, const LauncherSettingRow& r) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + r.field);
}
const int32_t* int_field(const TrovikLauncherCSettings* s, const LauncherSettingRow& r) {
  return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + r.field);
}
char* text_field(TrovikLauncherCSettings* s, const LauncherSettingRow& r) {
  return reinterpret_cast<char*>(s) + r.field;
}
const char* text_field(const TrovikLauncherCSettings* s, const LauncherSettingRow& r) {
  return reinterpret_cast<const char*>(s) + r.field;
}

const char* config_file(const TrovikLauncherCConfig* c) {
  return c->config_path && c->config_path[0] ? c->config_path : "config.ini";
}

bool terminated(const char* text, size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

}  // namespace

int equal(const char* a, const char* b) { return lps_streq_ci(a, b) ? 1 : 0; }

int launcher_settings_supported(const TrovikLauncherCConfig* config) {
  if (!config || !config->console_label || !config->console_label[0]) return 0;
  return equal(config->console_label, kSnesConsoleLabel);
}

bool launcher_setting_parse(const LauncherSettingRow& row, const char* value, int32_t* out, RangedRead* how) {
  RangedRead unused;
  if (!how) how = &unused;
  *how = RangedRead::kTaken;
  // The game's rule for such a value: a ';' or '#' starts a comment.
  const std::string v(text_setting_word(value ? value : ""));
  const char* t = v.c_str();
  switch (row.kind) {
    case kSettingInt: {
      long long n = 0;
      *how = ranged_number_read(t, row.min, row.max, &n);
      if (*how == RangedRead::kNotNumber) return false;
      *out = (int32_t)n;
      return true;
    }
    case kSettingBool: {
      if (equal(t, "true")) return *out = 1, true;
      if (equal(t, "false")) return *out = 0, true;
      long long n = 0;  // a switch, not a range: 2 is no answer
      if (ranged_number_read(t, 0, 1, &n) != RangedRead::kTaken) return false;
      *out = (int32_t)n;
      return true;
    }
    case kSettingOutputMethod:
      if (equal(t, "SDL")) return *out = 0, true;
      if (equal(t, "SDL-Software")) return *out = 1, true;
      if (equal(t, "OpenGL")) return *out = 2, true;
      return false;
    case kSettingVsync:
      if (equal(t, "1") || equal(t, "true")) return *out = 1, true;
      if (equal(t, "0") || equal(t, "false")) return *out = 2, true;
      if (equal(t, "adaptive")) return *out = 3, true;
      return false;
    case kSettingAspect:
      for (const char* w : {"4:3", "CRT", "0"})
        if (equal(t, w)) return *out = 0, true;
      for (const char* w : {"8:7", "SquarePixels", "1"})
        if (equal(t, w)) return *out = 1, true;
      for (const char* w : {"1:1", "SquareFrame", "2"})
        if (equal(t, w)) return *out = 2, true;
      return false;
    default:
      return false;
  }
}

const char* launcher_setting_format(const LauncherSettingRow& row, int32_t value, char* buf, size_t size) {
  static const char* const kMethods[] = {"SDL", "SDL-Software", "OpenGL"};
  static const char* const kAspects[] = {"4:3", "8:7", "1:1"};
  switch (row.kind) {
    case kSettingOutputMethod:
      return value >= 0 && value <= 2 ? kMethods[value] : "SDL";
    case kSettingVsync:
      return value == 2 ? "0" : value == 3 ? "adaptive" : "1";
    case kSettingAspect:
      return value >= 0 && value <= 2 ? kAspects[value] : "4:3";
    case kSettingBool:
      return value ? "1" : "0";
    default:
      std::snprintf(buf, size, "%d", value);
      return buf;
  }
}

void launcher_settings_load(TrovikLauncherCSettings* settings, const TrovikLauncherCConfig* config) {
  if (!settings || !launcher_settings_supported(config)) return;
  std::vector<LauncherConfigEntry> entries;
  const char* path = config_file(config);
  launcher_config_entries(path, &entries);
  for (const LauncherConfigEntry& e : entries) {
    const LauncherSettingRow* row = nullptr;
    for (const LauncherSettingRow& r : kSettings)
      if (equal(r.section, e.section.c_str()) && equal(r.key, e.key.c_str()) && offered(r, config)) {
        row = &r;
        break;
      }
    if (!row) continue;
    if (row->kind == kSettingText) {
      if (e.value.size() < row->capacity) std::memcpy(text_field(settings, *row), e.value.c_str(), e.value.size() + 1);
      continue;
    }
    int32_t v;
    if (launcher_setting_parse(*row, e.value.c_str(), &v)) *int_field(settings, *row) = v;
  }
  // The game reads these files too; a value the launcher would save into
  // config.ini but that another file sets would not reach the game.
  char note[256];
  for (const LauncherSettingRow& r : kSettings)
    if (offered(r, config) && launcher_config_override_note_in(entries, path, r.section, r.key, note, sizeof note))
      std::fprintf(stderr, "[vui] [%s] %s: %s; changes made in the launcher do not apply\n", r.section, r.key, note);
}

void launcher_settings_save(const TrovikLauncherCSettings* now, const TrovikLauncherCSettings* old,
                            const TrovikLauncherCConfig* config) {
  if (!now || !old || !launcher_settings_supported(config)) return;
  const char* path = config_file(config);
  // A change that cannot be written (config.ini is a pipe, a folder, not
  // writable) is not lost without a word.
  auto kv_write = [path](const char* section, const char* key, const char* value) {
    if (!launcher_ini_kv_write(path, section, key, value))
      std::fprintf(stderr, "[vui] cannot write [%s] %s = %s into %s: the change is not kept\n", section, key,
                   text_quoted(value).c_str(), file_shown(path).c_str());
  };
  for (const LauncherSettingRow& r : kSettings) {
    if (!offered(r, config)) continue;
    if (r.kind == kSettingText) {
      const char* a = text_field(now, r);
      const char* b = text_field(old, r);
      if (!terminated(a, r.capacity) || !terminated(b, r.capacity) || !std::strcmp(a, b)) continue;
      if (!launcher_ini_text_clean(a, true)) continue;
      kv_write(r.section, r.key, a);
      continue;
    }
    int32_t v = *int_field(now, r);
    if (v == *int_field(old, r) || v < r.min || v > r.max) continue;
    char buf[16];
    kv_write(r.section, r.key, launcher_setting_format(r, v, buf, sizeof buf));
  }
  for (int p = 0; p < 2; ++p)
    if (now->source[p] != old->source[p])
      kv_write("GamepadMap", p ? "EnableGamepad2" : "EnableGamepad1", now->source[p] == 2 ? "true" : "false");
}

void launcher_settings_keep_untouched(TrovikLauncherCSettings* out, const TrovikLauncherCSettings* opened,
                                      const TrovikLauncherCSettings* handed) {
  if (!out || !opened || !handed) return;
  auto keep = [&](size_t field, size_t size) {
    char* o = reinterpret_cast<char*>(out) + field;
    if (!std::memcmp(o, reinterpret_cast<const char*>(opened) + field, size))
      std::memcpy(o, reinterpret_cast<const char*>(handed) + field, size);
  };
  for (const LauncherSettingRow& r : kSettings) keep(r.field, r.kind == kSettingText ? r.capacity : sizeof(int32_t));
  // Beside the table, the host also takes these back.
  keep(S_FIELD(renderer_index), S_SIZE(renderer_index));
  keep(S_FIELD(integer_scale), S_SIZE(integer_scale));
  for (size_t p = 2; p < 8; ++p) {
    keep(S_FIELD(source) + p * sizeof(int32_t), sizeof(int32_t));
    keep(S_FIELD(deadzone) + p * sizeof(int32_t), sizeof(int32_t));
  }
}
