#include "launcher/online/np_common.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/online/lobby_records.h"
#include "launcher/online/trovik_moderation.h"
#include "base/player_files.h"
#include "base/text_lines.h"
#include "runtime/core/saves/save_owner.h"

const char* const kNpNetworkSettingsPath = kRtlNetplaySettingsPath;

static void status(LauncherModel* m, const char* text) {
  lm_copy_text(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text(text));
}

const TrovikLauncherCNetplayCallbacks* np_table(const LauncherModel* m) {
  if (!m || !m->online_active) return nullptr;
  return m->netplay;
}

const char* np_effective_name(const LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (t && t->auth_state && t->auth_state(t->user_data) == 2 && t->account_name) {
    const char* name = t->account_name(t->user_data);
    if (name && name[0]) return name;
  }
  return m ? m->display_name : "";
}

void np_refresh_host_ip(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  m->host_ip_count = 0;
  auto append = [m](const char* address, const char* label) {
    for (int i = 0; i < m->host_ip_count; ++i)
      if (std::strcmp(m->host_ips[i].address, address) == 0) return;
    if (m->host_ip_count >= 8) return;
    lm_copy_text(m->host_ips[m->host_ip_count].address, 64, address);
    lm_copy_text(m->host_ips[m->host_ip_count].label, 64, label);
    ++m->host_ip_count;
  };
  if (t->host_address_get) {
    for (int i = 0; i < 8; ++i) {
      char entry[128] = {};
      if (!t->host_address_get(t->user_data, i, entry)) break;
      entry[63] = 0;
      entry[127] = 0;
      if (entry[0]) append(entry, entry + 64);
    }
  }
  if (m->host_ip_count == 0 && t->local_ip) {
    char ip[64] = {};
    if (t->local_ip(t->user_data, ip, sizeof ip)) {
      ip[63] = 0;
      if (ip[0]) append(ip, launcher_i18n_text("Local network"));
    }
  }
  if (m->host_ip_count == 0) {
    lm_copy_text(m->host_ip, sizeof m->host_ip, launcher_i18n_text("Unavailable"));
    return;
  }
  const char* want = m->preferred_ip[0] ? m->preferred_ip : m->host_ip;
  int pick = 0;
  for (int i = 0; i < m->host_ip_count; ++i)
    if (std::strcmp(m->host_ips[i].address, want) == 0) {
      pick = i;
      break;
    }
  char chosen[64];
  lm_copy_text(chosen, sizeof chosen, m->host_ips[pick].address);
  lm_copy_text(m->host_ip, sizeof m->host_ip, chosen);
  lm_copy_text(m->preferred_ip, sizeof m->preferred_ip, chosen);
}

void np_connect_and_list(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  void* u = t->user_data;
  if (t->set_player_name && m->display_name[0]) t->set_player_name(u, m->display_name);
  bool connected = t->connected && t->connected(u);
  if (connected) {
    if (t->connecting) (void)t->connecting(u);
    if (t->refresh_lobbies) t->refresh_lobbies(u);
    m->lobby_list_requested = 1;
    return;
  }
  bool under_way = t->connecting && t->connecting(u);
  if (!under_way && t->connect) t->connect(u);
  if (t->refresh_lobbies) t->refresh_lobbies(u);
  m->lobby_list_requested = 1;
  status(m, "Connecting to lobby server…");
}

static const char* detail_text(const TrovikLauncherCNetplayCallbacks* t) {
  if (!t->last_error_detail) return nullptr;
  const char* d = t->last_error_detail(t->user_data);
  return d && d[0] ? d : nullptr;
}

void np_automatch_queue(LauncherModel* m, const char* queue_id) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->automatch_join) return;
  if (t->automatch_join(t->user_data, queue_id ? queue_id : "") != 0) {
    const char* d = detail_text(t);
    status(m, d ? d : "Could not join the automatch queue.");
  } else {
    m->netplay_status[0] = 0;
  }
}

namespace {
struct ErrorRow {
  const char* code;
  const char* message;
};
// Checked in this order; the relay codes come between the first five and the rest.
const ErrorRow kStatusRowsBeforeRelay[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
};
const ErrorRow kStatusRowsAfterRelay[] = {
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy trovik-net-server main."},
    {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files",
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};
}  // namespace

void np_ingest_last_error(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t) {
  if (!m || !t || !t->last_error_code) return;
  const char* code = t->last_error_code(t->user_data);
  if (!code || !code[0]) return;
  std::string c = code;  // the table's text is valid only until its next call
  char buf[160];
  if (c == "name_rejected") {
    lm_copy_text(m->name_error, sizeof m->name_error,
            launcher_i18n_text("That name can't be used. Please pick another one."));
    m->display_name[0] = 0;
    m->name_modal_open = 1;
    m->name_prompted = 1;
  } else if (c == "lobby_name_rejected") {
    lm_copy_text(m->lobby_name_error, sizeof m->lobby_name_error,
            launcher_i18n_text("That lobby name can't be used. Please rename the lobby."));
    m->host_modal_open = 1;
  } else {
    const char* msg = nullptr;
    for (const ErrorRow& r : kStatusRowsBeforeRelay)
      if (c == r.code) msg = r.message;
    if (!msg) {
      int reachable = t->host_reachable ? (t->host_reachable(t->user_data) != 0) : 0;
      msg = launcher_model_relay_error_text(c.c_str(), reachable);
    }
    if (!msg)
      for (const ErrorRow& r : kStatusRowsAfterRelay)
        if (c == r.code) msg = r.message;
    if (msg) {
      status(m, msg);
    } else if (c == "cooldown") {
      const char* d = detail_text(t);
      std::snprintf(buf, sizeof buf, launcher_i18n_text("Matchmaking: %s"), d ? d : "Cooldown For Declining");
      lm_copy_text(m->netplay_status, sizeof m->netplay_status, buf);
    } else {
      std::snprintf(buf, sizeof buf, launcher_i18n_text("Lobby error: %s"), c.c_str());
      lm_copy_text(m->netplay_status, sizeof m->netplay_status, buf);
    }
  }
  if (t->clear_last_error) t->clear_last_error(t->user_data);
}

namespace {
bool s_was_connected = false;
char s_last[10496];
}  // namespace

void np_push_blocks_reset() {
  s_was_connected = false;
  s_last[0] = 0;
}

void np_push_blocks(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->set_blocked_list) return;
  static char list[10496];
  list[0] = 0;
  trovik_moderation_blocked_list(list, sizeof list);
  if (!t->connected || !t->connected(t->user_data)) {
    s_was_connected = false;
    return;
  }
  if (s_was_connected && std::strcmp(list, s_last) == 0) return;
  s_was_connected = true;
  lm_copy_text(s_last, sizeof s_last, list);
  t->set_blocked_list(t->user_data, list);
}

int np_join_with(LauncherModel* m, const NetplayLobbyInfo& lobby, const char* password) {
  char id[sizeof lobby.id];
  lm_copy_text(id, sizeof id, lobby.id);
  return np_join_id(m, id, lobby.max_players, password);
}

int np_join_id(LauncherModel* m, const char* lobby_id, int max_players, const char* password) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->join_lobby) return 1;
  char bind[64];
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
    status(m, "No free UDP port near 7778. Try again.");
    return kNpJoinNoBind;
  }
  std::string id = lobby_id ? lobby_id : "";  // the caller's text may be the table's
  int r = t->join_lobby(t->user_data, id.c_str(), password ? password : "", bind);
  if (r != 0) return r;
  bool lan = id.compare(0, 4, "lan:") == 0;
  if (lan) {
    m->direct_lobby = 1;
    lm_copy_text(m->direct_endpoint, sizeof m->direct_endpoint, id.c_str() + 4);
  } else {
    m->direct_lobby = 0;
    m->direct_endpoint[0] = 0;
  }
  m->room_max_players = max_players > 1 ? max_players : launcher_model_netplay_room_max_players(m, lan ? 1 : 0);
  return 0;
}

void np_join_selected(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  if (m->selected_lobby < 0) {
    status(m, "Select a lobby from the server list.");
    return;
  }
  NetplayLobbyInfo lobby = {};
  if (!t->lobby_get || !t->lobby_get(t->user_data, m->selected_lobby, &lobby)) {
    status(m, "Selected lobby is no longer available.");
    return;
  }
  np_terminate(&lobby);
  if (lobby.locked) {
    m->join_password[0] = 0;
    m->join_password_open = 1;
    return;
  }
  if (!t->join_lobby) return;
  int r = np_join_with(m, lobby, "");
  if (r == -3)
    status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  else if (r != 0 && r != kNpJoinNoBind)
    status(m, "Could not join lobby.");
}

void np_open_name_modal(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  const char* name = m->display_name;
  if (t && t->auth_state && t->auth_state(t->user_data) == 2 && t->account_name) {
    const char* a = t->account_name(t->user_data);
    if (a && a[0]) name = a;
  }
  lm_copy_text(m->name_edit, sizeof m->name_edit, name);
  m->name_error[0] = 0;
  m->name_modal_open = 1;
}

static bool has_line_break(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

int np_save_network_settings(LauncherModel* m) {
  // A line break in a value would add keys of its own to the file.
  const char* ip = m->preferred_ip[0] ? m->preferred_ip : m->host_ip;
  if (has_line_break(m->lobby_url) || has_line_break(ip) || has_line_break(m->host_port)) return -1;
  const std::string text = std::string("lobby_url=") + m->lobby_url + "\npreferred_ip=" + ip +
                           "\npreferred_port=" + m->host_port + "\n";
  return rtl_saves_write_file(kNpNetworkSettingsPath, text, nullptr) ? 0 : -1;
}

int np_read_network_settings(LauncherModel* m) {
  FILE* f = OpenPlayerFileStream(kNpNetworkSettingsPath, kSettingsFileMaxBytes, nullptr);
  if (!f) return 0;
  char line[320];
  int lines = 0;
  // The file is three lines; a damaged one is not read without end.
  while (lines++ < 64 && ReadPlayerFileLine(f, line, sizeof line)) {
    line[std::strcspn(line, "\n")] = 0;
    line[std::strcspn(line, "\r")] = 0;
    char* key;
    char* value;
    if (!text_cut_key_value(line, &key, &value, "") || !value[0]) continue;
    if (std::strcmp(key, "lobby_url") == 0) {
      lm_copy_text(m->lobby_url, sizeof m->lobby_url, value);
    } else if (std::strcmp(key, "preferred_ip") == 0) {
      lm_copy_text(m->host_ip, sizeof m->host_ip, value);
      lm_copy_text(m->preferred_ip, sizeof m->preferred_ip, value);
    } else if (std::strcmp(key, "preferred_port") == 0) {
      lm_copy_text(m->host_port, sizeof m->host_port, value);
    }
  }
  std::fclose(f);
  return 1;
}

template <size_t N>
static void term(char (&field)[N]) {
  field[N - 1] = 0;
}

void np_terminate(NetplayLobbyInfo* r) {
  term(r->id);
  term(r->name);
  term(r->country);
}
void np_terminate(NetplayOnlinePlayer* r) {
  term(r->name);
  term(r->account_id);
  term(r->country);
  term(r->lobby_name);
}
void np_terminate(NetplayChatMessage* r) {
  term(r->sender_name);
  term(r->message_id);
  term(r->sender_account_id);
  term(r->text);
}
void np_terminate(NetplayAutomatchQueue* r) {
  term(r->id);
  term(r->label);
  term(r->description);
  term(r->release);
}
void np_terminate(NetplayMatchOffer* r) {
  term(r->opponent_name);
  term(r->opponent_handle);
  term(r->country);
  term(r->queue_name);
}
void np_terminate(NetplayHostAddress* r) {
  term(r->address);
  term(r->label);
}
void np_terminate(LobbyMember* r) {
  term(r->name);
  term(r->account_id);
  term(r->country);
  term(r->files_needed);
}
void np_terminate(LobbyModPlanEntry* r) {
  term(r->package_id);
  term(r->version);
  term(r->name);
  term(r->note);
  term(r->host_runs);
  term(r->features);
}
