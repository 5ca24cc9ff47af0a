// The model's online-play and mods fields. This title hands the launcher no
// online table and no mod provider, so everything here stays idle for it.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_model.h"
#include "launcher/netplay_table.h"

// Runs last in init: the table, the provider and `online_active` are the
// descriptor copies made before it.
void launcher_model_netplay_init(LauncherModel* m, const TrovikLauncherCConfig* config) {
  m->selected_lobby = -1;
  m->match_input_delay = 2;
  m->match_input_prediction = 2;
  m->configured_players = m->player_count;
  std::snprintf(m->host_port, sizeof m->host_port, "7777");
  if (!config) return;
  m->netplay_view_labels = config->netplay_view_labels;
  int count = config->netplay_view_count < 0 ? 0 : config->netplay_view_count > 16 ? 16 : config->netplay_view_count;
  m->netplay_view_count = m->online_active && config->netplay_view_labels ? count : 0;
  if (m->netplay_view_index < 0 || m->netplay_view_index >= m->netplay_view_count) m->netplay_view_index = 0;
  const TrovikLauncherCNetplayCallbacks* t = m->online_active ? m->netplay : nullptr;
  if (!t) return;
  void* u = t->user_data;
  if (t->lobby_server_url) {
    const char* url = t->lobby_server_url(u);
    if (url && url[0]) std::snprintf(m->lobby_url, sizeof m->lobby_url, "%s", url);
  }
  if (!m->settings.player_name[0] && t->player_name) {
    const char* name = t->player_name(u);
    if (name) std::snprintf(m->settings.player_name, sizeof m->settings.player_name, "%s", name);
  }
  std::snprintf(m->display_name, sizeof m->display_name, "%s", m->settings.player_name);
  if (m->display_name[0]) std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", m->display_name);
  if (t->input_delay) {
    int d = t->input_delay(u);
    m->match_input_delay = d < 2 ? 2 : d > 20 ? 20 : d;
  }
  if (t->rollback_enabled) m->match_rollback = t->rollback_enabled(u) != 0;
}
