// The SNES gamepad maps of players 1 and 2 in config.ini [GamepadMap]
// ("Controls", "ControlsP2": twelve input names in the order Up, Down,
// Left, Right, Select, Start, A, B, X, Y, L, R) and the launcher's pad
// profiles in [Controller.<GUID>] sections, which the game ignores.
#pragma once

#include <cstddef>

struct LauncherModel;
struct LauncherPadInfo;

constexpr int kSnesMapSlots = 12;
typedef char SnesGamepadMap[kSnesMapSlots][48];

extern const char* const kSnesGamepadDefaultControls[kSnesMapSlots];
// UI button i shows config slot kSnesUiToGamepadConfig[i].
extern const int kSnesUiToGamepadConfig[12];

// Fills map with the defaults, then with what config.ini holds for the
// player (index 0 or 1).
void snes_gamepad_read_config_order(int index, SnesGamepadMap map);
void snes_gamepad_write_config_order(int index, const SnesGamepadMap map);
void snes_gamepad_reset_player(int index);
void snes_gamepad_set_button(LauncherModel* m, int index, int ui, int kind, int code, int sign);
// The display label of an input name ("Lb" "L1", "DpadUp" "D-Pad Up", ...).
void snes_gamepad_label(const char* name, char out[32]);
// 1 when [Controller.<guid>] holds key with a non-empty value (copied).
int snes_profile_get(const char* guid, const char* key, char* out, size_t size);

void launcher_binds_save_snes_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player);
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherPadInfo* pads, int count);
int launcher_binds_snes_profile_exists(LauncherModel* m, int player);

// The pad labels of player index 0/1 in UI order from config.ini.
void snes_gamepad_fill_labels(LauncherModel* m, int index);
