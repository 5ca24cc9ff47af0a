// Device and media option operations behind the launcher's option panels.
// Most change one working-settings field, and only when the descriptor
// offers the feature.
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_memcard.h"
#include "launcher/model/netplay_table.h"

#include <cstring>

#include "launcher/binds/launcher_binds.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"
#include "base/text_lines.h"

namespace {

bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && std::strcmp(m->profile->id, "psx") == 0; }

// Copies text with blanks and tabs trimmed at both ends, cut to size - 1.
void copy_trimmed(char* dst, size_t size, const char* text) {
  const std::string_view s = text_trim(text ? text : "", kTextBlanks);
  const size_t n = s.size() < size ? s.size() : size - 1;
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

bool memcard_slot(const LauncherModel* m, int slot) { return m && (slot == 0 || slot == 1); }

void inspect_memcard(LauncherModel* m, int slot) {
  LauncherMemcardInspectFn inspect = lm_cfg(m).memcard_inspect;
  const char* path = m->settings.memcard_path[slot];
  if (!inspect || !path[0]) return;
  MemcardInfo info;
  std::memset(&info, 0, sizeof info);
  if (!inspect(path, &info)) return;
  uint16_t mask = 0;
  for (int i = 0; i < 15; ++i)
    if (info.used[i]) mask = (uint16_t)(mask | 1u << i);
  m->memcard_used_mask[slot] = mask;
  m->memcard_inspected[slot] = 1;
  m->memcard_formatted[slot] = info.formatted != 0;
}

bool pak_port(const LauncherModel* m, int port) { return m && port >= 0 && port < launcher_model_pak_ports(m); }

void clear_tpak_info(LauncherModel* m, int port) {
  std::memset(m->tpak_info[port], 0, sizeof m->tpak_info[port]);
  m->tpak_info_valid[port] = 0;
}

void toggle_zapper(LauncherModel* m, uint8_t* flag, int32_t* pending) {
  if (!m || !m->zapper_offered) return;
  *flag = !*flag;
  if (!m->binds_in_settings)
    launcher_binds_set_zapper(m->zapper_mouse != 0, m->zapper_crosshair != 0);
  else
    *pending = *flag ? 1 : -1;
}

}  // namespace

void launcher_model_set_audio_device(LauncherModel* m, const char* name) {
  lm_copy_text(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char* launcher_model_audio_device_label(const LauncherModel* m) {
  return m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

void launcher_model_toggle_msu1(LauncherModel* m) {
  if (m->msu1_offered) m->settings.msu1_enabled = !m->settings.msu1_enabled;
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* dir) {
  lm_copy_text(m->settings.msu1_dir, sizeof m->settings.msu1_dir, dir);
}

void launcher_model_toggle_integer_scale(LauncherModel* m) {
  if (m->integer_scale_offered) m->settings.integer_scale = !m->settings.integer_scale;
}

void launcher_model_toggle_hdpack(LauncherModel* m) {
  if (m->hdpack_offered) m->settings.hdpack_enabled = !m->settings.hdpack_enabled;
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* dir) {
  lm_copy_text(m->settings.hdpack_dir, sizeof m->settings.hdpack_dir, dir);
}

void launcher_model_toggle_zapper_mouse(LauncherModel* m) {
  if (m) toggle_zapper(m, &m->zapper_mouse, &m->settings.zapper_mouse_pending);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m) {
  if (m) toggle_zapper(m, &m->zapper_crosshair, &m->settings.zapper_crosshair_pending);
}

void launcher_model_set_solar_zip(LauncherModel* m, const char* text) {
  if (m->solar_offered) copy_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, text);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* text) {
  if (m->solar_offered) copy_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, text);
}

void launcher_model_set_solar_source(LauncherModel* m, int manual) { m->settings.solar_source = manual ? 1 : 0; }

void launcher_model_set_solar_manual_step(LauncherModel* m, int step) {
  m->settings.solar_manual_step = lm_clamp(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int level) {
  m->settings.solar_full_sun = lm_clamp(level, 300, 1200);
}

bool launcher_model_virtual_stylus_available(const LauncherModel* m) { return m && m->virtual_stylus_offered; }

bool launcher_model_virtual_stylus_enabled(const LauncherModel* m) {
  return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m) {
  if (!launcher_model_virtual_stylus_available(m)) return;
  m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

bool launcher_model_multitap_available(const LauncherModel* m) { return m && m->player_count > 2 && is_psx(m); }

bool launcher_model_multitap_enabled(const LauncherModel* m) {
  return launcher_model_multitap_available(m) && m->settings.multitap;
}

void launcher_model_toggle_multitap(LauncherModel* m) {
  if (!launcher_model_multitap_available(m)) return;
  m->settings.multitap = !m->settings.multitap;
  int n = m->settings.multitap ? (m->player_count < 8 ? m->player_count : 8) : 2;
  if (m->current_player >= n) m->current_player = n - 1;
}

bool launcher_model_multitap_analog_available(const LauncherModel* m) {
  return m && m->player_count > 2 && is_psx(m) && !(!m->pad_modes_per_player && m->pad_mode_default == 2);
}

bool launcher_model_multitap_analog_enabled(const LauncherModel* m) {
  return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m) {
  if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = !m->settings.multitap_analog;
}

int launcher_model_netplay_room_max_players(const LauncherModel* m, int lan) {
  if (!m) return 2;
  const TrovikLauncherCNetplayCallbacks* t = m->online_active ? m->netplay : nullptr;
  if (t && t->room_max_players_for) {
    int n = t->room_max_players_for(t->user_data, lan ? 1 : 0, m->player_count);
    if (n > 1) return n > 8 ? 8 : n;
  }
  int n = m->player_count > 8 ? 8 : m->player_count;
  return n <= 1 ? 2 : n;
}

void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path) {
  if (!memcard_slot(m, slot)) return;
  if (!lm_copy_path(m->settings.memcard_path[slot], sizeof m->settings.memcard_path[slot], path)) return;
  m->memcard_new[slot] = m->memcard_inspected[slot] = m->memcard_formatted[slot] = 0;
  inspect_memcard(m, slot);
}

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path) {
  if (!memcard_slot(m, slot)) return;
  if (path && path[0] && zazoviru_memcard_format_file(path) != 0) return;
  launcher_model_set_memcard_path(m, slot, path);
  m->memcard_new[slot] = 1;
}

void launcher_model_toggle_memcard(LauncherModel* m, int slot) {
  if (memcard_slot(m, slot)) m->settings.memcard_enabled[slot] = !m->settings.memcard_enabled[slot];
}

unsigned launcher_model_memcard_blocks_used(const LauncherModel* m, int slot) {
  if (!memcard_slot(m, slot)) return 0;
  if (m->memcard_inspected[slot]) return m->memcard_used_mask[slot];
  if (m->memcard_new[slot] || lm_cfg(m).memcard_inspect) return 0;
  if (m->profile && m->profile->card_present && m->profile->card_present(m->settings.memcard_path[slot]))
    return m->memcard_used_mask[slot];
  return slot == 0 ? 37u : 9u;  // preview of a card in use
}

int launcher_model_pak_ports(const LauncherModel* m) {
  if (!m) return 0;
  int n = lm_clamp(m->player_count, 1, 8);
  if (n > 2 && is_psx(m) && !m->settings.multitap) n = 2;
  if (!(m->profile && m->profile->pak_ports) && n > lm_cfg(m).pak_port_limit) n = lm_cfg(m).pak_port_limit;
  return lm_clamp(n, 0, 4);
}

void lm_inspect_tpak(LauncherModel* m, int port) {
  if (!m || port < 0 || port > 3) return;
  clear_tpak_info(m, port);
  LauncherTpakInspectFn inspect = lm_cfg(m).tpak_inspect;
  const char* rom = m->settings.tpak_rom[port];
  const char* save = m->settings.tpak_save[port];
  if (!inspect || !rom[0]) return;
  uint8_t info[kTpakInfoBytes] = {};
  if (!inspect(rom, save[0] ? save : nullptr, info)) return;
  std::memcpy(m->tpak_info[port], info, sizeof info);
  m->tpak_info_valid[port] = 1;
}

void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path) {
  if (!pak_port(m, port)) return;
  if (!lm_copy_path(m->settings.tpak_rom[port], sizeof m->settings.tpak_rom[port], path)) return;
  if (m->settings.tpak_rom[port][0]) m->settings.tpak_state[port] = 1;
  lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path) {
  if (!pak_port(m, port)) return;
  if (!lm_copy_path(m->settings.tpak_save[port], sizeof m->settings.tpak_save[port], path)) return;
  lm_inspect_tpak(m, port);
}

void launcher_model_clear_tpak(LauncherModel* m, int port) {
  if (!pak_port(m, port)) return;
  m->settings.tpak_rom[port][0] = 0;
  m->settings.tpak_save[port][0] = 0;
  m->settings.tpak_state[port] = 0;
  lm_inspect_tpak(m, port);
}

bool launcher_model_tpak_enabled(const LauncherModel* m, int port) {
  if (!pak_port(m, port)) return false;
  int s = m->settings.tpak_state[port];
  return s > 0 || (s == 0 && m->settings.tpak_rom[port][0]);
}

void launcher_model_toggle_tpak(LauncherModel* m, int port) {
  if (!pak_port(m, port)) return;
  m->settings.tpak_state[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

void lm_device_init_descriptor(LauncherModel* m) {
  const TrovikLauncherCConfig& c = lm_cfg(m);
  m->solar_offered = c.solar_offered != 0;
  m->integer_scale_offered = c.integer_scale_offered != 0;
  m->hdpack_offered = c.hdpack_offered != 0;
  m->zapper_offered = c.zapper_offered != 0;
  m->virtual_stylus_offered = c.virtual_stylus_offered != 0;
  m->identity_offered = c.identity_offered != 0;
  m->identity_note = c.identity_note;
  m->tpak_offered = c.tpak_offered != 0;
}

void lm_device_init_finish(LauncherModel* m) {
  for (int port = 0; port < launcher_model_pak_ports(m); ++port) lm_inspect_tpak(m, port);
  launcher_model_password_reload(m);
  for (int slot = 0; slot < 2; ++slot) inspect_memcard(m, slot);
}
