// The bind layer: picks the bind store of the launcher's system profile,
// fills the model's label texts from it and edits it. Under the SNES profile
// keyboard keys live in keybinds.ini, gamepad maps and pad profiles in
// config.ini [GamepadMap] and [Controller.<GUID>], hotkeys in config.ini
// [KeyMap]. The other consoles' profiles use their own stores (PlayStation,
// N64, NES, Genesis, Game Boy); GBA shares the SNES keybinds store.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;
struct LauncherPadInfo;

// Layer state: the two paths given to launcher_binds_load (borrowed).
extern const char* g_launcher_config_path;
extern const char* g_launcher_keybinds_path;

// config.ini as the layer reads and writes it.
const char* launcher_binds_config_path();

// Selection and labels (players are 1-based).
void launcher_binds_load(LauncherModel* m, const char* config_path, const char* binds_path);
void launcher_binds_refresh(LauncherModel* m);
void reload_player_display(LauncherModel* m, int player);

// The key-label rule: 0 "(unbound)", 513-517 "Mouse1".."Mouse5", else SDL's
// scancode name ("(unbound)" when it has none), cut to 31 bytes.
void launcher_binds_key_label(uint32_t code, char out[32]);
// SNES UI order -> keybinds.ini rows, and GBA.
extern const int kKbIndexSnes[12];
extern const int kGbaKbIndex[10];

// Editing entry points.
void launcher_binds_set_button(LauncherModel* m, int player, int button, uint32_t code);
void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, uint32_t code);
void launcher_binds_set_field(LauncherModel* m, int player, int button, int slot, int kind, int value);
void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int kind, int code, int sign);
void launcher_binds_reset_player(LauncherModel* m, int player);
void launcher_binds_set_hotkey(LauncherModel* m, int index, uint32_t keycode, uint32_t modifiers);
// Whether a key chord (an SDL scancode and modifiers) already does something
// in play besides hotkey `index`: another hotkey the game binds, a [KeyMap]
// save, load or screenshot key, or, pressed alone, a player's controller
// key. 1 with "<chord> is already bound to <what>" in out; else 0 and "".
int launcher_binds_hotkey_owner(const LauncherModel* m, int index, uint32_t scancode, uint32_t modifiers, char* out,
                                size_t size);
// The [KeyMap] text of a keycode with SDL modifiers ("Ctrl+Alt+Shift+Name",
// at most 63 bytes); empty when SDL has no name for the key.
void launcher_binds_hotkey_text(uint32_t keycode, uint32_t modifiers, char* out, size_t size);

// Operations of the other consoles' profiles; each does nothing under any
// other profile. The PlayStation queries and the Zapper take no model.
void launcher_binds_set_zapper(bool mouse, bool crosshair);
void launcher_binds_set_camera(LauncherModel* m, int action, uint32_t code);
void launcher_binds_reset_camera(LauncherModel* m);
void launcher_binds_refresh_camera(LauncherModel* m);
void launcher_binds_save_n64_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player);
void launcher_binds_hydrate_psx_pad_names(LauncherModel* m);
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherPadInfo* pads, int count);
void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index);
void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_save_psx_gamepad(LauncherModel* m, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* m, int player);
void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player);
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherPadInfo* pads, int count);
int launcher_binds_psx_known_count();
int launcher_binds_psx_known_at(int i, char* guid, size_t guid_size, char* name, size_t name_size);
int launcher_binds_psx_name_is_custom(const char* guid);
// The Genesis pad label of a binding: SDL's mapping name of a button, of an
// axis followed by "+" or "-", else "(unbound)".
void genesis_pad_label(int kind, int code, int sign, char out[32]);
