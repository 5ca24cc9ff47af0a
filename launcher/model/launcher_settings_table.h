// The config.ini keys the launcher bridges into the game settings record:
// one table of section, key, field, kind, range and the descriptor offer
// that gates the row. Load reads them when the launcher opens; save writes
// back only the keys the player changed, one line each, through the
// line-preserving writer. Both work for the SNES system only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ranged_number.h"

struct TrovikLauncherCSettings;
struct TrovikLauncherCConfig;

enum LauncherSettingKind {
  kSettingInt = 0,
  kSettingBool = 1,
  kSettingText = 2,
  kSettingOutputMethod = 3,
  kSettingVsync = 4,
  kSettingAspect = 5,
};

struct LauncherSettingRow {
  const char* section;
  const char* key;
  size_t field;     // offset in TrovikLauncherCSettings
  size_t capacity;  // texts: bytes of the field
  int offer;        // offset of the descriptor's offered flag, -1 always offered
  int kind;
  int32_t min, max;
};

constexpr int kSettingsCount = 26;
extern const LauncherSettingRow kSettings[kSettingsCount];

// The row of a section's key (both ignoring case), offered or not; null when
// the launcher keeps no such key.
const LauncherSettingRow* launcher_settings_row(const char* section, const char* key);

void launcher_settings_load(TrovikLauncherCSettings* settings, const TrovikLauncherCConfig* config);
void launcher_settings_save(const TrovikLauncherCSettings* now, const TrovikLauncherCSettings* old,
                            const TrovikLauncherCConfig* config);
int launcher_settings_supported(const TrovikLauncherCConfig* config);
// What the launcher hands back: every field that stands for a config.ini
// line (the table's, and the renderer index, integer scaling and the other
// players' sources and dead zones) still as it was when the launcher opened
// gets the value the host handed in, not the one the model made of it.
void launcher_settings_keep_untouched(TrovikLauncherCSettings* out, const TrovikLauncherCSettings* opened,
                                      const TrovikLauncherCSettings* handed);
// Texts equal ignoring ASCII case.
int equal(const char* a, const char* b);

// Converts a value text by a row's kind and range: false when refused; an
// integer outside the row's range is held to it (*how, when given, tells
// which).
bool launcher_setting_parse(const LauncherSettingRow& row, const char* value, int32_t* out,
                            RangedRead* how = nullptr);
// The text a row writes for an integer value.
const char* launcher_setting_format(const LauncherSettingRow& row, int32_t value, char* buf, size_t size);
