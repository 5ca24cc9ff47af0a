#include "launcher/binds/launcher_keybinds_store.h"

#include <SDL3/SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "base/shown_text.h"
#include "base/text_lines.h"
#include "launcher/model/launcher_ini_writer.h"

namespace {

const char* const s_buttons[kKeybindsRows] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                              "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};

const uint32_t s_default_binds[2][kKeybindsRows] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};

uint32_t s_binds[2][kKeybindsRows] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};

char s_ini_path[512];

const char kHeader[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Player 1 reads them whenever no\n"
    "# gamepad sits in its seat; another player only when its Input source is\n"
    "# Keyboard. With two players on the keyboard, rebind one of them.\n"
    "\n";

int set_of(int player) { return player == 2 ? 1 : 0; }

const char* path_or_default() { return s_ini_path[0] ? s_ini_path : "keybinds.ini"; }

// The section a header line names: 0 player1, 1 player2, -1 any other.
int own_section(const char* trimmed_line) {
  std::string name(trimmed_line + 1);
  size_t close = name.find(']');
  if (close != std::string::npos) name.resize(close);
  return name == "player1" ? 0 : name == "player2" ? 1 : -1;
}

// The lines of the old file in sections other than ours, each section from
// its header on; the text before the first header is the old header comment.
std::string other_sections(const char* path) {
  std::FILE* f = OpenPlayerFileStream(path, kSettingsFileMaxBytes, nullptr);
  if (!f) return "";
  std::string kept, line;
  bool keeping = false;
  int c;
  auto take = [&]() {
    std::string t = line;
    if (!t.empty() && t.back() == '\r') t.pop_back();
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", t.c_str());
    const char* trimmed = text_trim_in_place(buf);
    if (trimmed[0] == '[') keeping = own_section(trimmed) < 0;
    if (keeping) {
      kept += t;
      kept += '\n';
    }
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') take();
    else line += (char)c;
  }
  if (!line.empty()) take();
  std::fclose(f);
  return kept;
}

std::string player_section(int set) {
  std::string out = set ? "[player2]\n" : "[player1]\n";
  for (int i = 0; i < kKeybindsRows; ++i) {
    uint32_t sc = s_binds[set][i];
    const char* name = sc ? SDL_GetScancodeName((SDL_Scancode)sc) : nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "%-7s = %s\n", s_buttons[i], name && name[0] ? name : "None");
    out += line;
  }
  out += '\n';
  return out;
}

std::string s_notes, s_player_notes[2];

void add_line(std::string* list, const std::string& line) {
  if (!list->empty()) *list += '\n';
  *list += line;
}

void take_line(void*, const KeybindsLine& l) {
  if (l.player >= 0 && l.player < 2 && l.row >= 0) s_binds[l.player][l.row] = l.code;
  if (!l.note) return;
  const std::string text = file_shown(s_ini_path) + ":" + std::to_string(l.line) + ": " + l.note;
  add_line(&s_notes, text);
  if (l.player >= 0 && l.player < 2) add_line(&s_player_notes[l.player], text);
}

// False with the reason in why when the file cannot be read.
bool read_file(const char* path, std::string* why) {
  s_notes.clear();
  s_player_notes[0].clear();
  s_player_notes[1].clear();
  return zazoviru_keybinds_walk(path, take_line, nullptr, why);
}

}  // namespace

bool zazoviru_keybinds_walk(const char* path, KeybindsLineVisit visit, void* user, std::string* why) {
  std::FILE* f = OpenPlayerFileStream(path, kSettingsFileMaxBytes, why);
  if (!f) return false;
  char buf[256];
  KeybindsLine l{0, -1, -1, 0, nullptr};
  while (ReadPlayerFileLine(f, buf, sizeof buf)) {
    ++l.line;
    l.row = -1;
    l.code = 0;
    l.note = nullptr;
    char* line = text_trim_in_place(buf, kTextLineBlanks);
    if (!*line || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      l.player = -1;
      for (int p = 0; p < 8; ++p) {
        char header[16];
        std::snprintf(header, sizeof header, "[player%d]", p + 1);
        if (!std::strcmp(line, header)) l.player = p;
      }
      visit(user, l);
      continue;
    }
    if (l.player < 0) continue;
    char* name;
    char* value;
    // What it quotes of the line is printable and cut between characters.
    std::string note;
    if (!text_cut_key_value(line, &name, &value, kTextLineBlanks)) {
      note = "'" + text_quoted(line) + "' is not a 'button = key' line; it is skipped";
      l.note = note.c_str();
      visit(user, l);
      continue;
    }
    for (char* c = name; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') *c = (char)(*c + 32);
    for (int r = 0; r < kKeybindsRows; ++r)
      if (!std::strcmp(name, s_buttons[r])) l.row = r;
    if (l.row < 0) {
      note = "'" + text_quoted(name, 40) + "' is no button of the pad; the line is skipped";
      l.note = note.c_str();
    } else {
      l.code = zazoviru_keybinds_scancode_of(value);
      // "None" (in any case, or nothing) leaves the button unbound on purpose.
      if (!l.code && *value && strcasecmp(value, "None") != 0) {
        note = "'" + text_quoted(value, 40) + "' names no key; " + s_buttons[l.row] + " stays unbound";
        l.note = note.c_str();
      }
    }
    visit(user, l);
  }
  std::fclose(f);
  return true;
}

const char* zazoviru_keybinds_notes() { return s_notes.c_str(); }
const char* zazoviru_keybinds_player_notes(int player) {
  return player == 1 || player == 2 ? s_player_notes[player - 1].c_str() : "";
}

uint32_t zazoviru_keybinds_scancode_of(const char* value) {
  if (!value || !value[0]) return 0;
  SDL_Scancode sc = SDL_GetScancodeFromName(value);
  if (sc != SDL_SCANCODE_UNKNOWN) return (uint32_t)sc;
  char low[32];
  size_t n = 0;
  for (; value[n] && n < sizeof low - 1; ++n) low[n] = (value[n] >= 'A' && value[n] <= 'Z') ? (char)(value[n] + 32) : value[n];
  low[n] = 0;
  static const struct {
    const char* word;
    uint32_t sc;
  } kAliases[] = {{"enter", 40},  {"return", 40},  {"tab", 43},        {"space", 44},  {"lshift", 225},
                  {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},     {"backslash", 49}, {"escape", 41},
                  {"esc", 41},    {"backspace", 42}};
  for (const auto& a : kAliases)
    if (!std::strcmp(low, a.word)) return a.sc;
  return 0;
}

void zazoviru_keybinds_init(const char* path) {
  std::snprintf(s_ini_path, sizeof s_ini_path, "keybinds.ini");
  if (path) {
    const char* a = std::strrchr(path, '/');
    const char* b = std::strrchr(path, '\\');
    const char* sep = a > b ? a : b;
    if (sep) {
      size_t keep = (size_t)(sep - path) + 1;
      if (keep + std::strlen("keybinds.ini") <= 511)
        std::snprintf(s_ini_path, sizeof s_ini_path, "%.*skeybinds.ini", (int)keep, path);
    }
  }
  std::string why;
  if (read_file(s_ini_path, &why)) {
    std::printf("[Keybinds] Loaded %s\n", s_ini_path);
    return;
  }
  // There but refused (a pipe, a device, a folder, too large): named, and not ours to replace.
  if (!SayPlayerFileRefused("[Keybinds]", s_ini_path, why, "the keys stand as they are")) zazoviru_keybinds_save();
}

uint32_t zazoviru_keybinds_get_button(int player, int row) {
  return row >= 0 && row < kKeybindsRows ? s_binds[set_of(player)][row] : 0;
}

void zazoviru_keybinds_set_button(int player, int row, uint32_t scancode) {
  if (row >= 0 && row < kKeybindsRows) s_binds[set_of(player)][row] = scancode;
}

void zazoviru_keybinds_reset_player(int player) {
  int s = set_of(player);
  std::memcpy(s_binds[s], s_default_binds[s], sizeof s_binds[s]);
}

int zazoviru_keybinds_save() {
  const char* path = path_or_default();
  std::string text = kHeader + player_section(0) + player_section(1) + other_sections(path);
  if (!launcher_file_replace(path, text.data(), text.size())) return 0;
  std::printf("[Keybinds] Wrote %s\n", path);
  return 1;
}

int zazoviru_keybinds_button_count() { return kKeybindsRows; }

const char* zazoviru_keybinds_button_name(int row) { return row >= 0 && row < kKeybindsRows ? s_buttons[row] : "?"; }

const uint32_t (*zazoviru_keybinds_get())[kKeybindsRows] { return s_binds; }

uint16_t zazoviru_keybinds_read_player(const bool* state, int player) {
  if (!state) return 0;
  static const int kBitRow[12] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};  // bit i -> row
  const uint32_t* b = s_binds[set_of(player)];
  uint16_t mask = 0;
  for (int bit = 0; bit < 12; ++bit) {
    uint32_t sc = b[kBitRow[bit]];
    if (sc && sc < SDL_SCANCODE_COUNT && state[sc]) mask |= (uint16_t)(1u << bit);
  }
  return mask;
}

const char* zazoviru_keybinds_path() { return s_ini_path; }
