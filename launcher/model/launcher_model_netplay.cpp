// The model's online-play and mods fields. This title hands the launcher no
// online table and no mod provider, so everything here stays idle for it.
#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/model/netplay_table.h"

// A title that arranged a room before the launcher opened asks for the lobby
// list at once; a room the table already holds gives its name, spectator
// flag and size.
static void open_on_start(LauncherModel* m, const TrovikLauncherCConfig* config,
                          const TrovikLauncherCNetplayCallbacks* t) {
  if (!config->netplay_open_on_start) return;
  launcher_model_set_view(m, 3);
  m->lobby_entry = 1;
  void* u = t->user_data;
  if (!t->in_lobby || !t->in_lobby(u)) return;
  if (config->netplay_lobby_name) lm_copy_text(m->lobby_name, sizeof m->lobby_name, config->netplay_lobby_name);
  if (t->allow_spectators) m->lobby_spectators = t->allow_spectators(u) != 0;
  if (t->room_max_players) {
    int n = t->room_max_players(u);
    m->lobby_room_size = n < 2 ? 6 : n;
  }
}

// Runs last in init: the table, the provider and `online_active` are the
// descriptor copies made before it.
void launcher_model_netplay_init(LauncherModel* m, const TrovikLauncherCConfig* config) {
  m->selected_lobby = -1;
  m->match_input_delay = 2;
  m->match_input_prediction = 2;
  m->configured_players = m->player_count;
  std::snprintf(m->host_port, sizeof m->host_port, "7777");
  if (!config) return;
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
  open_on_start(m, config, t);
}
