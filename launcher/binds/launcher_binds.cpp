#include "launcher/binds/launcher_binds.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/launcher_binds_family.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/model/launcher_ini_writer.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/binds/launcher_pad_map.h"
#include "base/text_lines.h"

const char* g_launcher_config_path;
const char* g_launcher_keybinds_path;

const int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

namespace {

const char* const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};

const char* profile_id(const LauncherModel* m) { return m && m->profile ? m->profile->id : nullptr; }

bool is_profile(const LauncherModel* m, const char* id) {
  const char* p = profile_id(m);
  return p && !std::strcmp(p, id);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

bool same_ci(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
    if (!*a) return true;
  }
}

void set_label(char* slot, const char* text) { lm_copy_text(slot, 32, text); }

// Hotkeys and pad maps the launcher writes into config.ini but that another
// file sets: the game would not see an edit.
void report_overrides(const std::vector<LauncherConfigEntry>& entries) {
  char note[256];
  const char* path = launcher_binds_config_path();
  auto report = [&](const char* section, const char* key) {
    if (launcher_config_override_note_in(entries, path, section, key, note, sizeof note))
      std::fprintf(stderr, "[vui] [%s] %s: %s; changes made in the launcher do not apply\n", section, key, note);
  };
  for (const char* key : kHotkeyKey) report("KeyMap", key);
  report("GamepadMap", "Controls");
  report("GamepadMap", "ControlsP2");
}

void load_hotkey_labels(LauncherModel* m) {
  for (int i = 0; i < kHotkeyCount; ++i) set_label(m->hotkey_labels[i], kHotkeyDef[i]);
  std::vector<LauncherConfigEntry> entries;
  launcher_config_entries(launcher_binds_config_path(), &entries);
  for (const LauncherConfigEntry& e : entries) {
    if (!same_ci(e.section.c_str(), "KeyMap")) continue;
    for (int i = 0; i < kHotkeyCount; ++i) {
      if (!same_ci(e.key.c_str(), kHotkeyKey[i])) continue;
      std::string v(text_trim_right(std::string_view(e.value).substr(0, e.value.find('#')), kTextBlanks));
      bool unbound = v.empty() || same_ci(v.c_str(), "None") || same_ci(v.c_str(), "(unbound)");
      set_label(m->hotkey_labels[i], unbound ? "(unbound)" : v.c_str());
      break;
    }
  }
  report_overrides(entries);
}

void keyboard_labels(LauncherModel* m, int player, const int* rows, int count) {
  for (int b = 0; b < count; ++b)
    launcher_binds_key_label(zazoviru_keybinds_get_button(player, rows[b]), m->key_labels[player - 1][b]);
}

}  // namespace

const char* launcher_binds_config_path() {
  return g_launcher_config_path && g_launcher_config_path[0] ? g_launcher_config_path : "config.ini";
}

void launcher_binds_key_label(uint32_t code, char out[32]) {
  if (code == 0) return set_label(out, "(unbound)");
  if (code >= 513 && code <= 517) return set_label(out, kMouseNames[code - 513]);
  const char* name = code < SDL_SCANCODE_COUNT ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
  set_label(out, name && name[0] ? name : "(unbound)");
}

void launcher_binds_load(LauncherModel* m, const char* config_path, const char* binds_path) {
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = binds_path;
  if (const BindFamily* f = launcher_binds_family(m))
    f->init(m);
  else  // the game's file when the host named it, so both read the same binds
    zazoviru_keybinds_init(g_launcher_keybinds_path);
  if (!m) return;
  for (int p = 1; p <= 8; ++p) reload_player_display(m, p);
  launcher_binds_refresh_camera(m);
  load_hotkey_labels(m);
}

void launcher_binds_refresh(LauncherModel* m) {
  for (int p = 1; p <= 8; ++p) reload_player_display(m, p);
}

void reload_player_display(LauncherModel* m, int player) {
  if (!m) return;
  if (const BindFamily* f = launcher_binds_family(m)) return f->reload(m, player);
  if (player < 1 || player > 2) return;
  if (is_profile(m, "gba")) return keyboard_labels(m, player, kGbaKbIndex, 10);
  keyboard_labels(m, player, kKbIndexSnes, 12);
  if (is_profile(m, "snes")) snes_gamepad_fill_labels(m, player - 1);
}

void launcher_binds_set_button(LauncherModel* m, int player, int button, uint32_t code) {
  if (!m) return;
  if (const BindFamily* f = launcher_binds_family(m)) return f->set_button(m, player, button, code);
  if (player < 1 || player > 2) return;
  bool gba = is_profile(m, "gba");
  if (button < 0 || button >= (gba ? 10 : 12)) return;
  zazoviru_keybinds_set_button(player, (gba ? kGbaKbIndex : kKbIndexSnes)[button], code);
  zazoviru_keybinds_save();
  launcher_binds_key_label(code, m->key_labels[player - 1][button]);
}

// Primary and alternate keys exist only in the PlayStation and Game Boy stores.
void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, uint32_t code) {
  const BindFamily* f = launcher_binds_family(m);
  if (f && f->set_slot) f->set_slot(m, player, button, slot, code);
}

// Fields of the N64 bind file.
void launcher_binds_set_field(LauncherModel* m, int player, int button, int slot, int kind, int value) {
  const BindFamily* f = launcher_binds_family(m);
  if (f && f->set_field) f->set_field(m, player, button, slot, kind, value);
}

void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int kind, int code, int sign) {
  if (!m || player < 1 || player > 8) return;
  if (const BindFamily* f = launcher_binds_family(m)) {
    if (f->set_pad) f->set_pad(m, player, button, kind, code, sign);
    return;
  }
  if (!is_profile(m, "snes") || player > 2 || button < 0 || button > 11) return;
  snes_gamepad_set_button(m, player - 1, button, kind, code, sign);
}

void launcher_binds_reset_player(LauncherModel* m, int player) {
  if (!m) return;
  if (const BindFamily* f = launcher_binds_family(m)) return f->reset(m, player);
  if (player < 1 || player > 2) return;
  zazoviru_keybinds_reset_player(player);
  zazoviru_keybinds_save();
  if (is_profile(m, "snes")) snes_gamepad_reset_player(player - 1);
  reload_player_display(m, player);
}

void launcher_binds_hotkey_text(uint32_t keycode, uint32_t modifiers, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (!keycode) return;
  const char* name = SDL_GetKeyName((SDL_Keycode)keycode);
  if (!name || !name[0]) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%s%s", (modifiers & 0x00C0) ? "Ctrl+" : "", (modifiers & 0x0300) ? "Alt+" : "",
                (modifiers & 0x0003) ? "Shift+" : "", name);
  lm_copy_text(out, size < 64 ? size : 64, text);
}

void launcher_binds_set_hotkey(LauncherModel* m, int index, uint32_t keycode, uint32_t modifiers) {
  if (!m || index < 0 || index >= kHotkeyCount) return;
  char text[64];
  launcher_binds_hotkey_text(keycode, modifiers, text, sizeof text);
  launcher_ini_kv_write(launcher_binds_config_path(), "KeyMap", kHotkeyKey[index], text[0] ? text : "None");
  set_label(m->hotkey_labels[index], text[0] ? text : "(unbound)");
}

void genesis_pad_label(int kind, int code, int sign, char out[32]) {
  if (kind == 1) {
    const char* n = SDL_GetGamepadStringForButton((SDL_GamepadButton)code);
    return set_label(out, n && n[0] ? n : "(unbound)");
  }
  if (kind == 2) {
    const char* n = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)code);
    char text[64];
    std::snprintf(text, sizeof text, "%s%c", n && n[0] ? n : "axis", sign >= 0 ? '+' : '-');
    return set_label(out, text);
  }
  set_label(out, "(unbound)");
}
