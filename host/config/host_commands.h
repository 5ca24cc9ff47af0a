// Host command numbers and the keyboard and gamepad command maps that
// config.ini's [KeyMap] and [GamepadMap] sections fill.
#pragma once

#include <cstddef>
#include <cstdint>

// Host commands 0..152.
enum HostCommand : int {
  kCmdNone = 0,
  kCmdControls = 1,     // player 1: 1-12
  kCmdControlsP2 = 13,  // 13-24
  kCmdLoad = 25,        // slots 1-20: 25-44
  kCmdSave = 45,        // slots 1-20: 45-64
  kCmdFullscreen = 65,
  kCmdReset,
  kCmdPause,
  kCmdPauseDimmed,
  kCmdTurbo,
  kCmdWindowBigger,
  kCmdWindowSmaller,
  kCmdDisplayPerf,
  kCmdToggleRenderer,
  kCmdToggleWidescreen,
  kCmdVolumeUp,
  kCmdVolumeDown,
  kCmdSaveStateMenu,
  kCmdRewind,
  kCmdScreenshot,
  kCmdOpenLauncher,     // 80
  kCmdControlsP3 = 81,  // players 3-8: 81-152, twelve each
  kCmdCount = 153,
};

// Order of a player's twelve controls.
constexpr int kCtlUp = 0, kCtlDown = 1, kCtlLeft = 2, kCtlRight = 3, kCtlSelect = 4, kCtlStart = 5, kCtlA = 6,
              kCtlB = 7, kCtlX = 8, kCtlY = 9, kCtlL = 10, kCtlR = 11;

// First command of player p's controls (p = 0..7).
inline int HostControlsBase(int player) { return player == 0 ? kCmdControls : player == 1 ? kCmdControlsP2 : kCmdControlsP3 + (player - 2) * 12; }

// Gamepad button indices of a slot (pad * 17 + button).
enum HostPadButton {
  kPadA, kPadB, kPadX, kPadY, kPadBack, kPadGuide, kPadStart, kPadL3, kPadR3, kPadL1, kPadR1,
  kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight, kPadL2, kPadR2, kPadButtonCount
};

// Packed key bits beside the nine keycode bits and the scancode flag.
constexpr uint16_t kPackedAlt = 1 << 10, kPackedShift = 1 << 11, kPackedCtrl = 1 << 12;

void ConfigUseStateMenuDefaults();
void ConfigUseInGameLauncherDefaults();

// Stores one keyboard binding; false when it was dropped as a duplicate (a
// save slot yielding to the state menu or rewind on the same key is no drop).
bool KeyMapHash_Add(uint16_t packed_key, uint16_t command);
void AddDefaultGamepadControls();
int FindCmdForSdlKey(uint32_t keycode, uint16_t modifiers);
int FindCmdForGamepadButton(int slot, uint32_t held);
bool ConfigKeyMapMigrated();
// The KEYMAP_DUMP switch: which probed key (with Shift or Ctrl) reaches each
// of the hotkeys, one "[keymap] Name = Key" line each on standard error.
void HostKeymapDump();
void ConfigReloadKeyMap(const char* path);
void ConfigReloadGamepadMap(const char* path);

// The name of a host command row ("Turbo", "Load", ...) or null.
const char* HostCommandRowName(int command);
// The first key bound to a command as the player writes it ("Shift+P"),
// for a message that names it; false with an empty text when none is.
bool HostCommandKeyText(int command, char* out, size_t size);

// ---- used by the configuration reader ----
// Empties both maps and every flag (a fresh read of config.ini).
void HostCommandsReset();
// A [KeyMap] / [GamepadMap] line; false when the key names no row.
bool HostCommandsKeyMapLine(const char* key, char* value);
bool HostCommandsGamepadLine(const char* key, char* value);
// Whether such a line's key names a row (the lines above would take it),
// without binding anything.
bool HostCommandsNamesCommand(const char* key);
// For the launcher's walk of the file: a [KeyMap] line read as the game
// reads it, into a list of the walk's own (HostCommandsWalkBegin empties it)
// instead of the map.
void HostCommandsWalkBegin();
bool HostCommandsKeyMapWalkLine(const char* key, char* value);
// What the last [KeyMap] line of either kind skipped ("Unknown key: 'Foo'",
// "Duplicate key: 'F1'"; the first of them), or empty.
const char* HostCommandsKeyMapNote();
// The defaults step after a file: default keys of rows not named, default
// gamepad controls of pads whose controls were not given.
void HostCommandsAddDefaults();
// Packs an SDL keycode with modifier bits; 0 when it cannot be packed.
uint16_t HostPackKey(uint32_t keycode, uint16_t modifier_bits);
