// The bind layer's stores of the consoles other than SNES: PlayStation,
// N64, NES, Genesis and Game Boy. Under the SNES profile nothing here runs;
// each operation checks the model's profile itself.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_family.h"
#include "launcher/binds/launcher_binds_gb.h"
#include "launcher/binds/launcher_binds_genesis.h"
#include "launcher/binds/launcher_binds_n64.h"
#include "launcher/binds/launcher_binds_nes.h"
#include "launcher/binds/launcher_binds_psx.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/model/launcher_pad_info.h"
#include "launcher/binds/launcher_pad_map.h"
#include "launcher/binds/launcher_pad_specs.h"

namespace {

bool is(const LauncherModel* m, const char* id) {
  return m && m->profile && m->profile->id && !std::strcmp(m->profile->id, id);
}

bool player_ok(int player) { return player >= 1 && player <= 8; }

const char* file_for(const char* default_file) {
  return g_launcher_keybinds_path && g_launcher_keybinds_path[0] ? g_launcher_keybinds_path : default_file;
}

const char* psx_file() { return file_for("keybinds.ini"); }
const char* n64_file() { return file_for("input.cfg"); }
const char* nes_file() { return file_for("keybinds.ini"); }
const char* genesis_file() { return file_for("settings.ini"); }
const char* gb_file() { return file_for("runtime_prefs.ini"); }

// The pad stores live beside the bind file; rebuilt before each use.
char s_psx_pad_path[1024];
char s_n64_pad_path[1024];

const char* psx_pad() {
  vui_pad_binds_sibling_path(psx_file(), "input.ini", s_psx_pad_path, sizeof s_psx_pad_path);
  return s_psx_pad_path;
}

const char* n64_pad() {
  vui_n64_pad_binds_path(n64_file(), s_n64_pad_path, sizeof s_n64_pad_path);
  return s_n64_pad_path;
}

bool generic_name(const char* n) { return !n || !n[0] || !std::strcmp(n, "Gamepad"); }

void generated_name(const char* guid, char out[64]) {
  size_t n = guid ? std::strlen(guid) : 0;
  if (!n)
    std::snprintf(out, 64, "Controller");
  else if (n < 8)
    std::snprintf(out, 64, "Controller %s", guid);
  else
    std::snprintf(out, 64, "Controller \u2026%s", guid + n - 8);
}

void set_pad_name(LauncherModel* m, int i, const char* name) { lm_copy_text(m->pad_name[i], 64, name); }

bool on_pad(const LauncherModel* m, int i) { return m->settings.source[i] == 2; }
const char* guid_of(const LauncherModel* m, int i) { return m->settings.pad_guid[i]; }
bool has_guid(const LauncherModel* m, int i) { return m->settings.pad_guid[i][0] != 0; }

// A display name for a pad profile: the player's pad name unless generic.
void profile_name(const LauncherModel* m, int i, char out[64]) {
  if (!generic_name(m->pad_name[i]))
    lm_copy_text(out, 64, m->pad_name[i]);
  else
    generated_name(guid_of(m, i), out);
}

void reload_all(LauncherModel* m) {
  for (int p = 1; p <= 8; ++p) reload_player_display(m, p);
}

// Players on a pad of that GUID go back to the keyboard (the deleted
// profile's pad is no longer theirs).
void release_guid(LauncherModel* m, const char* guid) {
  for (int j = 0; j < 8; ++j)
    if (on_pad(m, j) && !std::strcmp(guid_of(m, j), guid)) launcher_model_set_source(m, j, 1, 0, nullptr, nullptr);
}

// ---- PlayStation ----

void psx_init(LauncherModel* m) {
  vui_psx_binds_init(psx_file());
  vui_psx_pad_binds_init(psx_pad());
  launcher_binds_hydrate_psx_pad_names(m);
}

void psx_key_labels(LauncherModel* m, int i) {
  for (int b = 0; b < 24; ++b) {
    launcher_binds_key_label(vui_psx_binds_get_slot(psx_file(), i, b, 0), m->key_labels[i][b]);
    launcher_binds_key_label(vui_psx_binds_get_slot(psx_file(), i, b, 1), m->alt_key_labels[i][b]);
  }
}

void psx_reload(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  int i = player - 1;
  psx_key_labels(m, i);
  for (int b = 0; b < 24; ++b) vui_psx_pad_binds_label(psx_pad(), guid_of(m, i), b, m->pad_labels[i][b], 32);
}

void psx_set_slot(LauncherModel* m, int player, int button, int slot, uint32_t code) {
  if (!player_ok(player) || button < 0 || button > 23) return;
  vui_psx_binds_set_slot(psx_file(), player - 1, button, slot ? 1 : 0, code);
  psx_key_labels(m, player - 1);
}

void psx_set_button(LauncherModel* m, int player, int button, uint32_t code) { psx_set_slot(m, player, button, 0, code); }

void psx_set_pad(LauncherModel* m, int player, int button, int kind, int code, int sign) {
  if (!player_ok(player) || button < 0 || button > 23) return;
  int i = player - 1;
  if (!has_guid(m, i)) return;
  vui_psx_pad_binds_set(psx_pad(), guid_of(m, i), button, kind, code, sign);
  vui_psx_pad_binds_remember(psx_pad(), guid_of(m, i), m->pad_name[i], -1);
  vui_psx_pad_binds_label(psx_pad(), guid_of(m, i), button, m->pad_labels[i][button], 32);
}

void psx_reset(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  int i = player - 1;
  if (has_guid(m, i))
    vui_psx_pad_binds_reset(psx_pad(), guid_of(m, i));
  else
    vui_psx_binds_reset(psx_file(), i);
  psx_reload(m, player);
}

// ---- N64 ----

void n64_init(LauncherModel*) {
  vui_n64_binds_init(n64_file());
  vui_n64_pad_binds_init(n64_pad());
}

void n64_reload(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  int i = player - 1;
  for (int b = 0; b < 18; ++b) {
    int kind, code;
    vui_n64_binds_get(n64_file(), 0, b, 0, &kind, &code);
    vui_n64_binds_label(kind, code, m->key_labels[i][b], 32);
    vui_n64_pad_binds_source(n64_pad(), guid_of(m, i), b, m->pad_labels[i][b], 32);
  }
}

void n64_set_button(LauncherModel* m, int player, int button, uint32_t code) {
  if (!player_ok(player) || button < 0 || button > 17) return;
  vui_n64_binds_set(n64_file(), 0, button, 0, 1, (int)code);
  reload_all(m);
}

void n64_set_field(LauncherModel* m, int player, int button, int slot, int kind, int value) {
  if (!player_ok(player) || button < 0 || button > 17) return;
  int device = kind != 1 && on_pad(m, player - 1) ? 1 : 0;
  vui_n64_binds_set(n64_file(), device, button, slot, kind, value);
  reload_all(m);
}

void n64_set_pad(LauncherModel* m, int player, int button, int kind, int code, int sign) {
  if (!player_ok(player) || button < 0 || button > 17) return;
  int i = player - 1;
  if (!has_guid(m, i)) return;
  vui_n64_pad_binds_set(n64_pad(), guid_of(m, i), button, kind, code, sign);
  vui_n64_pad_binds_remember(n64_pad(), guid_of(m, i), m->pad_name[i], -1);
  int n64_kind = 0, value = -1;
  if (kind == 1) {
    n64_kind = 2;
    value = code;
  } else if (kind == 2) {
    n64_kind = sign >= 0 ? 3 : 4;
    value = code;
  }
  vui_n64_binds_set(n64_file(), 1, button, 0, n64_kind, value);
  vui_n64_pad_binds_source(n64_pad(), guid_of(m, i), button, m->pad_labels[i][button], 32);
}

void n64_reset(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  int i = player - 1;
  if (on_pad(m, i) && has_guid(m, i)) {
    vui_n64_pad_binds_reset(n64_pad(), guid_of(m, i));
    vui_n64_binds_reset_device(n64_file(), 1);
  } else {
    vui_n64_binds_reset_device(n64_file(), 0);
  }
  reload_all(m);
}

// ---- NES ----

void nes_init(LauncherModel* m) {
  if (m->binds_in_settings) {
    m->zapper_mouse = m->settings.zapper_mouse_pending >= 0;
    m->zapper_crosshair = m->settings.zapper_crosshair_pending >= 0;
    return;
  }
  vui_nes_binds_init(nes_file());
  int mouse = 1, crosshair = 1;
  vui_nes_zapper_get(nes_file(), &mouse, &crosshair);
  m->zapper_mouse = mouse != 0;
  m->zapper_crosshair = crosshair != 0;
}

void nes_reload(LauncherModel* m, int player) {
  if (!player_ok(player) || m->binds_in_settings) return;
  for (int b = 0; b < 8; ++b)
    launcher_binds_key_label(vui_nes_binds_get(nes_file(), player - 1, b), m->key_labels[player - 1][b]);
}

void nes_set_button(LauncherModel* m, int player, int button, uint32_t code) {
  if (!player_ok(player) || button < 0 || button > 7) return;
  vui_nes_binds_set(nes_file(), player - 1, button, code);
  launcher_binds_key_label(code, m->key_labels[player - 1][button]);
}

void nes_reset(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  vui_nes_binds_reset(nes_file(), player - 1);
  nes_reload(m, player);
}

// ---- Genesis ----

void genesis_init(LauncherModel*) { vui_genesis_binds_init(genesis_file()); }

void genesis_reload(LauncherModel* m, int player) {
  if (!player_ok(player)) return;
  int i = player - 1;
  for (int b = 0; b < 12; ++b) {
    launcher_binds_key_label((uint32_t)vui_genesis_binds_get_key(genesis_file(), i, b), m->key_labels[i][b]);
    int kind = 0, code = 0, sign = 0;
    vui_genesis_binds_get_pad(genesis_file(), i, b, &kind, &code, &sign);
    genesis_pad_label(kind, code, sign, m->pad_labels[i][b]);
  }
}

void genesis_set_button(LauncherModel* m, int player, int button, uint32_t code) {
  if (player < 1 || player > 2 || button < 0 || button > 11) return;
  vui_genesis_binds_set_key(genesis_file(), player - 1, button, (int)code);
  launcher_binds_key_label(code, m->key_labels[player - 1][button]);
}

void genesis_set_pad(LauncherModel* m, int player, int button, int kind, int code, int sign) {
  if (player < 1 || player > 2 || button < 0 || button > 11) return;
  vui_genesis_binds_set_pad(genesis_file(), player - 1, button, kind, code, sign);
  genesis_pad_label(kind, code, sign, m->pad_labels[player - 1][button]);
}

void genesis_reset(LauncherModel* m, int player) {
  if (player < 1 || player > 2) return;
  vui_genesis_binds_reset(genesis_file(), player - 1);
  genesis_reload(m, player);
}

// ---- Game Boy and Game Boy Color ----

void gb_init(LauncherModel*) { vui_gb_binds_init(gb_file()); }

void gb_reload(LauncherModel* m, int player) {
  if (player != 1) return;
  for (int b = 0; b < 8; ++b) {
    launcher_binds_key_label((uint32_t)vui_gb_binds_get_slot(gb_file(), b, 0), m->key_labels[0][b]);
    launcher_binds_key_label((uint32_t)vui_gb_binds_get_slot(gb_file(), b, 1), m->alt_key_labels[0][b]);
  }
}

void gb_set_slot(LauncherModel* m, int player, int button, int slot, uint32_t code) {
  if (player != 1 || button < 0 || button > 7) return;
  vui_gb_binds_set_slot(gb_file(), button, slot ? 1 : 0, (int)code);
  gb_reload(m, 1);
}

void gb_set_button(LauncherModel* m, int player, int button, uint32_t code) { gb_set_slot(m, player, button, 0, code); }

void gb_reset(LauncherModel* m, int player) {
  if (player != 1) return;
  vui_gb_binds_reset(gb_file());
  gb_reload(m, 1);
}

const BindFamily kFamilies[] = {
    {"psx", "keybinds.ini", psx_init, psx_reload, psx_set_button, psx_set_slot, nullptr, psx_set_pad, psx_reset},
    {"n64", "input.cfg", n64_init, n64_reload, n64_set_button, nullptr, n64_set_field, n64_set_pad, n64_reset},
    {"nes", "keybinds.ini", nes_init, nes_reload, nes_set_button, nullptr, nullptr, nullptr, nes_reset},
    {"genesis", "settings.ini", genesis_init, genesis_reload, genesis_set_button, nullptr, nullptr, genesis_set_pad,
     genesis_reset},
    {"gb", "runtime_prefs.ini", gb_init, gb_reload, gb_set_button, gb_set_slot, nullptr, nullptr, gb_reset},
    {"gbc", "runtime_prefs.ini", gb_init, gb_reload, gb_set_button, gb_set_slot, nullptr, nullptr, gb_reset},
};

// The player of a PlayStation pad operation, or -1.
int psx_player(const LauncherModel* m, int player) { return is(m, "psx") && player_ok(player) ? player - 1 : -1; }
int n64_player(const LauncherModel* m, int player) { return is(m, "n64") && player_ok(player) ? player - 1 : -1; }

// Held by another of players 0..n-1: on a pad, with that non-empty GUID.
bool held_by_other(const LauncherModel* m, int n, int self, const char* guid) {
  if (!guid || !guid[0]) return false;
  for (int j = 0; j < n; ++j)
    if (j != self && on_pad(m, j) && has_guid(m, j) && !std::strcmp(guid_of(m, j), guid)) return true;
  return false;
}

void stored_psx_name(const char* guid, char out[64]) { vui_psx_pad_binds_name(psx_pad(), guid, out, 64); }


// The pad-profile operations the N64 and PlayStation pad stores share.
struct PadProfileOps {
  const char* (*path)();
  int (*is_custom)(const char* path, const char* guid);
  void (*save)(const char* path, const char* guid, const char* name, int custom, int deadzone);
  void (*rename)(const char* path, const char* guid, const char* name);
  void (*remove)(const char* path, const char* guid);
};

const PadProfileOps kN64Profiles = {n64_pad, vui_n64_pad_binds_name_is_custom, vui_n64_pad_binds_save_profile,
                                    vui_n64_pad_binds_rename, vui_n64_pad_binds_delete};
const PadProfileOps kPsxProfiles = {psx_pad, vui_psx_pad_binds_name_is_custom, vui_psx_pad_binds_save_profile,
                                    vui_psx_pad_binds_rename, vui_psx_pad_binds_delete};

// Saves player i's pad profile under its display name; false without one.
bool save_profile(LauncherModel* m, int i, const PadProfileOps& ops) {
  if (i < 0 || !on_pad(m, i) || !has_guid(m, i)) return false;
  char name[64];
  profile_name(m, i, name);
  int custom = ops.is_custom(ops.path(), guid_of(m, i));
  ops.save(ops.path(), guid_of(m, i), name, custom, lm_clamp(m->settings.deadzone[i], 0, 100));
  set_pad_name(m, i, name);
  return true;
}

void rename_profile(LauncherModel* m, int i, const char* name, const PadProfileOps& ops) {
  if (i < 0 || !has_guid(m, i) || !name || !name[0]) return;
  ops.rename(ops.path(), guid_of(m, i), name);
  set_pad_name(m, i, name);
}

void delete_profile(LauncherModel* m, int i, const PadProfileOps& ops) {
  if (i < 0 || !has_guid(m, i)) return;
  char guid[40];
  lm_copy_text(guid, sizeof guid, guid_of(m, i));
  ops.remove(ops.path(), guid);
  release_guid(m, guid);
  reload_all(m);
}

}  // namespace

const BindFamily* launcher_binds_family(const LauncherModel* m) {
  if (!m || !m->profile || !m->profile->id) return nullptr;
  for (const BindFamily& f : kFamilies)
    if (!std::strcmp(f.id, m->profile->id)) return &f;
  return nullptr;
}

const char* launcher_binds_family_file(const BindFamily* f) { return file_for(f ? f->default_file : "keybinds.ini"); }

// ---- NES Zapper and camera ----

void launcher_binds_set_zapper(bool mouse, bool crosshair) { vui_nes_zapper_set(nes_file(), mouse, crosshair); }

void launcher_binds_set_camera(LauncherModel* m, int action, uint32_t code) {
  if (!is(m, "nes") || m->binds_in_settings || action < 0 || action > 11) return;
  vui_nes_camera_bind_set(nes_file(), action, code);
  launcher_binds_key_label(code, m->camera_labels[action]);
}

void launcher_binds_reset_camera(LauncherModel* m) {
  if (!is(m, "nes") || m->binds_in_settings) return;
  vui_nes_camera_bind_reset(nes_file());
  launcher_binds_refresh_camera(m);
}

void launcher_binds_refresh_camera(LauncherModel* m) {
  if (!is(m, "nes") || m->binds_in_settings) return;
  for (int a = 0; a < 12; ++a) launcher_binds_key_label(vui_nes_camera_bind_get(nes_file(), a), m->camera_labels[a]);
}

// ---- N64 pad profiles ----

void launcher_binds_save_n64_gamepad(LauncherModel* m, int player) {
  if (save_profile(m, n64_player(m, player), kN64Profiles)) reload_all(m);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name) {
  rename_profile(m, n64_player(m, player), name, kN64Profiles);
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player) {
  delete_profile(m, n64_player(m, player), kN64Profiles);
}

// ---- PlayStation pad profiles ----

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
  if (!is(m, "psx")) return;
  for (int i = 0; i < 8; ++i) {
    if (!on_pad(m, i) || !has_guid(m, i) || !generic_name(m->pad_name[i])) continue;
    char name[64];
    stored_psx_name(guid_of(m, i), name);
    if (generic_name(name)) generated_name(guid_of(m, i), name);
    set_pad_name(m, i, name);
  }
}

void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (!is(m, "psx")) return;
  if (!pads || count < 0) count = 0;
  int n = launcher_model_visible_player_count(m);
  for (int i = 0; i < n; ++i) {
    if (!on_pad(m, i)) continue;
    if (!has_guid(m, i)) {
      if (count > 0) {
        const LauncherPadInfo* pick = &pads[0];
        for (int k = 0; k < count; ++k)
          if (pads[k].guid[0] && !held_by_other(m, n, i, pads[k].guid)) {
            pick = &pads[k];
            break;
          }
        launcher_model_set_source(m, i, 2, (int)pick->id, pick->name, pick->guid);
        continue;
      }
      int known = vui_psx_pad_binds_known_count(psx_pad());
      for (int k = 0; k < known; ++k) {
        char guid[40], name[64];
        if (!vui_psx_pad_binds_known_at(psx_pad(), k, guid, sizeof guid, name, sizeof name)) continue;
        if (!guid[0]) {
          launcher_model_set_source(m, i, 2, 0, generic_name(name) ? "Controller" : name, guid);
          break;
        }
        if (held_by_other(m, n, i, guid)) continue;
        if (generic_name(name)) generated_name(guid, name);
        launcher_model_set_source(m, i, 2, 0, name, guid);
        break;
      }
      continue;
    }
    const LauncherPadInfo* same = nullptr;
    for (int k = 0; k < count && !same; ++k)
      if (!std::strcmp(pads[k].guid, guid_of(m, i))) same = &pads[k];
    char stored[64];
    stored_psx_name(guid_of(m, i), stored);
    if (same) {
      m->pad_device_index[i] = (int)same->id;
      if (vui_psx_pad_binds_name_is_custom(psx_pad(), guid_of(m, i))) {
        if (stored[0]) set_pad_name(m, i, stored);
      } else if (!generic_name(same->name)) {
        bool changed = std::strcmp(m->pad_name[i], same->name) != 0;
        set_pad_name(m, i, same->name);
        if (changed) vui_psx_pad_binds_remember(psx_pad(), guid_of(m, i), same->name, -1);
      }
    } else {
      if (!generic_name(stored)) {
        set_pad_name(m, i, stored);
      } else if (generic_name(m->pad_name[i])) {
        char name[64];
        generated_name(guid_of(m, i), name);
        set_pad_name(m, i, name);
      }
      m->pad_device_index[i] = 0;
    }
  }
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index) {
  if (!is(m, "psx")) return;
  int i = lm_clamp(index, 0, 7);
  if (!on_pad(m, i) || !has_guid(m, i)) return;
  char name[64];
  stored_psx_name(guid_of(m, i), name);
  if (!generic_name(name)) set_pad_name(m, i, name);
  m->settings.deadzone[i] = vui_psx_pad_binds_deadzone(psx_pad(), guid_of(m, i));
  reload_player_display(m, i + 1);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name) {
  rename_profile(m, psx_player(m, player), name, kPsxProfiles);
}

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player) {
  if (save_profile(m, psx_player(m, player), kPsxProfiles)) reload_player_display(m, player);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player) {
  if (psx_player(m, player) < 0) return;
  vui_psx_binds_save(psx_file());
  reload_player_display(m, player);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player) {
  delete_profile(m, psx_player(m, player), kPsxProfiles);
}

void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (!is(m, "psx")) return;
  if (!pads || count < 0) count = 0;
  for (int i = 0; i < 8; ++i) {
    if (!on_pad(m, i)) continue;
    if (!has_guid(m, i) && count > 0) {
      const LauncherPadInfo* pick = &pads[0];
      if (i > 0)
        for (int k = 0; k < count; ++k)
          if (!held_by_other(m, i, i, pads[k].guid)) {
            pick = &pads[k];
            break;
          }
      launcher_model_set_source(m, i, 2, (int)pick->id, pick->name, pick->guid);
    }
    if (!has_guid(m, i)) continue;
    const char* guid = guid_of(m, i);
    int custom = vui_psx_pad_binds_name_is_custom(psx_pad(), guid);
    char name[64];
    if (custom) {
      stored_psx_name(guid, name);
      if (!name[0]) generated_name(guid, name);
    } else {
      profile_name(m, i, name);
      for (int k = 0; k < count; ++k)
        if (!std::strcmp(pads[k].guid, guid) && pads[k].name[0]) {
          lm_copy_text(name, sizeof name, pads[k].name);
          set_pad_name(m, i, pads[k].name);
          m->pad_device_index[i] = (int)pads[k].id;
          break;
        }
    }
    // The game runtime finds every player's pad in input.ini.
    vui_psx_pad_binds_save_profile(psx_pad(), guid, name, custom, lm_clamp(m->settings.deadzone[i], 0, 100));
  }
}

int launcher_binds_psx_known_count() { return vui_psx_pad_binds_known_count(psx_pad()); }

int launcher_binds_psx_known_at(int i, char* guid, size_t guid_size, char* name, size_t name_size) {
  return vui_psx_pad_binds_known_at(psx_pad(), i, guid, (int)guid_size, name, (int)name_size);
}

int launcher_binds_psx_name_is_custom(const char* guid) {
  if (!guid || !guid[0]) return 0;
  return vui_psx_pad_binds_name_is_custom(psx_pad(), guid);
}
