// Audio, play and rewind settings, the view switch, restore defaults and the
// fixed name tables of the launcher model.
#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

const char* const kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
const char* const kHotkeyNames[18] = {"Fullscreen",        "Reset",         "Pause",          "Pause (dimmed)",
                                      "Fast-forward",      "Window bigger", "Window smaller", "Volume up",
                                      "Volume down",       "FPS readout",   "Toggle renderer", "Solar level up",
                                      "Solar level down",  "Resume live solar", "Rewind",     "Save states menu",
                                      "Open launcher",     "Fast-forward toggle"};
const char* const kViewNames[8] = {"Dashboard", "Settings", "Controller", "Netplay",
                                   "Mods",      "Assist Tools", "Credits", "Lobby"};

namespace {

const int kRewindDepths[] = {50, 100, 150, 200};
const int kRewindIntervals[] = {1, 4, 8, 12, 15, 30};


}  // namespace

const char* launcher_button_name(int i) { return i >= 0 && i < 12 ? kButtonNames[i] : "?"; }
const char* launcher_hotkey_name(int i) { return i >= 0 && i < 18 ? kHotkeyNames[i] : "?"; }
const char* launcher_view_name(int i) { return i >= 0 && i < 8 ? kViewNames[i] : "?"; }

void launcher_model_cycle_freq(LauncherModel* m) {
  static const int kRates[] = {32000, 44100, 48000, 32040};
  m->settings.audio_freq = lm_cycle_in(kRates, 4, m->settings.audio_freq, 32000);
}

const char* launcher_model_freq_label(const LauncherModel* m) {
  static char buf[24];
  std::snprintf(buf, sizeof buf, "%d Hz", m->settings.audio_freq);
  return buf;
}

void launcher_model_volume_delta(LauncherModel* m, int delta) {
  m->settings.volume = lm_clamp(m->settings.volume + delta, 0, 100);
}

void launcher_model_toggle_spu_hq(LauncherModel* m) { m->settings.spu_hq = !m->settings.spu_hq; }

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
  if (m->rewind_offered) m->settings.rewind_enabled = !m->settings.rewind_enabled;
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
  if (m->rewind_offered) m->settings.rewind_depth = lm_cycle_in(kRewindDepths, 4, m->settings.rewind_depth, 100);
}

// The rewind labels show the player's own value, also one the launcher does
// not list (set in config.ini): the launcher keeps such values.
const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
  static char buf[16];
  std::snprintf(buf, sizeof buf, "%d", m->settings.rewind_depth);
  return buf;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
  if (m->rewind_offered)
    m->settings.rewind_interval = lm_cycle_in(kRewindIntervals, 6, m->settings.rewind_interval, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
  static char buf[16];
  std::snprintf(buf, sizeof buf, "%d", m->settings.rewind_interval);
  return buf;
}

int launcher_model_toggle_skip_fmv(LauncherModel* m) {
  m->settings.skip_fmv = !m->settings.skip_fmv;
  return m->settings.skip_fmv;
}

int launcher_model_toggle_turbo_loads(LauncherModel* m) {
  m->settings.turbo_loads = !m->settings.turbo_loads;
  return m->settings.turbo_loads;
}

void launcher_model_cycle_language(LauncherModel* m) {
  if (m->language_count <= 0) return;
  int i = m->settings.language < 0 ? 0 : m->settings.language;
  m->settings.language = (i + 1) % m->language_count;
}

const char* launcher_model_language_label(const LauncherModel* m) {
  if (!m->languages || m->language_count <= 0) return "";
  const char* s = m->languages[lm_clamp(m->settings.language, 0, m->language_count - 1)];
  return s ? s : "";
}

int launcher_model_cycle_deadzone_pct(LauncherModel* m) {
  int d = lm_clamp(m->settings.deadzone[0], 0, 50) / 5 * 5 + 5;
  if (d > 50) d = 0;
  m->settings.deadzone[0] = m->settings.deadzone[1] = d;
  return d;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
  static char buf[16];
  std::snprintf(buf, sizeof buf, "%d%%", lm_clamp(m->settings.deadzone[0], 0, 50));
  return buf;
}

const char* launcher_model_player_src_label(const LauncherModel* m, int player) {
  int p = lm_clamp(player, 0, 7);
  int src = m->settings.source[p];
  if (src <= 0) return "None";
  if (src == 1)
    return p == 0 && m->mouse_source_offered && m->settings.mouse_source ? "Keyboard + Mouse" : "Keyboard";
  const char* name = m->pad_name[p];
  if (name[0] && std::strcmp(name, "Gamepad") != 0) return name;
  if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
  return "Gamepad";
}

void launcher_model_set_view(LauncherModel* m, int view) {
  if (view < 0 || view > 11) return;
  if (view == 0 && m->online_panel_open) {
    m->online_panel_open = 0;
    if (m->online_panel) m->online_panel(m->online_panel_user, 0);
  }
  if ((view == 3 || view == 7 || view == 8 || view == 9) && m->online_active && !m->online_panel_open) {
    m->online_panel_open = 1;
    if (m->online_panel) m->online_panel(m->online_panel_user, 1);
  }
  if (m->view == 3 && view != 3) {
    m->lobby_entry = 0;
    m->lobby_list_text[0] = 0;
  }
  m->view = view;
}

void launcher_model_open_config(LauncherModel* m, int player) {
  m->view = 2;
  m->current_player = lm_clamp(player, 0, 7);
}

int launcher_model_can_restore_defaults(const LauncherModel* m) { return m ? m->defaults_available : 0; }

void launcher_model_request_restore_defaults(LauncherModel* m) {
  if (m->defaults_available) m->restore_confirm_open = 1;
}

// Rewind depth and interval come back as the defaults hold them, also values
// the launcher's own lists lack.
void launcher_model_restore_defaults(LauncherModel* m) {
  if (!m->defaults_available) return;
  m->settings = m->defaults;
  m->settings.run_ahead = lm_clamp(m->settings.run_ahead, 0, 4);
  m->restore_confirm_open = 0;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) { m->restore_confirm_open = 0; }
