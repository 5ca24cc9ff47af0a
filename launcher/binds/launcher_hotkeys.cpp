#include "launcher/binds/launcher_hotkeys.h"

const char* const kHotkeyKey[kHotkeyCount] = {
    "Fullscreen", "Reset",          "Pause",         "PauseDimmed",   "Turbo",       "WindowBigger",
    "WindowSmaller", "VolumeUp",    "VolumeDown",    "DisplayPerf",   "ToggleRenderer", "SolarBrighter",
    "SolarDimmer", "SolarLive",     "Rewind",        "SaveStateMenu", "OpenLauncher", "TurboToggle"};

// The host has no solar sensor and no turbo toggle command, and binds the
// launcher key only when the game offers the in-game launcher.
const char* const kHotkeyDef[kHotkeyCount] = {
    "Alt+Return", "Ctrl+R", "Shift+P", "P", "Tab", "Ctrl+Up", "Ctrl+Down", "Keypad +", "Keypad -",
    "F",          "R",      "",        "",  "",    "F12",     "F11",       "",          ""};

const int kHotkeyDefaultTextOrder[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 14};

const char* launcher_hotkey_default(int index, bool state_menu) {
  if (index < 0 || index >= kHotkeyCount) return "";
  if (state_menu && index == 14) return "F8";
  if (state_menu && index == 15) return "F7";
  return kHotkeyDef[index];
}
