#include "launcher/binds/launcher_pad_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/launcher_binds.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_ini_writer.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/model/launcher_pad_info.h"
#include "base/text_lines.h"

const char* const kSnesGamepadDefaultControls[kSnesMapSlots] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight",
                                                                "Back",   "Start",    "B",        "A",
                                                                "Y",      "X",        "Lb",       "Rb"};
const int kSnesUiToGamepadConfig[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

namespace {

// SDL gamepad buttons 0..14 as the map names them.
const char* const kPadButtonNames[15] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                      "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

bool same_ci(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
    if (!*a) return true;
  }
}

bool snes_player(const LauncherModel* m, int index) {
  return m && m->profile && !std::strcmp(m->profile->id, "snes") && index >= 0 && index <= 1;
}

const char* map_key(int index) { return index ? "ControlsP2" : "Controls"; }

std::string joined(const SnesGamepadMap map) {
  std::string out;
  for (int i = 0; i < kSnesMapSlots; ++i) {
    if (i) out += ", ";
    out += map[i];
  }
  if (out.size() > 767) out.resize(767);
  return out;
}

std::string section_of(const char* guid) {
  char name[96];
  std::snprintf(name, sizeof name, "Controller.%s", guid);
  return name;
}

const char* guid_of(const LauncherModel* m, int index) { return m->settings.pad_guid[index]; }

void set_pad_name(LauncherModel* m, int index, const char* name) {
  lm_copy_text(m->pad_name[index], sizeof m->pad_name[index], name);
}

// Leading decimal digits (none reads as 0) clamped to 0..100.
int deadzone_of(const char* text) {
  long v = std::strtol(text, nullptr, 10);
  return v < 0 ? 0 : v > 100 ? 100 : (int)v;
}

bool gamepad_with_guid(const LauncherModel* m, int index) {
  return m->settings.source[index] == 2 && guid_of(m, index)[0];
}

// The first polled pad with a GUID that the other player (on a gamepad)
// does not hold.
const LauncherPadInfo* free_pad(const LauncherModel* m, int index, const LauncherPadInfo* pads, int count) {
  int other = 1 - index;
  const char* held = m->settings.source[other] == 2 ? guid_of(m, other) : "";
  for (int i = 0; i < count; ++i)
    if (pads[i].guid[0] && std::strcmp(pads[i].guid, held) != 0) return &pads[i];
  return nullptr;
}

}  // namespace

void snes_gamepad_label(const char* name, char out[32]) {
  if (!name) name = "";
  if (std::strlen(name) == 2 && (lower(name[0]) == 'l' || lower(name[0]) == 'r')) {
    char side = lower(name[0]) == 'l' ? 'L' : 'R';
    char d = lower(name[1]);
    char n = d == '1' || d == 'b' ? '1' : d == '2' ? '2' : d == '3' ? '3' : 0;
    if (n) {
      char t[3] = {side, n, 0};
      return lm_copy_text(out, 32, t);
    }
  }
  static const char* const kWords[][2] = {{"Back", "Back"},           {"Guide", "Guide"},
                                          {"Start", "Start"},         {"DpadUp", "D-Pad Up"},
                                          {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
                                          {"DpadRight", "D-Pad Right"}};
  for (const auto& w : kWords)
    if (same_ci(name, w[0])) return lm_copy_text(out, 32, w[1]);
  lm_copy_text(out, 32, name);
}

void snes_gamepad_read_config_order(int index, SnesGamepadMap map) {
  for (int i = 0; i < kSnesMapSlots; ++i) lm_copy_text(map[i], 48, kSnesGamepadDefaultControls[i]);
  std::vector<LauncherConfigEntry> entries;
  launcher_config_entries(launcher_binds_config_path(), &entries);
  const LauncherConfigEntry* e = launcher_config_find(entries, "GamepadMap", map_key(index ? 1 : 0));
  if (!e) return;
  std::string v = e->value.substr(0, e->value.find('#'));
  size_t pos = 0;
  for (int slot = 0; slot < kSnesMapSlots; ++slot) {
    size_t comma = v.find(',', pos);
    std::string_view part = std::string_view(v).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // Blanks around an item, and the line's carriage return after the last.
    std::string item(text_trim_right(text_trim_left(part, kTextBlanks), " \t\r"));
    lm_copy_text(map[slot], 48, item.c_str());
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
}

void snes_gamepad_write_config_order(int index, const SnesGamepadMap map) {
  launcher_ini_kv_write(launcher_binds_config_path(), "GamepadMap", map_key(index ? 1 : 0), joined(map).c_str());
}

void snes_gamepad_reset_player(int index) {
  SnesGamepadMap map;
  for (int i = 0; i < kSnesMapSlots; ++i) lm_copy_text(map[i], 48, kSnesGamepadDefaultControls[i]);
  snes_gamepad_write_config_order(index, map);
}

void snes_gamepad_fill_labels(LauncherModel* m, int index) {
  if (!snes_player(m, index)) return;
  SnesGamepadMap map;
  snes_gamepad_read_config_order(index, map);
  for (int ui = 0; ui < 12; ++ui) {
    const char* name = map[kSnesUiToGamepadConfig[ui]];
    if (name[0]) snes_gamepad_label(name, m->pad_labels[index][ui]);
    else lm_copy_text(m->pad_labels[index][ui], 32, "(unbound)");
  }
}

void snes_gamepad_set_button(LauncherModel* m, int index, int ui, int kind, int code, int sign) {
  if (!snes_player(m, index) || ui < 0 || ui > 11) return;
  const char* name = "";
  if (kind == 1) {
    if (code < 0 || code > 14) return;
    name = kPadButtonNames[code];
  } else if (kind == 2) {
    if (sign < 0 || (code != 4 && code != 5)) return;
    name = code == 4 ? "L2" : "R2";
  } else if (kind != 0) {
    return;
  }
  SnesGamepadMap map;
  snes_gamepad_read_config_order(index, map);
  lm_copy_text(map[kSnesUiToGamepadConfig[ui]], 48, name);
  snes_gamepad_write_config_order(index, map);
  if (kind == 0) lm_copy_text(m->pad_labels[index][ui], 32, "(unbound)");
  else snes_gamepad_label(name, m->pad_labels[index][ui]);
}

int snes_profile_get(const char* guid, const char* key, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!guid || !guid[0] || !key) return 0;
  std::vector<LauncherConfigEntry> entries;
  launcher_config_entries(launcher_binds_config_path(), &entries);
  const LauncherConfigEntry* e = launcher_config_find(entries, section_of(guid).c_str(), key);
  if (!e || e->value.empty()) return 0;
  if (out && size) lm_copy_text(out, size, e->value.c_str());
  return 1;
}

void launcher_binds_save_snes_gamepad(LauncherModel* m, int player) {
  int index = player - 1;
  if (!snes_player(m, index) || !guid_of(m, index)[0]) return;
  std::string section = section_of(guid_of(m, index));
  const char* path = launcher_binds_config_path();
  SnesGamepadMap map;
  snes_gamepad_read_config_order(index, map);
  launcher_ini_kv_write(path, section.c_str(), "Controls", joined(map).c_str());
  char dz[16];
  std::snprintf(dz, sizeof dz, "%d", lm_clamp(m->settings.deadzone[index], 0, 100));
  launcher_ini_kv_write(path, section.c_str(), "Deadzone", dz);
  if (m->pad_name[index][0]) launcher_ini_kv_write(path, section.c_str(), "Name", m->pad_name[index]);
}

void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name) {
  int index = player - 1;
  if (!snes_player(m, index) || !guid_of(m, index)[0] || !name || !name[0]) return;
  // A name with a line break would add lines to config.ini: it is refused.
  if (!launcher_ini_text_clean(name, false)) return;
  std::string section = section_of(guid_of(m, index));
  const char* path = launcher_binds_config_path();
  launcher_ini_kv_write(path, section.c_str(), "Name", name);
  launcher_ini_kv_write(path, section.c_str(), "NameCustom", "1");
  set_pad_name(m, index, name);
}

void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player) {
  int index = player - 1;
  if (!snes_player(m, index) || !guid_of(m, index)[0]) return;
  std::string section = section_of(guid_of(m, index));
  const char* path = launcher_binds_config_path();
  launcher_ini_kv_write(path, section.c_str(), "Controls", "");
  launcher_ini_kv_write(path, section.c_str(), "Name", "");
  launcher_ini_kv_write(path, section.c_str(), "NameCustom", "0");
  launcher_ini_kv_write(path, section.c_str(), "Deadzone", "");
}

void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player) {
  int index = player - 1;
  if (!snes_player(m, index) || !guid_of(m, index)[0]) return;
  char guid[40];
  lm_copy_text(guid, sizeof guid, guid_of(m, index));
  char controls[768];
  if (snes_profile_get(guid, "Controls", controls, sizeof controls))
    launcher_ini_kv_write(launcher_binds_config_path(), "GamepadMap", map_key(index), controls);
  char dz[32];
  m->settings.deadzone[index] = snes_profile_get(guid, "Deadzone", dz, sizeof dz) ? deadzone_of(dz) : 10;
  char name[64];
  if (snes_profile_get(guid, "Name", name, sizeof name)) set_pad_name(m, index, name);
  reload_player_display(m, player);
}

void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (!m || !m->profile || std::strcmp(m->profile->id, "snes") != 0) return;
  if (pads && count > 0) {
    for (int index = 0; index < 2; ++index) {
      if (m->settings.source[index] != 2 || guid_of(m, index)[0]) continue;
      const LauncherPadInfo* pad = free_pad(m, index, pads, count);
      if (!pad) continue;
      launcher_model_set_source(m, index, 2, (int)pad->id, pad->name, pad->guid);
      launcher_binds_apply_snes_pad_profile(m, index + 1);
    }
  }
  for (int index = 0; index < 2; ++index) {
    if (!gamepad_with_guid(m, index)) continue;
    char name[64];
    if (snes_profile_get(guid_of(m, index), "Name", name, sizeof name)) {
      set_pad_name(m, index, name);
      continue;
    }
    for (int i = 0; pads && i < count; ++i)
      if (!std::strcmp(pads[i].guid, guid_of(m, index))) {
        set_pad_name(m, index, pads[i].name);
        m->pad_device_index[index] = (int32_t)pads[i].id;
        break;
      }
  }
}

int launcher_binds_snes_profile_exists(LauncherModel* m, int player) {
  int index = player - 1;
  if (!snes_player(m, index)) return 0;
  return snes_profile_get(guid_of(m, index), "Controls", nullptr, 0) ||
         snes_profile_get(guid_of(m, index), "Name", nullptr, 0);
}
