// Who already answers to a key chord in play, asked before a hotkey takes
// it: the other hotkeys, the [KeyMap] rows the Hotkeys page does not show
// (the save and load slots, the screenshot key) and, for a key pressed
// alone, the players' controller keys.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_lines.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_family.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/system_profile.h"

namespace {

struct Chord {
  SDL_Keycode key = SDLK_UNKNOWN;
  bool ctrl = false, alt = false, shift = false;
  bool operator==(const Chord& o) const { return key == o.key && ctrl == o.ctrl && alt == o.alt && shift == o.shift; }
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

bool starts_ci(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

bool same_ci(const std::string& a, const char* b) { return a.size() == std::strlen(b) && starts_ci(a, b); }

// A [KeyMap] item as the game reads it ("Shift+F1", "Ctrl+r", "Keypad +");
// no key for "None", "(unbound)" or a name SDL does not know.
Chord chord_of(std::string item) {
  item = std::string(text_trim(item, kTextBlanks));
  Chord c;
  for (;;) {
    if (starts_ci(item, "Shift+")) {
      c.shift = true;
      item.erase(0, 6);
    } else if (starts_ci(item, "Ctrl+")) {
      c.ctrl = true;
      item.erase(0, 5);
    } else if (starts_ci(item, "Alt+")) {
      c.alt = true;
      item.erase(0, 4);
    } else {
      break;
    }
  }
  if (!item.empty() && !same_ci(item, "None") && !same_ci(item, "(unbound)")) c.key = SDL_GetKeyFromName(item.c_str());
  return c;
}

// The [KeyMap] rows beside the hotkeys, and what each item of one does.
struct SlotRow {
  const char* key;
  const char* what;  // with the slot number
  const char* fallback;  // the game's keys when config.ini has no line
};
const SlotRow kSlotRows[] = {
    {"Load", "Load slot %d", "F1,F2,F3,F4,F5,F6,F7,F8,F9,F10"},
    {"Save", "Save slot %d", "Shift+F1,Shift+F2,Shift+F3,Shift+F4,Shift+F5,Shift+F6,Shift+F7,Shift+F8,Shift+F9,Shift+F10"},
    {"Screenshot", "Screenshot", "PrintScreen"},
};

bool in_slot_rows(const std::vector<LauncherConfigEntry>& entries, const Chord& want, char* out, size_t size) {
  for (const SlotRow& row : kSlotRows) {
    const LauncherConfigEntry* e = launcher_config_find(entries, "KeyMap", row.key);
    std::string list = e ? e->value.substr(0, e->value.find('#')) : row.fallback;
    int n = 0;
    for (size_t at = 0; at <= list.size(); ++n) {
      size_t end = list.find(',', at);
      if (end == std::string::npos) end = list.size();
      if (chord_of(list.substr(at, end - at)) == want) {
        std::snprintf(out, size, row.what, n + 1);
        return true;
      }
      at = end + 1;
    }
  }
  return false;
}

bool in_controller_keys(const LauncherModel* m, SDL_Scancode sc, char* out, size_t size) {
  if (launcher_binds_family(m) || (m->profile && std::strcmp(m->profile->id, "snes"))) return false;
  const int players = m->player_count < 1 ? 1 : m->player_count > 2 ? 2 : m->player_count;
  for (int p = 1; p <= players; ++p)
    for (int b = 0; b < 12; ++b)
      if (zazoviru_keybinds_get_button(p, kKbIndexSnes[b]) == (uint32_t)sc) {
        std::snprintf(out, size, "player %d's %s button", p, launcher_button_name(b));
        return true;
      }
  return false;
}

}  // namespace

int launcher_binds_hotkey_owner(const LauncherModel* m, int index, uint32_t scancode, uint32_t modifiers, char* out,
                                size_t size) {
  if (!m || !out || !size) return 0;
  out[0] = 0;
  Chord want;
  want.key = SDL_GetKeyFromScancode((SDL_Scancode)scancode, SDL_KMOD_NONE, false);
  want.ctrl = (modifiers & SDL_KMOD_CTRL) != 0;
  want.alt = (modifiers & SDL_KMOD_ALT) != 0;
  want.shift = (modifiers & SDL_KMOD_SHIFT) != 0;
  if (want.key == SDLK_UNKNOWN) return 0;
  // The hotkeys the game binds: the profile's, and the launcher key when the
  // game offers it.
  uint32_t mask = m->profile ? m->profile->hotkey_mask : 0x7FFu;
  if (m->config && m->config->ingame_launcher_offered) mask |= 1u << 16;
  char what[96] = "";
  for (int i = 0; i < kHotkeyCount && !what[0]; ++i)
    if (i != index && (mask & (1u << i)) && chord_of(m->hotkey_labels[i]) == want)
      std::snprintf(what, sizeof what, "%s", launcher_hotkey_name(i));
  if (!what[0]) {
    std::vector<LauncherConfigEntry> entries;
    launcher_config_entries(launcher_binds_config_path(), &entries);
    char slot[48];
    if (in_slot_rows(entries, want, slot, sizeof slot)) std::snprintf(what, sizeof what, "%s", slot);
  }
  if (!what[0] && !want.ctrl && !want.alt && !want.shift) in_controller_keys(m, (SDL_Scancode)scancode, what, sizeof what);
  if (!what[0]) return 0;
  char text[64];
  launcher_binds_hotkey_text((uint32_t)want.key, modifiers, text, sizeof text);
  std::snprintf(out, size, "%s is already bound to %s", text, what);
  return 1;
}
