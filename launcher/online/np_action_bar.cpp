// The lobby list's footer: Host Lobby, Network Settings, Refresh, and Join
// Direct or automatch; one "Actions" menu when the footer is narrow.
#include <cstdio>
#include <cstring>

#include "launcher/widgets/emoji_display.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

void np_automatch_entry(const LauncherModel* m, NpAutomatchEntry* out) {
  *out = NpAutomatchEntry{};
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  void* u = t ? t->user_data : nullptr;
  int state = t && t->automatch_state ? t->automatch_state(u) : 0;
  out->queued = state == 1;
  out->waiting = out->queued && t->automatch_waiting ? t->automatch_waiting(u) : 0;
  char label[80];
  if (out->queued) {
    int secs = t->automatch_queue_seconds ? t->automatch_queue_seconds(u) : 0;
    if (secs < 0) secs = 0;
    std::snprintf(label, sizeof label, "⚡ %s %d:%02d", tr("Queued"), secs / 60, secs % 60);
  } else {
    std::snprintf(label, sizeof label, "⚡ %s", tr("Automatch"));
  }
  emoji_display(label, out->label, sizeof out->label);
  bool offered = t && t->automatch_offered && t->automatch_offered(u);
  bool answering = state == 2 || state == 3;
  out->enabled = offered && !answering;
  if (!t || !t->automatch_offered)
    out->tooltip = tr("This build has no automatch support yet");
  else if (!offered)
    out->tooltip = tr("This lobby server does not offer automatch");
  else if (answering)
    out->tooltip = tr("Answer the match offer to continue");
  else if (out->queued)
    out->tooltip = tr(out->waiting > 0 ? "Others are waiting in this queue - click to leave"
                                       : "Nobody else is waiting yet - click to leave");
  else
    out->tooltip = tr("Queue for a match against anyone else waiting");
}

void np_action_automatch(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  void* u = t->user_data;
  int state = t->automatch_state ? t->automatch_state(u) : 0;
  if (state == 1) {
    if (t->automatch_leave) t->automatch_leave(u);
  } else if (t->automatch_queue_count && t->automatch_queue_count(u) > 1) {
    m->automatch_open = 1;
  } else {
    np_automatch_queue(m, "");
  }
}

void np_action_host(LauncherModel* m) {
  if (!np_table(m)) return;
  const char* name = np_effective_name(m);
  if (!name[0]) {
    m->name_edit[0] = 0;
    m->name_error[0] = 0;
    m->name_modal_open = 1;
    return;
  }
  // Follows the mode chosen now, not one left from an earlier visit.
  m->host_lan_only = m->netplay_mode == 1;
  if (m->netplay_mode != 1) np_connect_and_list(m);
  np_refresh_host_ip(m);
  if (!m->host_lobby_name[0]) std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", name);
  m->host_password[0] = 0;
  m->host_modal_open = 1;
}

void np_action_network_settings(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  const char* url = t->lobby_server_url ? t->lobby_server_url(t->user_data) : nullptr;
  lm_copy_text(m->lobby_url, sizeof m->lobby_url, url ? url : "");
  m->network_settings_open = 1;
}

void draw_netplay_action_bar(LauncherModel* m, const LauncherTheme& theme) {
  if (!np_table(m) || m->view != 3) return;
  NpAutomatchEntry am;
  np_automatch_entry(m, &am);
  auto automatch_tooltip = [&] {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", am.tooltip);
  };
  auto refresh_tooltip = [] {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Reload server lobbies and rescan LAN/Direct IP"));
  };
  ImVec2 origin = ImGui::GetCursorScreenPos();
  float width = ImGui::GetContentRegionAvail().x;
  if (width >= 708) {
    if (neon_cta("##np_host", tr("Host Lobby"), ImVec2(190, 46), true, true)) np_action_host(m);
    ImGui::SameLine(0, 10);
    if (ImGui::Button(tr("Network Settings"), ImVec2(170, 46))) np_action_network_settings(m);
    ImGui::SameLine(0, 10);
    if (ImGui::Button(tr("Refresh"), ImVec2(120, 46))) np_action_refresh(m);
    refresh_tooltip();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - 190, origin.y));
    if (m->netplay_mode == 1) {
      if (ImGui::Button(tr("Join Direct"), ImVec2(190, 46))) m->join_direct_open = 1;
    } else {
      if (neon_cta("##np_automatch", am.label, ImVec2(190, 46), am.enabled, true)) np_action_automatch(m);
      automatch_tooltip();
      if (am.queued) {
        char waiting[32];
        std::snprintf(waiting, sizeof waiting, tr("%d waiting"), am.waiting);
        float w = ImGui::CalcTextSize(waiting).x;
        ImGui::SetCursorScreenPos(ImVec2(origin.x + width - 95 - w * 0.5f, origin.y + 46 + 2));
        coloured(theme, kMuted, waiting);
      }
    }
    return;
  }
  if (ImGui::Button(tr("Actions##np_footer"), ImVec2(160, 46))) ImGui::OpenPopup("##netplay_footer_menu");
  if (ImGui::BeginPopup("##netplay_footer_menu")) {
    ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168));
    if (ImGui::MenuItem(tr("Host Lobby"))) np_action_host(m);
    if (ImGui::MenuItem(tr("Network Settings"))) np_action_network_settings(m);
    if (ImGui::MenuItem(tr("Refresh"))) np_action_refresh(m);
    refresh_tooltip();
    if (m->netplay_mode == 1) {
      if (ImGui::MenuItem(tr("Join Direct"))) m->join_direct_open = 1;
    } else {
      if (ImGui::MenuItem(am.label, nullptr, false, am.enabled)) np_action_automatch(m);
      automatch_tooltip();
    }
    ImGui::EndChild();
    ImGui::EndPopup();
  }
}
