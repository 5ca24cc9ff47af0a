// The host hotkeys the launcher shows and edits: their config.ini [KeyMap]
// keys and the keys the host binds when config.ini has no line for one. The
// host's built-in config.ini text takes its [KeyMap] hotkey lines from this
// table, so the launcher never shows a default the game does not use.
#pragma once

constexpr int kHotkeyCount = 18;

// Hotkey numbers 0..17 as the launcher numbers them.
extern const char* const kHotkeyKey[kHotkeyCount];
// The default key text of each hotkey; empty when the host binds none.
extern const char* const kHotkeyDef[kHotkeyCount];

// The default of hotkey index, with the state-menu keys when state_menu
// (the save-state menu and rewind move to F7 and F8); "" outside 0..17.
const char* launcher_hotkey_default(int index, bool state_menu);

// Indexes of the hotkeys in the order the host's built-in text lists them.
extern const int kHotkeyDefaultTextOrder[13];
