// "Lobby Settings": where the room lives, and the match settings the host
// chooses (guests see them read-only).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_room.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

// The numbers here are the ones the footer computes at match start.
const char* const kLobbyDelayHelp =
    "Committed input delay D (send lead / buffer).\n\n"
    "With rollback (Disable Rollback off), auto D from the highest peer RTT:\n"
    "  0–49 ms → 4, 50–79 → 5, 80–119 → 7,\n"
    "  120–159 → 8, 160–199 → 9, 200+ → 10.\n\n"
    "With delay-sync (Disable Rollback on), auto D covers the RTT at 60 Hz plus a 3-frame jitter pad:\n"
    "  D = ceil(RTT_ms / 33) + 3  (4 at 0 ms, at most 20)\n\n"
    "Too low stalls when packets arrive late. Too high adds input lag for everyone.";
const char* const kLobbyPredictionHelp =
    "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\n"
    "Tip: prediction should be 4 + delay.\n\n"
    "Auto (checkbox off): P = 4 + D (clamped 6..16).\n"
    "Manual: keep the same relationship unless you are deliberately tuning.\n\n"
    "Outside this window the fast peer freezes until the buffer refills; sustained freezes raise delay.";

namespace {

void help_button(const char* id, const char* text) {
  float h = ImGui::GetFrameHeight();
  ImGui::SameLine();
  ImGui::Button(id, ImVec2(h, h));
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(360);
    ImGui::TextUnformatted(tr(text));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void tooltip_wrapped(const char* text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(360);
  ImGui::TextUnformatted(tr(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// An integer field whose edits are clamped, stored and sent at once, and
// sent again when the field is left.
void frames_field(const char* id, int32_t* value, int lo, int hi, const TrovikLauncherCNetplayCallbacks* t,
                  void (*send)(void*, int32_t)) {
  ImGui::SetNextItemWidth(140);
  int v = *value;
  if (ImGui::InputInt(id, &v, 1)) {
    *value = std::clamp(v, lo, hi);
    if (send) send(t->user_data, *value);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    *value = std::clamp(*value, lo, hi);
    if (send) send(t->user_data, *value);
  }
}

void connection_combo(const TrovikLauncherCNetplayCallbacks* t) {
  if (!t->connection_type_count || !t->connection_type_get || !t->connection_type) return;
  void* u = t->user_data;
  int n = t->connection_type_count(u);
  if (n <= 0) return;
  int current = t->connection_type(u);
  std::string preview = tr("Unsupported connection type");
  for (int i = 0; i < n; ++i) {
    int32_t id = 0;
    const char* label = t->connection_type_get(u, i, &id);
    if (label && label[0] && id == current) preview = label;
  }
  if (!ImGui::BeginCombo(tr("Connection type"), preview.c_str())) return;
  for (int i = 0; i < n; ++i) {
    int32_t id = 0;
    const char* label = t->connection_type_get(u, i, &id);
    if (!label || !label[0]) continue;
    std::string text = label;
    ImGui::PushID(i);
    if (ImGui::Selectable(text.c_str(), id == current) && t->set_connection_type) t->set_connection_type(u, id);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

}  // namespace

void lobby_split_endpoint(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size) {
  lm_copy_text(address, address_size, "");
  lm_copy_text(port, port_size, "7777");
  if (!endpoint || !endpoint[0]) return;
  lm_copy_text(address, address_size, endpoint);
  char* colon = std::strrchr(address, ':');
  if (!colon) return;
  lm_copy_text(port, port_size, colon + 1);
  *colon = 0;
}

void draw_lobby_room_panel(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  coloured(theme, kAccent, tr("ROOM"));
  ImGui::Spacing();
  float w = ImGui::GetContentRegionAvail().x;
  if (m->direct_lobby) {
    char address[64], port[16];
    lobby_split_endpoint(m->direct_endpoint, address, sizeof address, port, sizeof port);
    if (!m->public_ip_queried) {
      m->public_ip_queried = 1;
      m->public_ip[0] = 0;
      if (t && t->query_public_ip && t->query_public_ip(t->user_data, m->public_ip, sizeof m->public_ip))
        m->public_ip[sizeof m->public_ip - 1] = 0;
      else
        m->public_ip[0] = 0;
      if (!m->public_ip[0]) lm_copy_text(m->public_ip, sizeof m->public_ip, tr("Unavailable"));
    }
    float left = ImGui::GetCursorPosX();
    coloured(theme, kMuted, tr("LAN IP Address"));
    ImGui::SameLine(left + w - 96);
    coloured(theme, kMuted, tr("Port"));
    ImGui::SetNextItemWidth(w - 104);
    np_copyable_readonly_input("##lobby_ip", address, sizeof address, theme);
    ImGui::SameLine(0, 8);
    ImGui::SetNextItemWidth(96);
    np_copyable_readonly_input("##lobby_port", port, sizeof port, theme);
    ImGui::Spacing();
    coloured(theme, kMuted, tr("Public IP Address"));
    float h = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(w - h - 8);
    np_copyable_readonly_input("##lobby_public_ip", m->public_ip, sizeof m->public_ip, theme);
    ImGui::SameLine(0, 8);
    ImGui::Button("?", ImVec2(h, h));
    tooltip_wrapped(
        "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the "
        "Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends Join "
        "Direct with your Public IP and that Port.\n3. Players on your local network can keep using the LAN IP "
        "Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby open while they "
        "connect.");
    return;
  }
  char server[256];
  const char* url = t && t->lobby_server_url ? t->lobby_server_url(t->user_data) : nullptr;
  lm_copy_text(server, sizeof server, url && url[0] ? url : m->lobby_url[0] ? m->lobby_url : "lobby server");
  coloured(theme, kMuted, tr("Lobby Server"));
  ImGui::SetNextItemWidth(w);
  np_copyable_readonly_input("##lobby_server", server, sizeof server, theme);
  if (t && t->relay_info && t->relay_info(t->user_data, m->relay_text, sizeof m->relay_text)) {
    m->relay_text[sizeof m->relay_text - 1] = 0;
    if (m->relay_text[0]) {
      ImGui::Spacing();
      coloured(theme, kMuted, tr("Match Relay"));
      ImGui::TextWrapped("%s", m->relay_text);
    }
  }
}

void draw_lobby_settings_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                              bool is_host) {
  void* u = t->user_data;
  draw_lobby_room_panel(m, theme, t);
  ImGui::Dummy(ImVec2(0, 14));
  coloured(theme, kAccent, tr("MATCH SETTINGS"));
  if (!is_host) {
    ImGui::SameLine();
    coloured(theme, kMuted, tr(" (set by the host)"));
  }
  if (!is_host || !g_lobby_settings_synced) {
    m->match_input_delay = std::clamp(t->input_delay ? t->input_delay(u) : m->match_input_delay, 2, 20);
    m->match_input_prediction =
        std::clamp(t->input_prediction ? t->input_prediction(u) : m->match_input_prediction, 2, 16);
    if (t->rollback_enabled) m->match_rollback = t->rollback_enabled(u) != 0;
    g_lobby_settings_synced = true;
  }
  if (!is_host) ImGui::BeginDisabled();
  connection_combo(t);

  ImGui::TextUnformatted(tr("Manual Input Delay"));
  ImGui::SameLine();
  coloured(theme, kMuted, tr("(frames)"));
  bool manual = m->match_manual_delay != 0;
  if (ImGui::Checkbox("##manual_input_delay", &manual)) m->match_manual_delay = manual;
  tooltip_wrapped(
      "Off (default): at match start the host sets input delay from the highest peer latency in the lobby.\n\nOn: "
      "use the frame value to the right for every player.");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->match_manual_delay);
  frames_field("##lobby_input_delay", &m->match_input_delay, 2, 20, t, t->set_input_delay);
  help_button("?##input_delay_help", kLobbyDelayHelp);
  ImGui::EndDisabled();

  ImGui::TextUnformatted(tr("Manual Input Prediction"));
  ImGui::SameLine();
  coloured(theme, kMuted, tr("(frames)"));
  ImGui::BeginDisabled(!m->match_rollback);
  bool manual_p = m->match_manual_prediction != 0;
  if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) m->match_manual_prediction = manual_p;
  tooltip_wrapped(
      "Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame value "
      "to the right.\n\nLocked when Disable Rollback is on (delay-sync).");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->match_manual_prediction);
  frames_field("##lobby_input_prediction", &m->match_input_prediction, 2, 16, t, t->set_input_prediction);
  help_button("?##input_prediction_help", kLobbyPredictionHelp);
  ImGui::EndDisabled();
  ImGui::EndDisabled();

  ImGui::Spacing();
  if (launcher_model_multitap_analog_available(m)) {
    bool on = t->multitap_analog ? t->multitap_analog(u) != 0 : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox(tr("Multitap analog (hack)"), &on)) {
      m->settings.multitap_analog = on ? 1 : 0;
      if (t->set_multitap_analog) t->set_multitap_analog(u, on ? 1 : 0);
    }
    tooltip_wrapped(
        "Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). Off = "
        "faithful digital taps. Peers apply the host setting at launch.");
    ImGui::Spacing();
  }
  if (!is_host) ImGui::EndDisabled();
  ImGui::Spacing();
  if (ImGui::Button(tr("Close"), ImVec2(120, 0))) {
    m->lobby_settings_open = 0;
    ImGui::CloseCurrentPopup();
  }
}
