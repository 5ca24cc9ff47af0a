// "Host Lobby": name, lobby type, seats, spectators, the advertised address
// and port, and a password; the UDP port is checked before the table is
// asked to create the room.
#include <cstdio>
#include <cstring>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

namespace {

char host_create_status[160];

void say(char* status, size_t size, const char* format, const char* port) {
  std::snprintf(status, size, tr(format), port);
}

}  // namespace

int np_host_seats(LauncherModel* m) {
  int limit = launcher_model_netplay_room_max_players(m, m->host_lan_only);
  m->host_max_players = lm_clamp(m->host_max_players, 2, 8);
  if (m->host_max_players > limit) m->host_max_players = limit;
  return limit;
}

bool np_host_create_enabled(const LauncherModel* m) {
  return np_port_text_valid(m->host_port) && m->host_ip[0] && std::strcmp(m->host_ip, "Unavailable") != 0 &&
         std::strcmp(m->host_ip, "Detecting...") != 0 && launcher_model_netplay_disc_ok(m);
}

bool np_host_create(LauncherModel* m, char* status, size_t size) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (t && t->name_rejected && m->host_lobby_name[0] && t->name_rejected(t->user_data, m->host_lobby_name)) {
    lm_copy_text(m->lobby_name_error, sizeof m->lobby_name_error,
                 tr("That lobby name can't be used. Please rename the lobby."));
    return false;
  }
  if (!launcher_model_netplay_disc_ok(m)) {
    lm_copy_text(status, size, m->disc_status_text[0] ? m->disc_status_text : tr("Disc TOC not valid for netplay."));
    return false;
  }
  if (!t || !t->create_lobby) return false;
  void* u = t->user_data;
  bool lan = m->host_lan_only != 0;
  if (!lan) np_connect_and_list(m);
  char endpoint[96];
  std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->host_ip, m->host_port);
  int port = launcher_endpoint_port(endpoint);
  if (!lan) {
    int free_port = launcher_udp_find_free_port(port, 32);
    if (free_port < 0 ||
        (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
      say(status, size, "No free UDP port near %s. Try again.", m->host_port);
      return false;
    }
  } else if (!launcher_udp_port_available(port)) {
    say(status, size, "Port %s is already in use. Choose a different port for this LAN lobby.", m->host_port);
    return false;
  }
  const char* name = m->host_lobby_name[0] ? m->host_lobby_name : "Netplay Lobby";
  np_host_seats(m);
  int seats = m->host_max_players;
  if (t->set_rollback_enabled) t->set_rollback_enabled(u, m->match_rollback);
  if (t->set_input_prediction) t->set_input_prediction(u, m->match_input_prediction);
  if (t->set_input_delay) t->set_input_delay(u, m->match_input_delay);
  int r = t->create_lobby(u, name, endpoint, m->host_password, &m->settings, seats, lan ? 1 : 0);
  endpoint[sizeof endpoint - 1] = 0;  // the table may have rewritten it
  if (r == -4) {
    say(status, size,
        lan ? "Port %s is already in use. Choose a different port for this LAN lobby."
            : "No free UDP port near %s. Try again.",
        m->host_port);
    return false;
  }
  if (r != 0) {
    lm_copy_text(status, size, tr("Could not create lobby."));
    return false;
  }
  const char* colon = std::strrchr(endpoint, ':');
  if (colon) lm_copy_text(m->host_port, sizeof m->host_port, colon + 1);
  lm_copy_text(m->direct_endpoint, sizeof m->direct_endpoint, endpoint);
  char ip[sizeof m->host_ip];
  lm_copy_text(ip, sizeof ip, m->host_ip);
  lm_copy_text(m->preferred_ip, sizeof m->preferred_ip, ip);
  np_save_network_settings(m);
  m->room_max_players = seats;
  status[0] = 0;
  m->direct_lobby = lan || !t->connected || !t->connected(u);
  m->host_modal_open = 0;
  return true;
}

namespace {

void lobby_type(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t, int* kind) {
  void* u = t->user_data;
  const char* standard = tr("Standard — 1 console, 2 players");
  const char* link = tr("PSX-Link — 2 consoles, 4 players");
  coloured(theme, kMuted, tr("Lobby Type"));
  ImGui::SetNextItemWidth(220);
  if (ImGui::BeginCombo("##host_lobby_kind", *kind == 1 ? link : standard)) {
    if (ImGui::Selectable(standard, *kind != 1) && t->set_link_state) t->set_link_state(u, 0);
    if (ImGui::Selectable(link, *kind == 1) && t->set_link_state) t->set_link_state(u, 1);
    ImGui::EndCombo();
    *kind = t->link_state ? t->link_state(u) : 0;
  }
  if (*kind == 1) {
    m->host_max_players = 4;
    ImGui::SameLine();
    coloured(theme, kMuted, tr("P1/P2 on console A, P3/P4 on console B"));
  } else {
    m->host_max_players = 2;
  }
}

void max_players(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t, bool block,
                 int kind) {
  int limit = np_host_seats(m);
  int online_limit = launcher_model_netplay_room_max_players(m, 0);
  coloured(theme, kMuted, tr("Max Players"));
  bool disabled = block || limit < 3;
  char preview[8];
  std::snprintf(preview, sizeof preview, "%d", m->host_max_players);
  ImGui::BeginDisabled(disabled);
  ImGui::SetNextItemWidth(140);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int n = 2; n <= limit && n <= 8; ++n) {
      char entry[8];
      std::snprintf(entry, sizeof entry, "%d", n);
      if (ImGui::Selectable(entry, n == m->host_max_players)) {
        m->host_max_players = n;
        if (t && t->set_max_players) {
          int r = t->set_max_players(t->user_data, n);
          if (r >= 0) m->match_rollback = r != 0;
        }
      }
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  char note[96];
  if (m->host_lan_only && !block && limit < online_limit) {
    ImGui::SameLine();
    std::snprintf(note, sizeof note, tr("(LAN / Direct IP rooms are %d-player)"), limit);
    coloured(theme, kMuted, note);
    std::snprintf(note, sizeof note, tr("Host online for up to %d players."), online_limit);
    coloured(theme, kMuted, note);
  } else if (disabled) {
    ImGui::SameLine();
    coloured(theme, kMuted,
             tr(kind == 1 ? "(set by lobby type)" : block ? "(one console seats 2)" : "(this game is 2-player)"));
  }
}

void address_table(LauncherModel* m, const LauncherTheme& theme) {
  if (!ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
  ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  coloured(theme, kMuted, tr("Advertised IP Address"));
  ImGui::TableSetColumnIndex(1);
  coloured(theme, kMuted, tr("Port"));
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::SetNextItemWidth(-1);
  if (m->host_ip_count < 2) {
    np_copyable_readonly_input("##host_ip", m->host_ip, sizeof m->host_ip, theme);
  } else {
    auto entry_text = [m](int i, char* out, size_t size) {
      if (m->host_ips[i].label[0])
        std::snprintf(out, size, "%s (%s)", m->host_ips[i].label, m->host_ips[i].address);
      else
        std::snprintf(out, size, "%s", m->host_ips[i].address);
    };
    int current = 0;
    for (int i = 0; i < m->host_ip_count && i < 8; ++i)
      if (std::strcmp(m->host_ips[i].address, m->host_ip) == 0) {
        current = i;
        break;
      }
    char preview[140];
    entry_text(current, preview, sizeof preview);
    if (ImGui::BeginCombo("##host_ip", preview)) {
      for (int i = 0; i < m->host_ip_count && i < 8; ++i) {
        char text[140];
        entry_text(i, text, sizeof text);
        ImGui::PushID(i);
        if (ImGui::Selectable(text, i == current)) {
          lm_copy_text(m->host_ip, sizeof m->host_ip, m->host_ips[i].address);
          lm_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->host_ips[i].address);
          np_save_network_settings(m);
        }
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  ImGui::TableSetColumnIndex(1);
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##host_port", m->host_port, sizeof m->host_port, ImGuiInputTextFlags_CharsDecimal);
  if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
  ImGui::EndTable();
}

}  // namespace

void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  const char* title = "Host Lobby";
  if (!m->host_modal_open && !ImGui::IsPopupOpen(title)) host_create_status[0] = 0;
  if (!t) return;
  if (m->host_modal_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(title, nullptr, 0)) return;
  void* u = t->user_data;
  coloured(theme, kMuted, tr("Lobby name"));
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_lobby_name", m->host_lobby_name, sizeof m->host_lobby_name);
  if (ImGui::IsItemEdited()) m->lobby_name_error[0] = 0;
  else if (m->lobby_name_error[0]) wrapped(theme, kWarning, m->lobby_name_error, 430);

  bool block = t->link_mode && t->link_mode(u);
  int kind = 0;
  if (block) {
    kind = t->link_state ? t->link_state(u) : 0;
    lobby_type(m, theme, t, &kind);
  }
  max_players(m, theme, t, block, kind);
  if (!m->host_lan_only && t->allow_spectators && t->set_allow_spectators) {
    bool on = t->allow_spectators(u) != 0;
    if (ImGui::Checkbox(tr("Allow Spectators"), &on)) t->set_allow_spectators(u, on ? 1 : 0);
    ImGui::SameLine();
    char note[64];
    std::snprintf(note, sizeof note, tr("up to %d, on top of the players"), 4);
    coloured(theme, kMuted, note);
  }
  address_table(m, theme);
  coloured(theme, kMuted, tr("Password (optional)"));
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", m->host_password, sizeof m->host_password, ImGuiInputTextFlags_Password);

  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    m->host_modal_open = 0;
    host_create_status[0] = 0;
    ImGui::CloseCurrentPopup();
  } else {
    ImGui::SameLine();
    bool enabled = np_host_create_enabled(m);
    ImGui::BeginDisabled(!enabled);
    bool create = ImGui::Button(tr("Create Lobby"), ImVec2(150, 0));
    ImGui::EndDisabled();
    if (!launcher_model_netplay_disc_ok(m) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s",
                        m->disc_status_text[0] ? m->disc_status_text : tr("Mount the supported .cue dump for netplay."));
    if (create && enabled && np_host_create(m, host_create_status, sizeof host_create_status))
      ImGui::CloseCurrentPopup();
  }
  if (host_create_status[0]) coloured(theme, kWarning, host_create_status);
  ImGui::EndPopup();
}
