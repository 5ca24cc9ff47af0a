#include "host/config/host_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/shown_text.h"
#include "base/text_lines.h"
#include "host/base/host_report.h"
#include "host/base/sdl_compat.h"
#include "host/base/util.h"
#include "host/config/qvr_config.h"

struct KeyNameRow {
  const char* name;
  uint16_t first;
  uint16_t count;
};

// kKeyNameId: the names of [KeyMap] and [GamepadMap] rows.
static const KeyNameRow kKeyNameId[] = {
    {"Null", 0, 1},
    {"Controls", kCmdControls, 12},
    {"ControlsP2", kCmdControlsP2, 12},
    {"ControlsP3", 81, 12},
    {"ControlsP4", 93, 12},
    {"ControlsP5", 105, 12},
    {"ControlsP6", 117, 12},
    {"ControlsP7", 129, 12},
    {"ControlsP8", 141, 12},
    {"Load", kCmdLoad, 20},
    {"Save", kCmdSave, 20},
    {"Fullscreen", kCmdFullscreen, 1},
    {"Reset", kCmdReset, 1},
    {"Pause", kCmdPause, 1},
    {"PauseDimmed", kCmdPauseDimmed, 1},
    {"Turbo", kCmdTurbo, 1},
    {"WindowBigger", kCmdWindowBigger, 1},
    {"WindowSmaller", kCmdWindowSmaller, 1},
    {"VolumeUp", kCmdVolumeUp, 1},
    {"VolumeDown", kCmdVolumeDown, 1},
    {"DisplayPerf", kCmdDisplayPerf, 1},
    {"ToggleRenderer", kCmdToggleRenderer, 1},
    {"ToggleWidescreen", kCmdToggleWidescreen, 1},
    {"SaveStateMenu", kCmdSaveStateMenu, 1},
    {"Rewind", kCmdRewind, 1},
    {"Screenshot", kCmdScreenshot, 1},
    {"OpenLauncher", kCmdOpenLauncher, 1},
};
constexpr int kRows = (int)(sizeof kKeyNameId / sizeof kKeyNameId[0]);

static const char* const kGamepadKeyNames[] = {"Back", "Guide", "Start", "L3", "R3", "L1", "R1",
                                               "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "L2",
                                               "R2", "Lb", "Rb", "A", "B", "X", "Y"};
static const uint8_t kGamepadKeyIds[] = {kPadBack, kPadGuide, kPadStart, kPadL3, kPadR3, kPadL1, kPadR1,
                                         kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight, kPadL2,
                                         kPadR2, kPadL1, kPadR1, kPadA, kPadB, kPadX, kPadY};

// Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R.
static const uint8_t kDefaultGamepadCmds[12] = {kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight,
                                                kPadBack,   kPadStart,    kPadB,        kPadA,
                                                kPadY,      kPadX,        kPadL1,       kPadR1};

// ---- state ----

struct KeyEnt {
  uint16_t key, cmd, next;
};
struct JoyEnt {
  uint32_t mask;
  uint16_t cmd, next;
};

static KeyEnt* keymap_hash;
static int keymap_hash_size, keymap_hash_cap;
static uint16_t keymap_hash_first[255];
static JoyEnt* joymap_ents;
static int joymap_size, joymap_cap;
static uint16_t joymap_first[8 * kPadButtonCount];
static bool has_keynameid[kRows];
static uint8_t has_assigned_joypad_controls;
static bool s_state_menu_defaults;
static bool s_ingame_launcher_defaults;
static bool s_keymap_migrated;
static bool s_quiet;  // map reloads report nothing

static uint16_t kDefaultKbdControls[kCmdCount];
static bool s_defaults_built;

uint16_t HostPackKey(uint32_t keycode, uint16_t modifier_bits) {
  if (keycode & ~(0x1FFu | SDLK_SCANCODE_MASK)) return 0;
  uint16_t k = (uint16_t)(keycode & 0x1FF);
  if (keycode & SDLK_SCANCODE_MASK) k |= 1 << 9;
  return (uint16_t)(k | modifier_bits);
}

static void build_default_keys() {
  if (s_defaults_built) return;
  s_defaults_built = true;
  std::memset(kDefaultKbdControls, 0, sizeof kDefaultKbdControls);
  static const SDL_Keycode kControls[12] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RSHIFT, SDLK_RETURN,
                                            SDLK_X,  SDLK_Z,    SDLK_S,    SDLK_A,     SDLK_C,      SDLK_V};
  for (int i = 0; i < 12; ++i) kDefaultKbdControls[kCmdControls + i] = HostPackKey(kControls[i], 0);
  for (int i = 0; i < 10; ++i) {
    kDefaultKbdControls[kCmdLoad + i] = HostPackKey(SDLK_F1 + (uint32_t)i, 0);
    kDefaultKbdControls[kCmdSave + i] = HostPackKey(SDLK_F1 + (uint32_t)i, kPackedShift);
  }
  kDefaultKbdControls[kCmdFullscreen] = HostPackKey(SDLK_RETURN, kPackedAlt);
  kDefaultKbdControls[kCmdReset] = HostPackKey(SDLK_R, kPackedCtrl);
  kDefaultKbdControls[kCmdPause] = HostPackKey(SDLK_P, kPackedShift);
  kDefaultKbdControls[kCmdPauseDimmed] = HostPackKey(SDLK_P, 0);
  kDefaultKbdControls[kCmdTurbo] = HostPackKey(SDLK_TAB, 0);
  kDefaultKbdControls[kCmdVolumeUp] = HostPackKey(SDLK_KP_PLUS, 0);
  kDefaultKbdControls[kCmdVolumeDown] = HostPackKey(SDLK_KP_MINUS, 0);
  kDefaultKbdControls[kCmdDisplayPerf] = HostPackKey(SDLK_F, 0);
  kDefaultKbdControls[kCmdToggleRenderer] = HostPackKey(SDLK_R, 0);
  kDefaultKbdControls[kCmdToggleWidescreen] = HostPackKey(SDLK_W, kPackedAlt);
  kDefaultKbdControls[kCmdSaveStateMenu] = HostPackKey(SDLK_F11, 0);
  kDefaultKbdControls[kCmdRewind] = HostPackKey(SDLK_F12, 0);
  kDefaultKbdControls[kCmdScreenshot] = HostPackKey(SDLK_PRINTSCREEN, 0);
  if (s_state_menu_defaults) {
    kDefaultKbdControls[kCmdSaveStateMenu] = HostPackKey(SDLK_F7, 0);
    kDefaultKbdControls[kCmdRewind] = HostPackKey(SDLK_F8, 0);
    kDefaultKbdControls[kCmdLoad + 6] = HostPackKey(SDLK_F11, 0);
    kDefaultKbdControls[kCmdLoad + 7] = HostPackKey(SDLK_F12, 0);
  }
  if (s_ingame_launcher_defaults) kDefaultKbdControls[kCmdOpenLauncher] = HostPackKey(SDLK_L, kPackedCtrl);
}

void ConfigUseStateMenuDefaults() {
  s_state_menu_defaults = true;
  s_defaults_built = false;
}

void ConfigUseInGameLauncherDefaults() {
  s_ingame_launcher_defaults = true;
  s_defaults_built = false;
}

bool ConfigKeyMapMigrated() { return s_keymap_migrated; }

static void keymap_clear() {
  keymap_hash_size = 0;
  std::memset(keymap_hash_first, 0, sizeof keymap_hash_first);
  std::memset(has_keynameid, 0, sizeof has_keynameid);
}

static void joymap_clear() {
  joymap_size = 0;
  std::memset(joymap_first, 0, sizeof joymap_first);
  has_assigned_joypad_controls = 0;
}

void HostCommandsReset() {
  keymap_clear();
  joymap_clear();
  s_keymap_migrated = false;
}

const char* HostCommandRowName(int command) {
  for (int r = 1; r < kRows; ++r)
    if (command >= kKeyNameId[r].first && command < kKeyNameId[r].first + kKeyNameId[r].count)
      return kKeyNameId[r].name;
  return command == 0 ? "Null" : nullptr;
}

static int find_row(const char* key) {
  for (int r = 0; r < kRows; ++r)
    if (StringEqualsNoCase(key, kKeyNameId[r].name)) return r;
  return -1;
}

// ---- keyboard map ----

static bool is_slot_cmd(int c) { return c >= kCmdLoad && c < kCmdSave + 20; }
static bool is_menu_cmd(int c) { return c == kCmdSaveStateMenu || c == kCmdRewind; }

// A second command on a bound key: the state menu and rewind outrank a save
// slot on the same key; any other second binding is a duplicate, dropped.
enum class KeyClash { kDuplicate, kKeep, kTakeOver };
static KeyClash key_clash(int held, int command) {
  if (is_menu_cmd(command) && is_slot_cmd(held)) return KeyClash::kTakeOver;
  if (is_menu_cmd(held) && is_slot_cmd(command)) return KeyClash::kKeep;
  return KeyClash::kDuplicate;
}

bool KeyMapHash_Add(uint16_t packed_key, uint16_t command) {
  int bucket = packed_key % 255;
  uint16_t* link = &keymap_hash_first[bucket];
  while (*link) {
    KeyEnt& e = keymap_hash[*link - 1];
    if (e.key == packed_key) {
      const KeyClash clash = key_clash(e.cmd, command);
      if (clash == KeyClash::kTakeOver) e.cmd = command;
      return clash != KeyClash::kDuplicate;
    }
    link = &e.next;
  }
  if (keymap_hash_size >= 10240) Die("Too many keys");
  if (keymap_hash_size == keymap_hash_cap) {
    void* p = std::realloc(keymap_hash, sizeof(KeyEnt) * (size_t)(keymap_hash_cap + 256));
    if (!p) Die("realloc failure");
    keymap_hash = static_cast<KeyEnt*>(p);
    keymap_hash_cap += 256;
  }
  keymap_hash[keymap_hash_size] = KeyEnt{packed_key, command, 0};
  *link = (uint16_t)(++keymap_hash_size);
  return true;
}

bool HostCommandKeyText(int command, char* out, size_t size) {
  if (!out || !size) return false;
  out[0] = 0;
  for (int i = 0; i < keymap_hash_size; ++i) {
    const uint16_t k = keymap_hash[i].key;
    if (keymap_hash[i].cmd != command) continue;
    const SDL_Keycode code = (SDL_Keycode)((k & 0x1FFu) | ((k & (1u << 9)) ? SDLK_SCANCODE_MASK : 0u));
    const char* name = SDL_GetKeyName(code);
    if (!name || !*name) continue;
    std::snprintf(out, size, "%s%s%s%s", (k & kPackedCtrl) ? "Ctrl+" : "", (k & kPackedAlt) ? "Alt+" : "",
                  (k & kPackedShift) ? "Shift+" : "", name);
    return true;
  }
  return false;
}

int FindCmdForSdlKey(uint32_t keycode, uint16_t modifiers) {
  if (keycode & ~(0x1FFu | SDLK_SCANCODE_MASK)) return 0;
  uint16_t mods = 0;
  // A modifier key pressed by itself does not count its own modifier.
  bool is_ctrl = keycode == SDLK_LCTRL || keycode == SDLK_RCTRL;
  bool is_shift = keycode == SDLK_LSHIFT || keycode == SDLK_RSHIFT;
  bool is_alt = keycode == SDLK_LALT || keycode == SDLK_RALT;
  if ((modifiers & SDL_KMOD_CTRL) && !is_ctrl) mods |= kPackedCtrl;
  if ((modifiers & SDL_KMOD_SHIFT) && !is_shift) mods |= kPackedShift;
  if ((modifiers & SDL_KMOD_ALT) && !is_alt) mods |= kPackedAlt;
  uint16_t packed = HostPackKey(keycode, mods);
  for (uint16_t i = keymap_hash_first[packed % 255]; i; i = keymap_hash[i - 1].next)
    if (keymap_hash[i - 1].key == packed) return keymap_hash[i - 1].cmd;
  return 0;
}

void HostKeymapDump() {
  static const struct {
    const char* name;
    int cmd;
  } kProbed[] = {{"VolumeUp", kCmdVolumeUp},       {"VolumeDown", kCmdVolumeDown}, {"SaveStateMenu", kCmdSaveStateMenu},
                 {"Rewind", kCmdRewind},           {"Screenshot", kCmdScreenshot}, {"DisplayPerf", kCmdDisplayPerf},
                 {"Pause", kCmdPause},             {"Reset", kCmdReset},           {"OpenLauncher", kCmdOpenLauncher}};
  static const struct {
    const char* name;
    uint32_t key;
  } kKeys[] = {{"Keypad +", SDLK_KP_PLUS}, {"Keypad -", SDLK_KP_MINUS}, {"F11", SDLK_F11}, {"F12", SDLK_F12},
               {"F", SDLK_F},             {"P", SDLK_P},               {"=", SDLK_EQUALS}, {"-", SDLK_MINUS},
               {"F7", SDLK_F7},           {"F8", SDLK_F8},             {"R", SDLK_R},      {"L", SDLK_L}};
  static const struct {
    const char* prefix;
    uint16_t mods;
  } kMods[] = {{"", 0}, {"Shift+", SDL_KMOD_SHIFT}, {"Ctrl+", SDL_KMOD_CTRL}};
  for (const auto& c : kProbed) {
    char shown[32] = "";
    for (const auto& k : kKeys)
      for (const auto& m : kMods)
        if (FindCmdForSdlKey(k.key, m.mods) == c.cmd) std::snprintf(shown, sizeof shown, "%s%s", m.prefix, k.name);
    std::fprintf(stderr, "[keymap] %s = %s\n", c.name, shown[0] ? shown : "(unbound among the probed keys)");
  }
}

// What the last [KeyMap] line skipped (an unknown key name, a key bound
// already), for the reader to say with the line's file and number.
static char s_keymap_note[320];

static void note_skipped(const char* what, const char* item) {
  if (s_keymap_note[0]) return;  // the first is said; the line is named
  std::snprintf(s_keymap_note, sizeof s_keymap_note, "%s: '%s'", what, text_quoted(item ? item : "").c_str());
}

// "Shift+Ctrl+F1" -> packed key; 0 for an unknown name (noted).
static bool parse_key_item(const char* item, uint16_t* out) {
  uint16_t mods = 0;
  for (;;) {
    if (const char* r = StringStartsWithNoCase(item, "Shift+")) {
      mods |= kPackedShift;
      item = r;
    } else if (const char* r2 = StringStartsWithNoCase(item, "Ctrl+")) {
      mods |= kPackedCtrl;
      item = r2;
    } else if (const char* r3 = StringStartsWithNoCase(item, "Alt+")) {
      mods |= kPackedAlt;
      item = r3;
    } else {
      break;
    }
  }
  SDL_Keycode key = *item ? SDL_GetKeyFromName(item) : SDLK_UNKNOWN;
  uint16_t packed = key != SDLK_UNKNOWN ? HostPackKey(key, mods) : 0;
  if (!packed) {
    note_skipped("Unknown key", item);
    return false;
  }
  *out = packed;
  return true;
}

static void bind_key(uint16_t packed, int cmd, const char* item) {
  // Migrations of old bindings.
  if (cmd == kCmdVolumeUp && packed == HostPackKey(SDLK_EQUALS, kPackedShift)) {
    packed = HostPackKey(SDLK_KP_PLUS, 0);
    s_keymap_migrated = true;
  } else if (cmd == kCmdVolumeDown && packed == HostPackKey(SDLK_MINUS, kPackedShift)) {
    packed = HostPackKey(SDLK_KP_MINUS, 0);
    s_keymap_migrated = true;
  } else if (s_state_menu_defaults && cmd == kCmdLoad + 6 && packed == HostPackKey(SDLK_F7, 0)) {
    packed = HostPackKey(SDLK_F11, 0);
  } else if (s_state_menu_defaults && cmd == kCmdLoad + 7 && packed == HostPackKey(SDLK_F8, 0)) {
    packed = HostPackKey(SDLK_F12, 0);
  }
  if (!KeyMapHash_Add(packed, (uint16_t)cmd)) note_skipped("Duplicate key", item);
}

// The launcher's walk binds nothing: each line's keys go into a list of its
// own, by the same rule, to tell the lines the game would skip a key of.
struct WalkKey {
  uint16_t key, cmd;
};
static WalkKey s_walk_keys[1024];
static int s_walk_key_count;

void HostCommandsWalkBegin() { s_walk_key_count = 0; }

static void walk_key(uint16_t packed, int cmd, const char* item) {
  for (int i = 0; i < s_walk_key_count; ++i) {
    WalkKey& k = s_walk_keys[i];
    if (k.key != packed) continue;
    const KeyClash clash = key_clash(k.cmd, cmd);
    if (clash == KeyClash::kTakeOver) k.cmd = (uint16_t)cmd;
    if (clash == KeyClash::kDuplicate) note_skipped("Duplicate key", item);
    return;
  }
  if (s_walk_key_count < (int)(sizeof s_walk_keys / sizeof s_walk_keys[0]))
    s_walk_keys[s_walk_key_count++] = WalkKey{packed, (uint16_t)cmd};
}

const char* HostCommandsKeyMapNote() { return s_keymap_note; }

bool HostCommandsNamesCommand(const char* key) { return find_row(key) >= 0; }

static bool keymap_line(const char* key, char* value, void (*bind)(uint16_t packed, int cmd, const char* item)) {
  s_keymap_note[0] = 0;
  int r = find_row(key);
  if (r < 0) return false;
  const KeyNameRow& row = kKeyNameId[r];
  char* cursor = value;
  int pos = 0;
  while (cursor) {
    char* item = NextDelim(&cursor, ',');
    if (!item) break;
    text_trim_right_in_place(item, kTextBlanks);
    int index = pos++;
    if (row.count > 1 && index >= row.count) break;
    if (!*item || StringEqualsNoCase(item, "None") || StringEqualsNoCase(item, "(unbound)")) continue;
    uint16_t packed;
    if (!parse_key_item(item, &packed)) continue;
    int cmd = row.count > 1 ? row.first + index : row.first;
    bind(packed, cmd, item);
  }
  return true;
}

bool HostCommandsKeyMapLine(const char* key, char* value) {
  if (!keymap_line(key, value, bind_key)) return false;
  has_keynameid[find_row(key)] = true;
  return true;
}

bool HostCommandsKeyMapWalkLine(const char* key, char* value) { return keymap_line(key, value, walk_key); }

// ---- gamepad map ----

static int popcount(uint32_t v) { return __builtin_popcount(v); }

static void joymap_insert(int slot, uint32_t mask, uint16_t cmd, bool skip_same) {
  uint16_t* link = &joymap_first[slot];
  int mods = popcount(mask);
  // Decreasing modifier count; a new entry goes before those with as many.
  while (*link && popcount(joymap_ents[*link - 1].mask) > mods) link = &joymap_ents[*link - 1].next;
  if (skip_same)
    for (uint16_t i = *link; i; i = joymap_ents[i - 1].next)
      if (joymap_ents[i - 1].mask == mask && joymap_ents[i - 1].cmd == cmd) return;
  if (joymap_size >= 1024) Die("Too many joypad keys");
  if (joymap_size == joymap_cap) {
    void* p = std::realloc(joymap_ents, sizeof(JoyEnt) * (size_t)(joymap_cap + 64));
    if (!p) Die("realloc failure");
    joymap_ents = static_cast<JoyEnt*>(p);
    joymap_cap += 64;
  }
  joymap_ents[joymap_size] = JoyEnt{mask, cmd, *link};
  *link = (uint16_t)(++joymap_size);
}

static int gamepad_button(const char* s, size_t* len) {
  for (size_t i = 0; i < sizeof kGamepadKeyNames / sizeof kGamepadKeyNames[0]; ++i) {
    const char* rest = StringStartsWithNoCase(s, kGamepadKeyNames[i]);
    if (rest && (*rest == 0 || *rest == '+' || *rest == ' ' || *rest == '\t')) {
      *len = (size_t)(rest - s);
      return kGamepadKeyIds[i];
    }
  }
  return -1;
}

// "Back+Start" -> modifier mask and button; false when malformed.
static bool parse_pad_item(const char* item, uint32_t* mask, int* button) {
  uint32_t m = 0;
  const char* s = item;
  for (;;) {
    size_t len;
    int b = gamepad_button(s, &len);
    if (b < 0) return false;
    s += len;
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == 0) {
      *mask = m;
      *button = b;
      return true;
    }
    if (*s != '+') return false;
    ++s;
    m |= 1u << b;
  }
}

bool HostCommandsGamepadLine(const char* key, char* value) {
  int r = find_row(key);
  if (r < 0) return false;
  const KeyNameRow& row = kKeyNameId[r];
  int pad = 0;
  if (r >= 1 && r <= 8) {
    pad = r - 1;
    has_assigned_joypad_controls |= (uint8_t)(1u << pad);
  }
  char* cursor = value;
  for (int index = 0; cursor && index < row.count; ++index) {
    char* item = NextDelim(&cursor, ',');
    if (!item) break;
    text_trim_right_in_place(item, kTextBlanks);
    if (!*item) continue;
    uint32_t mask;
    int button;
    if (!parse_pad_item(item, &mask, &button)) {
      if (!s_quiet) std::fprintf(stderr, "Unknown gamepad button: '%s'\n", item);
      continue;
    }
    joymap_insert(pad * kPadButtonCount + button, mask, (uint16_t)(row.first + index), false);
  }
  return true;
}

int FindCmdForGamepadButton(int slot, uint32_t held) {
  if (slot < 0 || slot >= 8 * kPadButtonCount) return 0;
  for (uint16_t i = joymap_first[slot]; i; i = joymap_ents[i - 1].next)
    if ((joymap_ents[i - 1].mask & ~held) == 0) return joymap_ents[i - 1].cmd;
  return 0;
}

void AddDefaultGamepadControls() {
  int seats = ConfigPadSeats();
  for (int pad = 0; pad < seats && pad < 8; ++pad) {
    if (has_assigned_joypad_controls & (1u << pad)) continue;
    int base = HostControlsBase(pad);
    for (int i = 0; i < 12; ++i) joymap_insert(pad * kPadButtonCount + kDefaultGamepadCmds[i], 0, (uint16_t)(base + i), true);
  }
}

static void add_default_keys() {
  build_default_keys();
  for (int r = 1; r < kRows; ++r) {
    if (has_keynameid[r]) continue;
    for (int i = 0; i < kKeyNameId[r].count; ++i) {
      int cmd = kKeyNameId[r].first + i;
      if (kDefaultKbdControls[cmd]) KeyMapHash_Add(kDefaultKbdControls[cmd], (uint16_t)cmd);
    }
  }
}

void HostCommandsAddDefaults() {
  add_default_keys();
  AddDefaultGamepadControls();
}

// ---- reloads ----

enum ReloadWhich { kReloadKeys, kReloadPads };

static void reload_section(const char* path, ReloadWhich which) {
  char* text = ReadPlayerFile(path, kSettingsFileMaxBytes, nullptr, nullptr);
  if (!text) return;
  const char* header = which == kReloadKeys ? "[KeyMap]" : "[GamepadMap]";
  bool inside = false;
  char* cursor = text;
  while (char* line = NextLineStripComments(&cursor)) {
    if (!*line) continue;
    if (line[0] == '[') {
      inside = StringEqualsNoCase(line, header);
      continue;
    }
    if (!inside) continue;
    char* value = SplitKeyValue(line);
    if (!value) continue;
    if (which == kReloadKeys) {
      HostCommandsKeyMapLine(line, value);
    } else {
      if (StringEqualsNoCase(line, "EnableGamepad1") || StringEqualsNoCase(line, "EnableGamepad2") ||
          StringEqualsNoCase(line, "GamepadDeadzone"))
        continue;
      HandleIniConfig(kCfgSecGamepadMap, line, value);
    }
  }
  std::free(text);
}

void ConfigReloadKeyMap(const char* path) {
  keymap_clear();
  s_quiet = true;
  reload_section(path ? path : "config.ini", kReloadKeys);
  reload_section("config.local.ini", kReloadKeys);
  s_quiet = false;
  add_default_keys();
}

void ConfigReloadGamepadMap(const char* path) {
  joymap_clear();
  s_quiet = true;
  reload_section(path ? path : "config.ini", kReloadPads);
  reload_section("config.local.ini", kReloadPads);
  s_quiet = false;
  AddDefaultGamepadControls();
}
