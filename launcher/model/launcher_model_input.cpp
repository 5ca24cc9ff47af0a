// Input sources, pad modes, dead zones, mouse and gyro options, and the
// binding-capture state machine of the launcher model. The run loop feeds
// captured keys and pad inputs back and ends captures.
#include <cstring>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

int player_index(int p) { return lm_clamp(p, 0, 7); }

bool pad_mode_rules(const LauncherModel* m) { return m->pad_modes_switchable && m->pad_modes_per_player; }

bool profile_has_modes(const LauncherModel* m) {
  return m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0;
}

void source_pad_mode_rule(LauncherModel* m, int p) {
  if (!pad_mode_rules(m) || profile_has_modes(m)) return;
  if (m->settings.source[p] == 1) m->settings.pad_mode[p] = 2;
  if (m->settings.source[p] == 2) m->settings.pad_mode[p] = 1;
}

void clear_device(LauncherModel* m, int p) {
  m->pad_device_index[p] = 0;
  m->settings.pad_device_slot[p] = 0;
  m->pad_name[p][0] = 0;
  m->settings.pad_guid[p][0] = 0;
}

int button_limit(const LauncherModel* m) {
  if (!m->profile) return 12;
  return m->profile->button_count > 24 ? 24 : m->profile->button_count;
}

void start_capture(LauncherModel* m, int button, int slot, bool pad) {
  m->capture_index = button;
  m->capture_active = 1;
  m->capture_alt_slot = slot;
  m->capture_mouse_ok = 1;
  m->camera_capture_active = 0;
  m->capture_pad = pad;
  m->capture_assist = 0;
  m->hotkey_capture_active = 0;
}

bool gamepad_player(const LauncherModel* m, int p) {
  return m->settings.source[p] == 2 && m->settings.pad_guid[p][0];
}

// One step of the map-all sequence on button b.
void map_all_capture(LauncherModel* m, int b) {
  int p = player_index(m->current_player);
  int limit = button_limit(m);
  if (gamepad_player(m, p)) {
    m->map_all_pad = 1;
    if (b < limit)
      start_capture(m, b, 0, true);
    else if (m->capture_active)
      m->capture_pad = 1;
  } else {
    m->map_all_pad = 0;
    if (b < limit) start_capture(m, b, 0, false);
  }
}

void store_captured(LauncherModel* m, int value, bool pad) {
  if (!m->capture_active || (bool)m->capture_pad != pad) return;
  int i = m->capture_index;
  if (m->capture_assist) {
    if (i >= 0 && i < m->assist_bind_count) (pad ? m->settings.assist_pads : m->settings.assist_keys)[i] = value;
    return;
  }
  int p = player_index(m->current_player);
  if (i >= 0 && i < launcher_model_active_button_count(m, p))
    (pad ? m->settings.pad_binds : m->settings.key_binds)[p][i] = value;
}

}  // namespace

void launcher_model_set_source(LauncherModel* m, int player, int kind, int device, const char* name, const char* guid) {
  int p = player_index(player);
  if (kind <= 1) {
    clear_device(m, p);
    m->settings.source[p] = kind < 0 ? 0 : kind;
  } else if (kind == 2) {
    m->settings.source[p] = 2;
    m->pad_device_index[p] = device;
    m->settings.pad_device_slot[p] = device + 1;
    lm_copy_text(m->pad_name[p], sizeof m->pad_name[p], name ? name : "Gamepad");
    lm_copy_text(m->settings.pad_guid[p], sizeof m->settings.pad_guid[p], guid);
  } else {
    m->settings.source[p] = 2;
  }
  source_pad_mode_rule(m, p);
}

int launcher_model_cycle_player_src(LauncherModel* m, int player) {
  int p = player_index(player);
  int s = m->settings.source[p];
  m->settings.source[p] = ((s < 0 ? 0 : s) + 1) % 3;
  source_pad_mode_rule(m, p);
  return m->settings.source[p];
}

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode) {
  if (!pad_mode_rules(m)) return;
  int p = lm_clamp(player, 0, 1);
  if (profile_has_modes(m)) {
    for (int k = 0; k < m->profile->pad_mode_count; ++k)
      if (m->profile->pad_modes[k].mode_id == mode) m->settings.pad_mode[p] = mode;
    return;
  }
  if (m->settings.source[p] == 1) {
    if (mode == 2) m->settings.pad_mode[p] = 2;
    return;
  }
  m->settings.pad_mode[p] = mode < 0 ? 1 : lm_clamp(mode, 1, 2);
}

int launcher_model_active_button_count(const LauncherModel* m, int player) {
  if (!m->profile) return 12;
  int n = m->profile->button_count;
  if (profile_has_modes(m)) {
    int mode = m->settings.pad_mode[lm_clamp(player, 0, 1)];
    for (int k = 0; k < m->profile->pad_mode_count; ++k)
      if (m->profile->pad_modes[k].mode_id == mode) n = m->profile->pad_modes[k].button_count;
  }
  return lm_clamp(n, 0, 24);
}

int launcher_model_visible_player_count(const LauncherModel* m) {
  if (!m) return 1;
  int n = lm_clamp(m->player_count, 1, 8);
  bool psx = m->profile && m->profile->id && std::strcmp(m->profile->id, "psx") == 0;
  if (n > 2 && psx && !m->settings.multitap) n = 2;
  return n;
}

void launcher_model_set_deadzone(LauncherModel* m, int player, int value) {
  m->settings.deadzone[player_index(player)] = lm_clamp(value, 0, 100);
}

int launcher_model_deadzone_delta(LauncherModel* m, int player, int delta) {
  int p = player_index(player);
  m->settings.deadzone[p] = lm_clamp(m->settings.deadzone[p] + delta, 0, 100);
  return 0;
}

void launcher_model_set_mouse_source(LauncherModel* m, int on) {
  if (!m->mouse_source_offered) return;
  m->settings.source[0] = 1;
  clear_device(m, 0);
  if (pad_mode_rules(m) && !profile_has_modes(m)) m->settings.pad_mode[0] = 2;
  m->settings.mouse_source = on != 0;
}

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value) {
  m->settings.mouse_sensitivity = lm_clamp(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) { m->settings.mouse_invert_x = !m->settings.mouse_invert_x; }
void launcher_model_toggle_mouse_invert_y(LauncherModel* m) { m->settings.mouse_invert_y = !m->settings.mouse_invert_y; }

void launcher_model_set_mouse_bind(LauncherModel* m, int button, int value) {
  if (button >= 0 && button <= 2) m->settings.mouse_bind[button] = value < 0 ? -1 : value;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value) {
  if (m && m->gyro_offered) m->settings.gyro_sensitivity = lm_clamp(value, 0.25f, 4.0f);
}

void launcher_model_request_skip_toggle(LauncherModel* m) {
  if (m->settings.skip_launcher)
    m->settings.skip_launcher = 0;
  else
    m->skip_confirm_open = 1;
}

void launcher_model_skip_confirm(LauncherModel* m) {
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = 0;
}

void launcher_model_skip_cancel(LauncherModel* m) { m->skip_confirm_open = 0; }

int launcher_model_begin_capture(LauncherModel* m, int button) { return launcher_model_begin_capture_slot(m, button, 0); }

int launcher_model_begin_capture_slot(LauncherModel* m, int button, int slot) {
  int limit = button_limit(m);
  if (button < 0 || button >= limit) return limit;
  start_capture(m, button, slot == 1, false);
  return 1;
}

int launcher_model_begin_pad_capture(LauncherModel* m, int button) {
  int limit = button_limit(m);
  if (button < 0 || button >= limit) {
    if (m->capture_active) m->capture_pad = 1;
    return limit;
  }
  start_capture(m, button, 0, true);
  return 1;
}

void launcher_model_begin_map_all(LauncherModel* m) {
  if (!m->profile || std::strcmp(m->profile->id, "psx") != 0) return;
  m->map_all_active = 1;
  m->map_all_pad = 0;
  m->map_all_step = 0;
  int p = player_index(m->current_player);
  if (gamepad_player(m, p)) {
    if (button_limit(m) > 0) start_capture(m, 0, 0, true);
    if (m->capture_active) m->capture_pad = 1;
  } else if (button_limit(m) > 0) {
    start_capture(m, 0, 0, false);
  }
}

void launcher_model_map_all_advance(LauncherModel* m) {
  if (!m->map_all_active) return;
  if (++m->map_all_step > 23) {
    m->map_all_pad = 0;
    m->map_all_step = 0;
    m->capture_active = 0;
    m->capture_pad = 0;
    m->map_all_active = 0;
    return;
  }
  map_all_capture(m, kPsxGamepadBindOrder[m->map_all_step]);
}

void launcher_model_begin_assist_capture(LauncherModel* m, int binding, int pad) {
  if (binding < 0 || binding >= m->assist_bind_count) return;
  m->capture_active = 1;
  m->capture_assist = 1;
  m->hotkey_capture_active = 0;
  m->capture_pad = pad != 0;
  m->capture_index = binding;
  m->capture_alt_slot = 0;
}

void launcher_model_set_captured_key(LauncherModel* m, int key) { store_captured(m, key, false); }
void launcher_model_set_captured_pad(LauncherModel* m, int value) { store_captured(m, value, true); }

int64_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int binding, int button) {
  if (button < 0 || button >= 32) return 0;
  if (binding == m->assist_pad_player) return 1000 + ((int64_t)1 << button);
  return button + 1;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int player) {
  if (!m->binds_in_settings || !m->defaults_available) return;
  int p = player_index(player);
  std::memcpy(m->settings.key_binds[p], m->defaults.key_binds[p], sizeof m->settings.key_binds[p]);
  std::memcpy(m->settings.pad_binds[p], m->defaults.pad_binds[p], sizeof m->settings.pad_binds[p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m) {
  for (int i = 0; i < 8; ++i) {
    m->settings.assist_keys[i] = m->assist_default_binds[i];
    m->settings.assist_pads[i] = m->assist_default_binds[8 + i];
  }
}

void launcher_model_cancel_capture(LauncherModel* m) {
  m->capture_active = 0;
  m->capture_assist = 0;
  m->capture_pad = 0;
  m->map_all_active = 0;
  m->map_all_pad = 0;
  m->map_all_step = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey) {
  if (hotkey < 0 || hotkey > 17) return;
  m->capture_active = 0;
  m->camera_capture_active = 0;
  m->hotkey_capture_active = 1;
  m->hotkey_capture_index = hotkey;
  m->hotkey_note[0] = 0;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
  m->hotkey_capture_active = 0;
  m->hotkey_note[0] = 0;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int key) {
  if (key < 0 || key > 11) return;
  m->capture_active = 0;
  m->capture_pad = 0;
  m->hotkey_capture_active = 0;
  m->camera_capture_active = 1;
  m->camera_capture_index = key;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) { m->camera_capture_active = 0; }

const char* launcher_model_relay_error_text(const char* code, int guest_unreachable) {
  if (!code || !code[0]) return nullptr;
  if (!std::strcmp(code, "ice_not_connected"))
    return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
           "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the host.";
  if (!std::strcmp(code, "host_relay_unproven"))
    return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
           "connected, then press Play again.";
  if (!std::strcmp(code, "host_relay_spectators"))
    return "A match carried by the host can't include spectators. Remove them and press Play again.";
  if (!std::strcmp(code, "relay_unavailable"))
    return guest_unreachable ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each "
                               "seat to show connected and remove any spectators."
                             : "Couldn't start through the host. A guest can't reach your port, or no public endpoint "
                               "was found. Check port forwarding/UPnP and remove any spectators.";
  return nullptr;
}
