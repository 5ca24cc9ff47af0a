// Constant records describing one console family to the launcher: pad
// buttons, players, key slots, pad modes, panels, hotkeys and file patterns.
#pragma once

#include <cstdint>

struct TrovikLauncherCConfig;

struct SystemProfileButton {
  const char* name;
  int code;
};

struct SystemProfilePadMode {
  int mode_id;
  const char* label;
  int button_count;
  int spare;
};

struct SystemProfile {
  const char* id;
  const char* label;
  const char* second_id;
  const char* media_noun;
  const SystemProfileButton* buttons;
  int button_count;
  const char* pad_picture;
  const char* analog_pad_picture;
  const char* digital_pad_picture;
  int max_players;
  int second_player_word;
  int key_slots;
  const SystemProfilePadMode* pad_modes;
  int pad_mode_count;
  int pad_mode_word;
  const int* gamepad_bind_order;
  int layout_words[2];
  int pak_ports;
  int save_kind[2];
  int (*card_present)(const char* path);
  int capability[16];
  int ws_cells;
  int disc_media;
  int (*region_probe)(const char* path, char* region, int size);
  uint32_t hotkey_mask;
  const char* const* dashboard_panels;  // null-ended
  const char* const* settings_panels;   // null-ended
  const char* const* controller_panels; // null-ended
  const char* const* screen_kinds;
  int screen_kind_count;
  const char* const* file_patterns;
  int pattern_count;
  const char* filter_description;
  const char* renderer_labels[2];
  int audio_panel_word;
  const char* brand_picture;
  const char* wordmark_picture;
};

extern const SystemProfile kSystemProfile_vb;
extern const SystemProfile kSystemProfile_smsgg;
extern const SystemProfile kSystemProfileNds;
extern const SystemProfile kSystemProfileGbc;
extern const SystemProfile kSystemProfileGb;
extern const SystemProfile kSystemProfileGenesis;
extern const SystemProfile kSystemProfileNes;
extern const SystemProfile kSystemProfileN64;
extern const SystemProfile kSystemProfileGba;
extern const SystemProfile kSystemProfilePsx;
extern const SystemProfile kSystemProfileSnes;

extern const int kPsxGamepadBindOrder[24];

// The console label text of the SNES profile; the descriptor names it.
extern const char* const kSnesConsoleLabel;

// Picks the profile by the descriptor's console label (case-folded whole
// text); a null descriptor gives "snes".
const SystemProfile* launcher_profile_select(const TrovikLauncherCConfig* config);

// Whole-text equality with ASCII case folding; null equals only null.
bool lps_streq_ci(const char* a, const char* b);
