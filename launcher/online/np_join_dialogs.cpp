// The lobby list's three small dialogs: the lobby server address, the
// password of a locked lobby, and joining a LAN / Direct IP host by address.
#include <cstdio>
#include <cstring>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

namespace {

void status(LauncherModel* m, const char* text) { lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr(text)); }

char s_network_error[128];

}  // namespace

bool np_port_text_valid(const char* text) {
  if (!text || !text[0]) return false;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 65535) return false;
  }
  return value >= 1;
}

bool np_network_settings_save(LauncherModel* m, char* error, size_t error_size) {
  if (!m->lobby_url[0]) return false;
  // A line break would add lines of its own to the settings file.
  if (std::strpbrk(m->lobby_url, "\r\n")) {
    lm_copy_text(error, error_size, tr("The lobby server address can't contain a line break."));
    return false;
  }
  error[0] = 0;
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (t && t->set_lobby_server_url) t->set_lobby_server_url(t->user_data, m->lobby_url);
  np_save_network_settings(m);
  np_connect_and_list(m);
  m->network_settings_open = 0;
  return true;
}

void np_network_settings_cancel(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  const char* url = t && t->lobby_server_url ? t->lobby_server_url(t->user_data) : nullptr;
  lm_copy_text(m->lobby_url, sizeof m->lobby_url, url ? url : "");
  m->network_settings_open = 0;
  s_network_error[0] = 0;
}

bool np_join_password(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->lobby_get || !t->join_lobby) return false;
  NetplayLobbyInfo lobby = {};
  if (!t->lobby_get(t->user_data, m->selected_lobby, &lobby)) return false;
  np_terminate(&lobby);
  int r = np_join_with(m, lobby, m->join_password);
  if (r == kNpJoinNoBind) return false;
  if (r == -2) {
    status(m, "Incorrect password.");
  } else if (r == -3) {
    status(m, "No LAN/Direct IP lobby at that address.");
  } else if (r != 0) {
    status(m, "Could not join lobby.");
  } else {
    m->join_password_open = 0;
    m->netplay_status[0] = 0;
    return true;
  }
  return false;
}

bool np_join_direct_enabled(const LauncherModel* m) {
  return m->direct_host_ip[0] && np_port_text_valid(m->direct_port);
}

bool np_join_direct(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->join_lobby || !np_join_direct_enabled(m)) return false;
  char id[96];
  std::snprintf(id, sizeof id, "lan:%s:%s", m->direct_host_ip, m->direct_port);
  int r = np_join_id(m, id, 0, m->join_password);
  if (r == kNpJoinNoBind) return false;
  if (r == -2) {
    status(m, "Incorrect password.");
  } else if (r == -3) {
    status(m,
           "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
           "firewall allows the game port.");
  } else if (r != 0) {
    status(m, "Could not join (lobby full, already started, or game/version mismatch).");
  } else {
    m->netplay_status[0] = 0;
    m->join_direct_open = 0;
    return true;
  }
  return false;
}

void draw_netplay_network_settings_modal(LauncherModel* m, const LauncherTheme& theme) {
  if (!np_table(m)) return;
  const char* title = "Network Settings";
  if (m->network_settings_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next(520);
  if (!ImGui::BeginPopupModal(title, nullptr, 0)) return;
  coloured(theme, kMuted, tr("Lobby server URL"));
  ImGui::SetNextItemWidth(440);
  bool enter = ImGui::InputText("##lobby_server_url", m->lobby_url, sizeof m->lobby_url,
                                ImGuiInputTextFlags_EnterReturnsTrue);
  if (s_network_error[0]) wrapped(theme, kWarning, s_network_error, 440);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    np_network_settings_cancel(m);
    ImGui::CloseCurrentPopup();
  } else {
    ImGui::SameLine();
    ImGui::BeginDisabled(!m->lobby_url[0]);
    bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((save || enter) && np_network_settings_save(m, s_network_error, sizeof s_network_error))
      ImGui::CloseCurrentPopup();
  }
  if (!m->network_settings_open && ImGui::IsPopupOpen(title)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_netplay_join_modals(LauncherModel* m, const LauncherTheme& theme) {
  if (!np_table(m)) return;
  const char* lobby_title = "Join Lobby";
  if (m->join_password_open && !ImGui::IsPopupOpen(lobby_title)) ImGui::OpenPopup(lobby_title);
  centre_next(0);
  if (ImGui::BeginPopupModal(lobby_title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::SetNextItemWidth(320);
    ImGui::InputText(tr("Password"), m->join_password, sizeof m->join_password, ImGuiInputTextFlags_Password);
    if (m->netplay_status[0]) coloured(theme, kWarning, m->netplay_status);
    ImGui::Spacing();
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
      m->join_password_open = 0;
      ImGui::CloseCurrentPopup();
    } else {
      ImGui::SameLine();
      if (ImGui::Button(tr("Join"), ImVec2(120, 0)) && np_join_password(m)) ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }

  const char* direct_title = "Join Direct";
  if (m->join_direct_open && !ImGui::IsPopupOpen(direct_title)) ImGui::OpenPopup(direct_title);
  centre_next(0);
  if (ImGui::BeginPopupModal(direct_title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    wrapped(theme, kText,
            tr("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — hosts "
               "announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the "
               "waiting room open. Use their LAN IP on the same network, or their Public IP with UDP "
               "port-forwarded to the host PC. Online (NelQ) lobbies: join from the server list instead."),
            480);
    ImGui::SetNextItemWidth(280);
    ImGui::InputText(tr("Host IP"), m->direct_host_ip, sizeof m->direct_host_ip);
    ImGui::SetNextItemWidth(160);
    ImGui::InputText(tr("Port"), m->direct_port, sizeof m->direct_port, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SetNextItemWidth(280);
    ImGui::InputText(tr("Password (optional)"), m->join_password, sizeof m->join_password,
                     ImGuiInputTextFlags_Password);
    if (m->netplay_status[0]) coloured(theme, kWarning, m->netplay_status);
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
      m->join_direct_open = 0;
      ImGui::CloseCurrentPopup();
    } else {
      ImGui::SameLine();
      ImGui::BeginDisabled(!np_join_direct_enabled(m));
      bool join = ImGui::Button(tr("Join Direct"), ImVec2(140, 0));
      ImGui::EndDisabled();
      if (join && np_join_direct(m)) ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}
