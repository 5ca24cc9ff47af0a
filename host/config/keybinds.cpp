#include "host/config/keybinds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "base/shown_text.h"
#include "host/base/host_globals.h"
#include "host/base/host_paths.h"
#include "host/base/sdl_compat.h"
#include "host/base/util.h"
#include "host/config/qvr_config.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_ini_writer.h"
#include "services/overlay/osd.h"

static const char* const s_buttons[kKeybindButtons] = {"a", "b", "x", "y", "l", "r", "start", "select",
                                                       "up", "down", "left", "right"};
enum { kA, kB, kX, kY, kL, kR, kStart, kSelect, kUp, kDown, kLeft, kRight };

static const int32_t s_default_binds[kKeybindButtons] = {
    SDL_SCANCODE_X,      SDL_SCANCODE_Z,    SDL_SCANCODE_S,      SDL_SCANCODE_A,
    SDL_SCANCODE_C,      SDL_SCANCODE_V,    SDL_SCANCODE_RETURN, SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT};

static KeybindTable s_binds;
static bool s_extra_named[kKeybindPlayers];
static char s_ini_path[512];

static int player_index(int player) { return (player >= 2 && player <= kKeybindPlayers) ? player - 1 : 0; }

void keybinds_reset_player(int player) {
  int p = player_index(player);
  for (int i = 0; i < kKeybindButtons; ++i) s_binds[p][i] = p < 2 ? s_default_binds[i] : 0;
}

static void reset_all() {
  for (int p = 1; p <= kKeybindPlayers; ++p) keybinds_reset_player(p);
  std::memset(s_extra_named, 0, sizeof s_extra_named);
}

// What the walk of the file hands the game: binds, the players named, and
// every line it does not read as written, said with the file and the line
// (the display hears of the first).
struct GameRead {
  const char* path;
  std::string first;  // the first such line, for the display
  int more;           // and how many follow it
};

static void take_line(void* user, const KeybindsLine& l) {
  auto* r = static_cast<GameRead*>(user);
  if (l.row < 0 && !l.note && l.player >= 2) s_extra_named[l.player] = true;  // its header
  if (l.player >= 0 && l.row >= 0 && l.row < kKeybindButtons) s_binds[l.player][l.row] = (int32_t)l.code;
  if (!l.note) return;
  // Named as config.ini's lines are: "<file>:<line>: <note>", the file from
  // the working directory when it lies there.
  const std::string text = file_shown(r->path) + ":" + std::to_string(l.line) + ": " + l.note;
  std::fprintf(stderr, "%s\n", text.c_str());
  if (r->first.empty())
    r->first = text;
  else
    ++r->more;
}

// False when the file cannot be read; *exists tells a missing file (which
// is then written with the defaults) from one refused (a pipe, a device, a
// folder, a link loop, an unreadable or oversized file), which is named and
// left alone. The lines are read by the launcher's rule, so both read them
// alike.
static bool read_file(const char* path, bool* exists) {
  std::string why;
  GameRead r{path, "", 0};
  if (!zazoviru_keybinds_walk(path, take_line, &r, &why)) {
    *exists = SayPlayerFileRefused("[Keybinds]", path, why, "the default keys stand");
    return false;
  }
  ConfigSayOnDisplay(path, r.first, r.more);
  *exists = true;
  return true;
}

static const char kHeader[] =
    "# SNES Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# Both players default to the same keys. Player 1 reads them whenever no\n"
    "# gamepad sits in its seat; another player only when its Input source is\n"
    "# Keyboard. With two players on the keyboard, rebind one of them.\n"
    "\n";

// The whole file replaces the old one through a temporary file, so a stop
// mid-write never leaves a cut or empty keybinds.ini.
static bool write_file(const char* path) {
  std::string text = kHeader;
  for (int p = 0; p < kKeybindPlayers; ++p) {
    bool any = false;
    for (int i = 0; i < kKeybindButtons; ++i) any |= s_binds[p][i] != 0;
    if (p >= 2 && !s_extra_named[p] && !any) continue;
    char line[96];
    std::snprintf(line, sizeof line, "[player%d]\n", p + 1);
    text += line;
    for (int i = 0; i < kKeybindButtons; ++i) {
      const char* key = s_binds[p][i] ? SDL_GetScancodeName((SDL_Scancode)s_binds[p][i]) : "";
      std::snprintf(line, sizeof line, "%-7s = %s\n", s_buttons[i], (key && *key) ? key : "None");
      text += line;
    }
    text += '\n';
  }
  return launcher_file_replace(path, text.data(), text.size());
}

static bool file_is_empty(const char* path) {
  size_t n = 1;
  char* text = ReadPlayerFile(path, 1, &n, nullptr);
  std::free(text);
  return text && n == 0;
}

void keybinds_init_at(const char* ini_path) {
  std::snprintf(s_ini_path, sizeof s_ini_path, "%s", (ini_path && *ini_path) ? ini_path : "keybinds.ini");
  launcher_file_replace_sweep(s_ini_path);  // the launcher rewrites it through a temporary file
  reset_all();
  bool exists = false;
  // An empty file holds no binds to keep: what a cut write of an older build
  // left. It gets the defaults, as a missing one does.
  const bool empty = PlayerFileIsRegular(s_ini_path, nullptr) && file_is_empty(s_ini_path);
  if (!empty && read_file(s_ini_path, &exists)) {
    std::printf("[Keybinds] Loaded %s\n", s_ini_path);
  } else if ((empty || !exists) && write_file(s_ini_path)) {
    std::printf("[Keybinds] Wrote %s\n", s_ini_path);
  }
}

// The folder part of path (through its last separator) followed by name.
static bool beside(const char* path, const char* name, char* buf, size_t size) {
  size_t cut = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '/' || path[i] == '\\') cut = i + 1;
  int n = std::snprintf(buf, size, "%.*s%s", (int)cut, path, name);
  return n > 0 && (size_t)n < size;
}

bool keybinds_locate(const char* config_file, const char* program_path, char* buf, size_t size) {
  if (!buf || size == 0) return false;
  if (config_file && *config_file && beside(config_file, "keybinds.ini", buf, size)) return true;
  if (rerireriru_kept_file_path("keybinds.ini", buf, size)) return true;
  // No executable path: the program path's folder, else the working directory.
  if (program_path && (std::strchr(program_path, '/') || std::strchr(program_path, '\\')) &&
      beside(program_path, "keybinds.ini", buf, size))
    return true;
  return std::snprintf(buf, size, "keybinds.ini") < (int)size;
}

void keybinds_init(const char* config_file, const char* program_path) {
  char path[512];
  keybinds_init_at(keybinds_locate(config_file, program_path, path, sizeof path) ? path : "keybinds.ini");
}

static bool key_down(const bool* state, int32_t sc) { return sc > 0 && sc < SDL_SCANCODE_COUNT && state[sc]; }

uint16_t keybinds_read_player_runner(const bool* state, int player) {
  if (!state) return 0;
  const int32_t* b = s_binds[player_index(player)];
  static const int kOrder[12] = {kB, kY, kSelect, kStart, kUp, kDown, kLeft, kRight, kA, kX, kL, kR};
  uint16_t bits = 0;
  for (int i = 0; i < 12; ++i)
    if (key_down(state, b[kOrder[i]])) bits |= (uint16_t)(1u << i);
  return bits;
}

uint16_t keybinds_read_player(const bool* state, int player) {
  if (!state) return 0;
  uint16_t runner = keybinds_read_player_runner(state, player);
  uint16_t bits = 0;
  for (int i = 0; i < 12; ++i)
    if (runner & (1u << i)) bits |= (uint16_t)(1u << (11 - i));
  return bits;
}

const KeybindTable* keybinds_get() { return &s_binds; }
int keybinds_button_count() { return kKeybindButtons; }
const char* keybinds_button_name(int i) { return (i >= 0 && i < kKeybindButtons) ? s_buttons[i] : "?"; }

int32_t keybinds_get_button(int player, int i) {
  return (i >= 0 && i < kKeybindButtons) ? s_binds[player_index(player)][i] : 0;
}

void keybinds_set_button(int player, int i, int32_t scancode) {
  if (i >= 0 && i < kKeybindButtons) s_binds[player_index(player)][i] = scancode;
}

bool keybinds_save() { return write_file(s_ini_path[0] ? s_ini_path : "keybinds.ini"); }

const char* keybinds_path() { return s_ini_path; }
